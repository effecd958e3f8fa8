// The measuring half of fitting a dialog to its texts: reads every item's
// place and text, measures the text as the item draws it, and moves the
// windows to what startup/dialog_layout.cpp computes. Items are found by
// walking the dialog's children, so each dialog needs nothing but one call.
#include "ui/dialog_fit.h"

#include <cstdlib>

#include "startup/dialog_layout.h"
#include "ui/window_helpers.h"

namespace {

// In dialog units, converted with the dialog's own base units: the space
// kept between items and from the dialog's edges, as the templates have it;
// what a check box needs beside its text (the box and the space after it,
// 13 pixels and half a digit at 96 dots an inch); and what a push button
// needs around its text (frame, focus rectangle and a little air).
constexpr int GAP_UNITS = 3;
constexpr int MARGIN_UNITS = 7;
constexpr int CHECK_BOX_UNITS = 12;
constexpr int BUTTON_PADDING_UNITS = 6;

// More than any template of the stub holds.
constexpr int MAX_ITEMS = 16;
// The longest item text, the medium prompt's, in UTF-16 units; on the heap,
// so that the frame stays below a page (cmake/stub.cmake).
constexpr int TEXT_CAPACITY = 2048;

// The extent of text drawn with format in the font selected into dc; a
// wrapping format breaks its lines at width.
__attribute__((noinline)) SIZE TextExtent(HDC dc, const wchar_t* text, UINT format, int width) {
    RECT r = {0, 0, width, 0};
    DrawTextW(dc, text, -1, &r, format | DT_CALCRECT);
    return {r.right, r.bottom};
}

}  // namespace

// The boxes are filled and read by the platform's rectangle calls.
static_assert(sizeof(LayoutBox) == sizeof(RECT) && sizeof(int) == sizeof(LONG), "a box is a RECT");

void FitTextsAndCenter(HWND dialog, HWND reference) {
    HWND windows[MAX_ITEMS];
    LayoutBox boxes[MAX_ITEMS];
    DialogLayout layout;
    layout.items = boxes;
    layout.count = 0;
    for (HWND item = GetWindow(dialog, GW_CHILD); item != nullptr && layout.count < MAX_ITEMS;
         item = GetWindow(item, GW_HWNDNEXT)) {
        RECT* box = reinterpret_cast<RECT*>(&boxes[layout.count]);
        GetWindowRect(item, box);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(box), 2);
        windows[layout.count++] = item;
    }
    RECT frame;
    GetWindowRect(dialog, &frame);
    GetClientRect(dialog, reinterpret_cast<RECT*>(&layout.client));
    // The window's frame and caption, kept as they are while the client area grows.
    int frameWidth = frame.right - frame.left - layout.client.edge[2];
    int frameHeight = frame.bottom - frame.top - layout.client.edge[3];
    layout.maxSize[0] = GetSystemMetrics(SM_CXSCREEN) - frameWidth;
    layout.maxSize[1] = GetSystemMetrics(SM_CYSCREEN) - frameHeight;
    RECT* spacing = reinterpret_cast<RECT*>(layout.spacing);
    SetRect(spacing, GAP_UNITS, GAP_UNITS, MARGIN_UNITS, MARGIN_UNITS);
    MapDialogRect(dialog, spacing);
    RECT beside;
    SetRect(&beside, CHECK_BOX_UNITS, 0, BUTTON_PADDING_UNITS, 0);
    MapDialogRect(dialog, &beside);

    HDC dc = GetDC(dialog);
    HGDIOBJ previousFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    int lineHeight = TextExtent(dc, L"0", DT_SINGLELINE, 0).cy;
    wchar_t* text = static_cast<wchar_t*>(std::malloc(TEXT_CAPACITY * sizeof(wchar_t)));
    // Without memory for the texts the template's layout stays.
    for (int i = 0; text != nullptr && i < layout.count; ++i) {
        LONG style = GetWindowLongA(windows[i], GWL_STYLE);
        LRESULT kind = SendMessageW(windows[i], WM_GETDLGCODE, 0, 0);
        const int* edge = boxes[i].edge;
        int width = edge[2] - edge[0];
        int height = edge[3] - edge[1];
        // As the items draw them: buttons on one line; labels with their
        // own line breaks, wrapped where the item holds two lines or more
        // (a one-line label grows across instead of wrapping).
        UINT format = DT_SINGLELINE;
        int extra = 0;
        if (!(style & WS_VISIBLE)) continue;
        if (kind & DLGC_STATIC) {
            if ((style & SS_TYPEMASK) != SS_LEFT) continue;
            format = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0) |
                     (height >= 2 * lineHeight ? DT_WORDBREAK : 0);
        } else if (kind & DLGC_BUTTON) {
            extra = (style & BS_TYPEMASK) >= BS_CHECKBOX ? beside.left : beside.right;
        } else {
            continue;
        }
        SendMessageW(windows[i], WM_GETTEXT, TEXT_CAPACITY, reinterpret_cast<LPARAM>(text));
        SIZE need = TextExtent(dc, text, format, width);
        // A wrapped text that does not fit its item is wrapped again at the
        // widest the item may become without moving others.
        if ((format & DT_WORDBREAK) && (need.cx > width || need.cy > height))
            need = TextExtent(dc, text, format, FreeRoomEdge(layout, i, LAYOUT_ACROSS) - edge[0]);
        GrowLayoutItem(&layout, i, need.cx + extra, LAYOUT_ACROSS);
        if (format != DT_SINGLELINE) GrowLayoutItem(&layout, i, need.cy, LAYOUT_DOWN);
    }
    std::free(text);
    SelectObject(dc, previousFont);
    ReleaseDC(dialog, dc);

    for (int i = 0; i < layout.count; ++i) {
        const int* edge = boxes[i].edge;
        SetWindowPos(windows[i], nullptr, edge[0], edge[1], edge[2] - edge[0], edge[3] - edge[1],
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(dialog, nullptr, 0, 0, frameWidth + layout.client.edge[2], frameHeight + layout.client.edge[3],
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(dialog, reference);
}

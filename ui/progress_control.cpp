// The progress bar. It is painted into an off-screen surface and copied in
// one step, and erase-background is suppressed, so that a repaint at every
// progress report does not flicker. The text is drawn twice, clipped to
// each side of the bar's end, so that it shows inverted where the bar has
// passed.
#include <cstdlib>

#include "paths/wide_text.h"
#include "ui/progress_control.h"

#include "paths/bounded_text.h"
#include "startup/ui_format.h"

namespace {

// Takes over a control's window procedure and draws the control as a progress bar. A set-text
// message stores the percent and the formatted text in the variables here and forces a paint.
// OnPaint draws from those variables alone, so a later repaint shows the last report again. There
// is one set of them for the process, so only one control can be served.
WNDPROC previousProcedure = nullptr;
long progressPercent = 0;
char progressText[PATH_CAPACITY] = "";

LRESULT OnSetText(HWND control, WPARAM percent, LPARAM name) {
    progressPercent = static_cast<long>(percent);
    FormatProgressText(progressText, sizeof progressText, reinterpret_cast<const char*>(name),
                       progressPercent);
    InvalidateRect(control, nullptr, FALSE);
    // Paints before the message returns, so the bar moves even while the caller is not running a
    // message loop.
    UpdateWindow(control);
    return 1;
}

// The region goes back through region, and the caller must delete it.
void DrawTextClipped(HDC surface, const RECT& clip, const RECT& client, COLORREF colour, HRGN* region) {
    *region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
    SelectClipRgn(surface, *region);
    SetTextColor(surface, colour);
    // Both passes lay the text out in the whole client area, so the two halves line up at the
    // split.
    RECT area = client;
    wchar_t* wide = NewWideText(progressText);
    if (wide != nullptr)
        DrawTextW(surface, wide, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    std::free(wide);
}

void OnPaint(HWND control) {
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(control, &paint);
    RECT client;
    GetClientRect(control, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;

    HDC surface = CreateCompatibleDC(screen);
    // Made from the screen's context, because a fresh memory context holds a monochrome bitmap and
    // would give another.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previousBitmap = SelectObject(surface, bitmap);
    COLORREF barColour = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF backColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    HBRUSH barBrush = CreateSolidBrush(barColour);
    HBRUSH backBrush = CreateSolidBrush(backColour);
    HGDIOBJ previousFont = SelectObject(surface, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(surface, TRANSPARENT);

    RECT inner;
    SetRect(&inner, 0, 0, width, height);
    DrawEdge(surface, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(surface, &inner, backBrush);
    // Needs inner as DrawEdge shrank it. Right edges are exclusive: with inner from 2 to 202 and a
    // split at 102, the bar fills columns 2 to 101 and the rest 102 to 201.
    int split = ProgressSplitX(progressPercent, inner.left, inner.right);
    RECT bar;
    SetRect(&bar, inner.left, inner.top, split, inner.bottom);
    RECT rest;
    SetRect(&rest, split, inner.top, inner.right, inner.bottom);
    FillRect(surface, &bar, barBrush);

    HRGN barRegion = nullptr;
    HRGN restRegion = nullptr;
    DrawTextClipped(surface, bar, client, backColour, &barRegion);
    DrawTextClipped(surface, rest, client, barColour, &restRegion);
    SelectClipRgn(surface, nullptr);

    BitBlt(screen, 0, 0, width, height, surface, 0, 0, SRCCOPY);
    SelectObject(surface, previousFont);
    // The bitmap must leave the surface before it can be deleted.
    SelectObject(surface, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(surface);
    DeleteObject(barBrush);
    DeleteObject(backBrush);
    DeleteObject(barRegion);
    DeleteObject(restRegion);
    EndPaint(control, &paint);
}

LRESULT CALLBACK ProgressControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            return OnSetText(control, wParam, lParam);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            OnPaint(control);
            return 0;
        default:
            return CallWindowProcA(previousProcedure, control, message, wParam, lParam);
    }
}

}  // namespace

void InstallProgressControl(HWND control) {
    // Install once only: a second call would store ProgressControlProc as its own predecessor, and
    // unhandled messages would recurse without end.
    previousProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongA(control, GWL_WNDPROC, reinterpret_cast<LONG>(ProgressControlProc)));
}

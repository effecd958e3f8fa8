// The GUI tests' hands and eyes: a console program run under wine beside the
// stub, on the same display, that finds windows by caption, reads and sets
// their items by id and presses buttons. It reads one command a line from
// standard input and answers one line (or a block ending in "end") on
// standard output, so a test keeps one driver for all its steps.
//
//   wait MS CAPTION         ok HWND | timeout     (a visible top-level window)
//   waitprefix MS PREFIX    ok HWND | timeout
//   gone MS HWND            ok | timeout          (the window is destroyed)
//   caption HWND            ok TEXT
//   rect HWND               ok LEFT TOP RIGHT BOTTOM
//   owner HWND              ok HWND               (0: owned by no window)
//   item HWND ID            ok VISIBLE ENABLED CHECKED TEXT | missing
//   items HWND              child ID CLASS VISIBLE ENABLED CHECKED TEXT ... end
//   itemrect HWND ID        ok LEFT TOP RIGHT BOTTOM (screen pixels)
//   icon HWND ID            ok 1 | ok 0           (a static shows an icon)
//   style HWND ID           ok STYLE EXSTYLE      (hexadecimal; ID 0: the window itself)
//   place HWND ID           ok LEFT TOP RIGHT BOTTOM (in the client area; ID 0: the client area)
//   fit HWND ID             ok NEED_W NEED_H ROOM_W ROOM_H | ok none  (the item's text against its room)
//   click HWND ID           ok | disabled         (posts a button click)
//   settext HWND ID TEXT    ok | failed           (the rest of the line; \n \t \\ escapes)
//   progress HWND ID PERCENT [TEXT]  ok | failed  (the set-text message with a percent)
//   show HWND ID            ok
//   settle HWND             ok                    (repainted and shown on the display)
//   windows                 window HWND CAPTION ... end
//   quit
//
// Every wait polls with a bound; nothing waits on a guess. Texts are written
// with \r, \n and \\ escaped so that an answer stays one line, and pass in
// UTF-8 both ways (read and set through the wide calls), whatever the ANSI page.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD POLL_INTERVAL_MS = 25;
constexpr UINT SEND_TIMEOUT_MS = 5000;
constexpr int TEXT_CAPACITY = 8192;

std::string Escape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default: out += *p;
        }
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

void Answer(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

HWND ParseWindow(const char* text) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(text, nullptr, 10)));
}

std::string WindowNumber(HWND window) {
    return std::to_string(reinterpret_cast<UINT_PTR>(window));
}

std::string Utf8Of(const wchar_t* wide) {
    static char text[TEXT_CAPACITY * 4];
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    if (n <= 0) text[0] = '\0';
    return text;
}

std::wstring WideOf(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n - 1 : 0);
    return wide;
}

// The window's text, asked with a bound so that a busy window cannot hang the driver.
std::string WindowText(HWND window) {
    static wchar_t text[TEXT_CAPACITY];
    text[0] = L'\0';
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, TEXT_CAPACITY, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &result);
    text[TEXT_CAPACITY - 1] = L'\0';
    return Utf8Of(text);
}

std::string Caption(HWND window) {
    wchar_t caption[TEXT_CAPACITY];
    caption[0] = L'\0';
    GetWindowTextW(window, caption, TEXT_CAPACITY);
    return Utf8Of(caption);
}

struct Search {
    const char* caption;
    bool prefix;
    HWND found;
};

BOOL CALLBACK FindByCaption(HWND window, LPARAM data) {
    Search* search = reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(window)) return TRUE;
    std::string caption = Caption(window);
    bool match = search->prefix ? caption.compare(0, std::strlen(search->caption), search->caption) == 0
                                : caption == search->caption;
    if (!match) return TRUE;
    search->found = window;
    return FALSE;
}

void WaitForWindow(DWORD bound, const char* caption, bool prefix) {
    DWORD start = GetTickCount();
    for (;;) {
        Search search = {caption, prefix, nullptr};
        EnumWindows(FindByCaption, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            Answer("ok " + WindowNumber(search.found));
            return;
        }
        if (GetTickCount() - start > bound) {
            Answer("timeout");
            return;
        }
        Sleep(POLL_INTERVAL_MS);
    }
}

void WaitGone(DWORD bound, HWND window) {
    DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start > bound) {
            Answer("timeout");
            return;
        }
        Sleep(POLL_INTERVAL_MS);
    }
    Answer("ok");
}

std::string ItemState(HWND item) {
    DWORD_PTR checked = 0;
    SendMessageTimeoutA(item, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &checked);
    char className[64];
    GetClassNameA(item, className, sizeof className);
    // Only buttons know BM_GETCHECK; other classes may answer anything.
    if (lstrcmpiA(className, "Button") != 0) checked = 0;
    return std::string(IsWindowVisible(item) ? "1 " : "0 ") + (IsWindowEnabled(item) ? "1 " : "0 ") +
           (checked == BST_CHECKED ? "1 " : "0 ") + Escape(WindowText(item).c_str());
}

BOOL CALLBACK ListChild(HWND child, LPARAM parent) {
    if (GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;
    char className[64];
    GetClassNameA(child, className, sizeof className);
    Answer("child " + std::to_string(GetDlgCtrlID(child)) + " " + className + " " + ItemState(child));
    return TRUE;
}

BOOL CALLBACK ListTopLevel(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    Answer("window " + WindowNumber(window) + " " + Escape(Caption(window).c_str()));
    return TRUE;
}

// A click as the dialog sees it, posted so that a handler that runs long
// (the extraction) does not hold the driver: an automatic check box changes
// its state first, then the dialog gets the button's command. (A posted
// BM_CLICK would also move the focus, which wine delays without a window
// manager.) A disabled button cannot be clicked.
void Click(HWND window, HWND item, int id) {
    if (!IsWindowEnabled(item)) {
        Answer("disabled");
        return;
    }
    LONG kind = GetWindowLongA(item, GWL_STYLE) & BS_TYPEMASK;
    if (kind == BS_AUTOCHECKBOX) {
        DWORD_PTR checked = 0;
        SendMessageTimeoutA(item, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &checked);
        PostMessageA(item, BM_SETCHECK, checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item));
    Answer("ok");
}

// An item's place in the dialog's client area in pixels; ID 0 gives the
// client area itself. (Dialog units cannot be converted here: the base
// units belong to the dialog's process.)
void Place(HWND dialog, int id) {
    HWND item = id == 0 ? dialog : GetDlgItem(dialog, id);
    if (item == nullptr) {
        Answer("missing");
        return;
    }
    RECT r;
    if (id == 0) {
        GetClientRect(dialog, &r);
    } else {
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    }
    Answer("ok " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
           " " + std::to_string(r.bottom));
}

// What an item's text needs against the room the item gives it, in
// pixels, measured here, apart from the stub: the dialog font is made again
// as the dialog manager makes it from the templates' "MS Shell Dlg" 8
// points, and each kind of item is measured as wine's controls draw it. A
// label wraps at its width (its lines must fit its height); a push button
// centres one line inside its frame (2 pixels each side, 1 more for the
// default button's border); a check box's text starts after the 13-pixel
// box and half a digit. Items that draw no text answer "none".
void Fit(HWND item) {
    enum { LABEL, PUSH_BUTTON, CHECK_BOX, NO_TEXT } kind = NO_TEXT;
    LONG style = GetWindowLongA(item, GWL_STYLE);
    char className[64];
    GetClassNameA(item, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_LEFT) kind = LABEL;
    if (lstrcmpiA(className, "Button") == 0 && (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) kind = PUSH_BUTTON;
    if (lstrcmpiA(className, "Button") == 0 && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX) kind = CHECK_BOX;
    if (kind == NO_TEXT) {
        Answer("ok none");
        return;
    }
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontW(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
    HGDIOBJ previous = SelectObject(dc, font);
    RECT room;
    GetClientRect(item, &room);
    UINT format = DT_SINGLELINE;
    if (kind == LABEL) {
        format = DT_WORDBREAK | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    } else if (kind == PUSH_BUTTON) {
        int frame = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 3 : 2;
        InflateRect(&room, -frame, -frame);
    } else {
        INT digit = 0;
        GetCharWidth32W(dc, L'0', L'0', &digit);
        room.left += 13 + digit / 2;
    }
    std::wstring text = WideOf(WindowText(item));
    RECT need = {0, 0, room.right - room.left, 0};
    DrawTextW(dc, text.c_str(), -1, &need, format | DT_CALCRECT);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    Answer("ok " + std::to_string(need.right) + " " + std::to_string(need.bottom) + " " +
           std::to_string(room.right - room.left) + " " + std::to_string(room.bottom - room.top));
}

// Splits off the first word of line; gives it and leaves the rest in line.
std::string Word(std::string& line) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) {
        line.clear();
        return "";
    }
    size_t end = line.find(' ', start);
    std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    line = end == std::string::npos ? "" : line.substr(end + 1);
    return word;
}

bool Run(std::string line) {
    std::string command = Word(line);
    if (command == "quit") return false;
    if (command == "wait" || command == "waitprefix") {
        DWORD bound = std::strtoul(Word(line).c_str(), nullptr, 10);
        WaitForWindow(bound, line.c_str(), command == "waitprefix");
    } else if (command == "gone") {
        DWORD bound = std::strtoul(Word(line).c_str(), nullptr, 10);
        WaitGone(bound, ParseWindow(Word(line).c_str()));
    } else if (command == "caption") {
        Answer("ok " + Escape(WindowText(ParseWindow(Word(line).c_str())).c_str()));
    } else if (command == "rect") {
        RECT r;
        GetWindowRect(ParseWindow(Word(line).c_str()), &r);
        Answer("ok " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
               std::to_string(r.right) + " " + std::to_string(r.bottom));
    } else if (command == "owner") {
        Answer("ok " + WindowNumber(GetWindow(ParseWindow(Word(line).c_str()), GW_OWNER)));
    } else if (command == "settle") {
        // The window paints at once; its thread puts what it painted on the
        // display when it next waits for messages, which the second
        // round-trip proves to have happened.
        HWND window = ParseWindow(Word(line).c_str());
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        for (int round = 0; round < 2; ++round) {
            DWORD_PTR result = 0;
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &result);
        }
        Answer("ok");
    } else if (command == "style") {
        HWND window = ParseWindow(Word(line).c_str());
        int id = std::atoi(Word(line).c_str());
        HWND target = id == 0 ? window : GetDlgItem(window, id);
        char text[64];
        std::snprintf(text, sizeof text, "ok %08lx %08lx",
                      static_cast<unsigned long>(GetWindowLongA(target, GWL_STYLE)),
                      static_cast<unsigned long>(GetWindowLongA(target, GWL_EXSTYLE)));
        Answer(target ? text : "missing");
    } else if (command == "place") {
        HWND window = ParseWindow(Word(line).c_str());
        Place(window, std::atoi(Word(line).c_str()));
    } else if (command == "windows") {
        EnumWindows(ListTopLevel, 0);
        Answer("end");
    } else if (command == "items") {
        HWND window = ParseWindow(Word(line).c_str());
        EnumChildWindows(window, ListChild, reinterpret_cast<LPARAM>(window));
        Answer("end");
    } else {
        HWND window = ParseWindow(Word(line).c_str());
        int id = std::atoi(Word(line).c_str());
        HWND item = GetDlgItem(window, id);
        if (item == nullptr) {
            Answer("missing");
        } else if (command == "item") {
            Answer("ok " + ItemState(item));
        } else if (command == "fit") {
            Fit(item);
        } else if (command == "itemrect") {
            RECT r;
            GetWindowRect(item, &r);
            Answer("ok " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                   std::to_string(r.right) + " " + std::to_string(r.bottom));
        } else if (command == "icon") {
            DWORD_PTR icon = 0;
            SendMessageTimeoutA(item, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &icon);
            Answer(icon ? "ok 1" : "ok 0");
        } else if (command == "click") {
            Click(window, item, id);
        } else if (command == "settext") {
            std::wstring text = WideOf(Unescape(line));
            DWORD_PTR result = 0;
            bool ok = SendMessageTimeoutW(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                          SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &result) != 0;
            Answer(ok ? "ok" : "failed");
        } else if (command == "progress") {
            WPARAM percent = std::strtoul(Word(line).c_str(), nullptr, 10);
            std::string text = Unescape(line);
            DWORD_PTR result = 0;
            LPARAM name = line.empty() ? 0 : reinterpret_cast<LPARAM>(text.c_str());
            bool ok = SendMessageTimeoutA(item, WM_SETTEXT, percent, name, SMTO_ABORTIFHUNG,
                                          SEND_TIMEOUT_MS, &result) != 0;
            Answer(ok ? "ok" : "failed");
        } else if (command == "show") {
            ShowWindowAsync(item, SW_SHOW);
            Answer("ok");
        } else {
            Answer("unknown " + command);
        }
    }
    return true;
}

}  // namespace

int main() {
    char buffer[TEXT_CAPACITY];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!Run(line)) break;
    }
    return 0;
}

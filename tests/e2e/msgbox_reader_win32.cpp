// Test helper, built at test time for win32: prints the text of the message
// box with the given caption as hex bytes (ANSI code page), so a test can
// compare it exactly. Waits at most the given milliseconds for the box.
//   msgbox_reader.exe CAPTION [TIMEOUT_MS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The dialog class of message boxes, and the id of their text item.
const char MESSAGE_BOX_CLASS[] = "#32770";
const int MESSAGE_BOX_TEXT_ID = 0xFFFF;
const DWORD POLL_MS = 50;
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: msgbox_reader CAPTION [TIMEOUT_MS]\n");
        return 2;
    }
    DWORD timeout = argc > 2 ? static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)) : 30000;
    DWORD waited = 0;
    HWND box = nullptr;
    while ((box = FindWindowA(MESSAGE_BOX_CLASS, argv[1])) == nullptr && waited < timeout) {
        Sleep(POLL_MS);  // bounded poll for a window of another process
        waited += POLL_MS;
    }
    if (!box) {
        std::fprintf(stderr, "no message box '%s'\n", argv[1]);
        return 1;
    }
    char text[4096] = "";
    GetDlgItemTextA(box, MESSAGE_BOX_TEXT_ID, text, sizeof text);
    for (const char* p = text; *p; ++p) std::printf("%02x", static_cast<unsigned char>(*p));
    std::printf("\n");
    return 0;
}

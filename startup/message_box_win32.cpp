// The platform's message box, with no owner window.
#include <windows.h>

#include "startup/message_box.h"

int PlatformMessageBox(const char* text, const char* caption, std::uint32_t style) {
    return MessageBoxA(nullptr, text, caption, style);
}

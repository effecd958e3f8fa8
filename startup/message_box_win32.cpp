// The platform's message box, texts in UTF-16.
#include <windows.h>

#include <cstdlib>

#include "paths/wide_text.h"
#include "startup/message_box.h"

int PlatformMessageBox(const char* text, const char* caption, std::uint32_t style, void* owner) {
    wchar_t* wideText = NewWideText(text);
    wchar_t* wideCaption = caption != nullptr ? NewWideText(caption) : nullptr;
    // If the text cannot be converted, the box still appears, only empty, so the user's answer is
    // still collected. A null caption gives the platform's default.
    int answer = MessageBoxW(static_cast<HWND>(owner), wideText != nullptr ? wideText : L"", wideCaption, style);
    std::free(wideCaption);
    std::free(wideText);
    return answer;
}

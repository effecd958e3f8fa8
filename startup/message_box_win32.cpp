// The platform's message box, with no owner window, texts in UTF-16.
#include <windows.h>

#include <cstdlib>

#include "paths/wide_text.h"
#include "startup/message_box.h"

int PlatformMessageBox(const char* text, const char* caption, std::uint32_t style) {
    wchar_t* wideText = NewWideText(text);
    wchar_t* wideCaption = caption != nullptr ? NewWideText(caption) : nullptr;
    int answer = MessageBoxW(nullptr, wideText != nullptr ? wideText : L"", wideCaption, style);
    std::free(wideCaption);
    std::free(wideText);
    return answer;
}

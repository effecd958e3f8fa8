// Without a window system the message goes to standard error and counts as
// answered with the first button.
#include <cstdio>

#include "startup/message_box.h"

int PlatformMessageBox(const char* text, const char* caption, std::uint32_t style, void*) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "Error", text);
    return (style & MESSAGE_BUTTONS_YES_NO) ? MESSAGE_ANSWER_YES : MESSAGE_ANSWER_OK;
}

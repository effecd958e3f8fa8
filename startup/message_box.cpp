// Every message of start-up goes through here, so that tests can take the
// place of the platform's modal box.
#include "startup/message_box.h"

namespace {
MessageSink g_sink = nullptr;
}

void SetMessageSink(MessageSink sink) { g_sink = sink; }

int ShowMessageBox(const char* text, const char* caption, std::uint32_t style) {
    if (g_sink) return g_sink(text, caption, style);
    return PlatformMessageBox(text, caption, style);
}

// Fuzz target of start-up: each input is what follows the scan start of an
// executable (the target puts SCAN_START bytes of zeros in front), so the
// block scan, the copy of the language text into its temporary file, the
// text loader and the settings record's reading all meet it, as
// LoadConfiguration meets a damaged or hostile download. Beyond the
// sanitizers' checks it holds start-up to its contract: one of its codes,
// and on success 74 non-empty texts and every settings text ended inside
// its buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/input_file.h"
#include "paths/host_path.h"
#include "startup/config_block.h"
#include "startup/language_texts.h"
#include "startup/message_box.h"

namespace {

int Silent(const char*, const char*, std::uint32_t) { return MESSAGE_ANSWER_OK; }

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "start-up broke its contract: %s\n", what);
    std::abort();
}

template <std::size_t N>
void CheckEnded(const char (&text)[N], const char* field) {
    if (std::memchr(text, '\0', N) == nullptr) Fail(field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string host = fuzz_input::TempPath("start", ".exe");
    // The stub's image stands before the scan start; zeros hold no header.
    if (!fuzz_input::WriteInput(host, data, size, SCAN_START)) return 0;

    SetMessageSink(Silent);
    std::memset(&TheRunState(), 0, sizeof TheRunState());
    ToEnginePath(host.c_str(), TheRunState().ownPath, sizeof TheRunState().ownPath);
    int code = LoadConfiguration();
    if (code != 0 && code != STARTUP_NO_BLOCK && code != STARTUP_BAD_TEXTS && code != STARTUP_NO_TEMP_FILE &&
        code != STARTUP_NO_MEMORY)
        Fail("an unknown start-up code");
    if (code == 0) {
        for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n)
            if (Text(n)[0] == '\0') Fail("an empty text after success");
        const SfxSettings& s = TheSettings();
        CheckEnded(s.messageCaption, "messageCaption");
        CheckEnded(s.messageText, "messageText");
        CheckEnded(s.infoText, "infoText");
        CheckEnded(s.destinationFolder, "destinationFolder");
        CheckEnded(s.runProgram, "runProgram");
        CheckEnded(s.command, "command");
        CheckEnded(s.command2, "command2");
        CheckEnded(TheRunState().launchParameters, "launchParameters");
    }
    ReleaseTexts();
    std::remove(host.c_str());
    return 0;
}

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
#include <filesystem>
#include <string>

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

const std::string& InputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("zelto-fuzz-start-" + std::to_string(static_cast<long>(std::rand())) + ".exe"))
            .string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& host = InputPath();
    std::FILE* f = std::fopen(host.c_str(), "wb");
    if (f == nullptr) return 0;
    // The stub's image stands before the scan start; zeros hold no header.
    std::fseek(f, SCAN_START, SEEK_SET);
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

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

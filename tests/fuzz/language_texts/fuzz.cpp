// Fuzz target of the language texts: each input is a whole language file,
// read by LoadTexts through the platform's INI reader (our own on posix,
// GetPrivateProfileStringA under wine). Beyond the sanitizers' checks it
// holds the loader to its promise: success means 74 non-empty texts, each
// shorter than the value buffer, and text 34 with exactly four "%s".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "startup/language_texts.h"

namespace {

[[noreturn]] void Fail(const char* what, int number) {
    std::fprintf(stderr, "the text loader broke its promise: %s (text %d)\n", what, number);
    std::abort();
}

// A new name for every input: the platform's reader may keep a file it has
// read in a cache keyed by its name.
std::string InputPath() {
    static const long run = static_cast<long>(std::rand());
    static unsigned long count = 0;
    return (std::filesystem::temp_directory_path() /
            ("zelto-fuzz-texts-" + std::to_string(run) + "-" + std::to_string(count++) + ".ini"))
        .string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string host = InputPath();
    std::FILE* f = std::fopen(host.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    char path[PATH_CAPACITY];
    ToEnginePath(host.c_str(), path, sizeof path);

    if (LoadTexts(path)) {
        for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) {
            std::size_t length = std::strlen(Text(n));
            if (length == 0) Fail("an empty text", n);
            if (length >= TEXT_VALUE_CAPACITY) Fail("a text longer than its buffer", n);
        }
        if (CountStringFormats(Text(TEXT_WITH_FORMAT_CHECK)) != TEXT_34_FORMAT_COUNT)
            Fail("text 34 without its four formats", TEXT_WITH_FORMAT_CHECK);
    }
    ReleaseTexts();
    std::remove(host.c_str());
    return 0;
}

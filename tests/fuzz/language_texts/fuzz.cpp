// Fuzz target of the language texts: each input is a whole language file,
// read by LoadTexts through the platform's INI reader (our own on posix,
// GetPrivateProfileStringA under wine). Beyond the sanitizers' checks it
// holds the loader to its promise: success means 74 non-empty texts, each
// shorter than the value buffer, and text 34 with exactly four "%s".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/input_file.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "startup/language_texts.h"

namespace {

[[noreturn]] void Fail(const char* what, int number) {
    std::fprintf(stderr, "the text loader broke its promise: %s (text %d)\n", what, number);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A new name for every input, as the platform's reader caches by name.
    const std::string host = fuzz_input::TempPath("texts", ".ini", true);
    if (!fuzz_input::WriteInput(host, data, size)) return 0;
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

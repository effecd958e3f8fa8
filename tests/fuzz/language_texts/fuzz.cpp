// Fuzz target of the language texts: each input is a whole language file,
// read by LoadTexts through the platform's INI reader (our own on posix,
// the platform's private-profile reader under wine), as UTF-8 when its
// first byte is odd and in the ANSI page otherwise (the byte stays in the
// file: it only picks). Beyond the sanitizers' checks it holds the loader to
// its promise: success means 74 non-empty texts of well-formed UTF-8, each
// of at most TEXT_CHARACTERS characters, and text 34 with exactly four "%s".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/input_file.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "paths/utf8_text.h"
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

    const TextEncoding encoding = size > 0 && (data[0] & 1) ? TextEncoding::UTF8 : TextEncoding::ANSI_PAGE;
    if (LoadTexts(path, encoding)) {
        for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) {
            const char* text = Text(n);
            std::size_t length = std::strlen(text);
            if (length == 0) Fail("an empty text", n);
            std::size_t characters = 0;
            for (std::size_t at = 0; at < length; ++characters) {
                std::size_t step = DecodeUtf8(reinterpret_cast<const unsigned char*>(text) + at, length - at, nullptr);
                if (step == 0) Fail("a text that is no well-formed UTF-8", n);
                at += step;
            }
            if (characters > TEXT_CHARACTERS) Fail("a text longer than its limit", n);
        }
        if (CountStringFormats(Text(TEXT_WITH_FORMAT_CHECK)) != TEXT_34_FORMAT_COUNT)
            Fail("text 34 without its four formats", TEXT_WITH_FORMAT_CHECK);
    }
    ReleaseTexts();
    std::remove(host.c_str());
    return 0;
}

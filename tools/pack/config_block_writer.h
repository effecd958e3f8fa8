// Writing the configuration block: the pieces zelto-pack puts between the
// stub image and the archive. Header-only, so that the start-up unit tests
// on both targets build their executables with exactly the builder's code.
//
// Layout written: stub image, zero bytes up to SCAN_START when the image is
// shorter, the 18-byte header, the language text (UTF-8), the settings
// record in field order, then the archive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/little_endian.h"
#include "startup/config_block.h"

namespace pack {

using Bytes = std::vector<unsigned char>;

// What the builder puts into the settings record: every field of
// startup/settings_fields.inc with what the builder writes unless told
// otherwise. Texts are UTF-8 (ANSI bytes for a version-5 block); the caller
// has checked them against the caps.
struct PackSettings {
#define SETTINGS_VALUE(name, since, written) std::uint32_t name = written;
#define SETTINGS_TEXT(name, since, cap, size) std::string name;
#include "startup/settings_fields.inc"
    std::uint32_t blockVersion = BLOCK_VERSION;  // the fields of later versions are left out
};

inline void AppendValue(Bytes& out, std::uint32_t value) { AppendLE32(&out, value); }

// A text field: its byte count, then the bytes, no terminator.
inline void AppendTextField(Bytes& out, const std::string& text) {
    AppendValue(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The settings record: the fields of the block's version in file order.
inline Bytes SettingsRecord(const PackSettings& s) {
    Bytes out;
#define SETTINGS_VALUE(name, since, written) \
    if (s.blockVersion >= since) AppendValue(out, s.name);
#define SETTINGS_TEXT(name, since, cap, size) \
    if (s.blockVersion >= since) AppendTextField(out, s.name);
#include "startup/settings_fields.inc"
    return out;
}

// The 18-byte header for a language text of textLength bytes.
inline Bytes BlockHeader(std::uint32_t textLength, std::uint32_t blockId = BLOCK_ID,
                         std::uint32_t version = BLOCK_VERSION) {
    Bytes out(BLOCK_MAGIC, BLOCK_MAGIC + BLOCK_MAGIC_LENGTH);
    AppendValue(out, blockId);
    AppendValue(out, version);
    AppendValue(out, textLength);
    return out;
}

// Header, language text and settings record.
inline Bytes ConfigBlock(const std::string& languageText, const PackSettings& settings) {
    Bytes out = BlockHeader(static_cast<std::uint32_t>(languageText.size()), BLOCK_ID, settings.blockVersion);
    out.insert(out.end(), languageText.begin(), languageText.end());
    Bytes record = SettingsRecord(settings);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

// The stub image padded with zero bytes so that the block starts at
// SCAN_START at the earliest.
inline Bytes PaddedStub(Bytes stub) {
    if (stub.size() < static_cast<std::size_t>(SCAN_START)) stub.resize(static_cast<std::size_t>(SCAN_START), 0);
    return stub;
}

// The whole distributed executable.
inline Bytes DistributedExecutable(const Bytes& stub, const std::string& languageText,
                                   const PackSettings& settings, const Bytes& archive) {
    Bytes out = PaddedStub(stub);
    Bytes block = ConfigBlock(languageText, settings);
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

}  // namespace pack

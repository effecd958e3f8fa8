// What a folder input is zipped with: the method, its level and the
// encryption. Shared by the option parser (also built into zelto-unpack,
// which writes project files) and the ZIP writer.
#pragma once
#include <string>

enum class ZipMethod { Store, Deflate, Lzma, Bzip2 };
enum class ZipEncryption { None, Aes256, Aes192, Aes128, ZipCrypto };

struct ZipOptions {
    ZipMethod method = ZipMethod::Deflate;
    int level = -1;  // the method's library level; -1: its default
    ZipEncryption encryption = ZipEncryption::None;
    std::string password;  // the bytes to encrypt with, UTF-8 (input_text.h: PasswordBytes)
};

// The levels each method's library knows, and the one it takes by default.
struct MethodLevels {
    int lowest;
    int highest;
    int standard;
};

constexpr MethodLevels LevelsOf(ZipMethod method) {
    return method == ZipMethod::Deflate ? MethodLevels{1, 12, 6}   // libdeflate's levels
           : method == ZipMethod::Lzma  ? MethodLevels{0, 9, 6}    // liblzma's presets
           : method == ZipMethod::Bzip2 ? MethodLevels{1, 9, 9}    // libbz2's block sizes, in 100,000 bytes
                                        : MethodLevels{0, 0, 0};
}

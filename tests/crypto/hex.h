// Hex texts for the known answers of the crypto tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Turns hex text into bytes and bytes back into lower-case hex, and takes a string's characters
// over as bytes.
inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    // Adding to i, not subtracting from the unsigned size, keeps empty text from wrapping round;
    // it gives no bytes.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(const std::uint8_t* bytes, std::size_t length) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        // The high half goes first, so 0xAB becomes "ab".
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 15];
    }
    return hex;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

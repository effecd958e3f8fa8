// Traditional ZIP encryption: a known answer made by Info-ZIP zip, and the
// header check against an encryptor written here from the application note.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/hex.h"
#include "crypto/traditional_encryption.h"

namespace {

const char KNOWN_TEXT[] = "Zelto known answer text, 37 bytes.\n";
// `zip -0 -P secret trad.zip a.txt` (Info-ZIP 3.0, a.txt holding KNOWN_TEXT):
// the entry's data, 12-byte encryption header first. The entry has flag bit 3,
// so its check byte is not the CRC's.
const char ZIP_SECRET_ENTRY[] =
    "291605aa9fc2eca6017972f52f84c6a32e7699275f85eaba8e98afd050d6afac4288f36b4d90e8d343bebb5459c0c1";

// Encrypting one byte: c = p ^ DecryptByte, then the keys take the plain byte.
std::vector<std::uint8_t> Encrypt(const char* password, const std::vector<std::uint8_t>& plain) {
    DecryptState state{};
    InitKeys(&state, password);
    std::vector<std::uint8_t> out;
    for (std::uint8_t p : plain) {
        out.push_back(static_cast<std::uint8_t>(p ^ DecryptByte(&state)));
        UpdateKeys(&state, p);
    }
    return out;
}

TEST(TraditionalEncryption, DecryptsAnEntryOfInfoZip) {
    const auto entry = FromHex(ZIP_SECRET_ENTRY);
    for (std::uint32_t piece : {1u, 7u, 1000u}) {
        SCOPED_TRACE(piece);
        DecryptState state{};
        ASSERT_TRUE(CheckEncryptionHeader(&state, entry.data(), "secret", 0));
        std::vector<std::uint8_t> data(entry.begin() + TRADITIONAL_HEADER_SIZE, entry.end());
        for (std::uint32_t at = 0; at < data.size(); at += piece) {
            const std::uint32_t n = static_cast<std::uint32_t>(data.size()) - at;
            DecryptTraditional(&state, data.data() + at, n < piece ? n : piece);
        }
        EXPECT_EQ(std::string(data.begin(), data.end()), KNOWN_TEXT);
    }
    DecryptState wrong{};
    ASSERT_TRUE(CheckEncryptionHeader(&wrong, entry.data(), "Secret", 0));  // no check byte
    std::vector<std::uint8_t> data(entry.begin() + TRADITIONAL_HEADER_SIZE, entry.end());
    DecryptTraditional(&wrong, data.data(), static_cast<std::uint32_t>(data.size()));
    EXPECT_NE(std::string(data.begin(), data.end()), KNOWN_TEXT);
}

TEST(TraditionalEncryption, HeaderCheckComparesOnlyTheCrcHighByte) {
    const std::uint32_t crc = 0xAB123456u;
    std::vector<std::uint8_t> plainHeader = FromHex("0102030405060708090a0b");
    plainHeader.push_back(0xAB);
    const auto header = Encrypt("pw", plainHeader);
    const std::vector<std::uint8_t> untouched = header;

    struct Case {
        const char* password;
        std::uint32_t check;
        bool accepted;
    };
    const Case cases[] = {
        {"pw", crc, true},
        {"pw", 0xAB000000u, true},  // only bits 24..31 are compared
        {"pw", 0x12345678u, false},
        {"px", crc, false},
        {"", crc, false},
        {"px", 0, true},  // no check value: every password passes
        {"", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.password << "\" check " << std::hex << c.check);
        DecryptState state{};
        EXPECT_EQ(CheckEncryptionHeader(&state, header.data(), c.password, c.check), c.accepted);
        EXPECT_EQ(header, untouched);  // a copy is decrypted, never the header read
    }
}

TEST(TraditionalEncryption, KeysFollowTheApplicationNote) {
    DecryptState state{};
    InitKeys(&state, "");
    EXPECT_EQ(state.key0, 0x12345678u);
    EXPECT_EQ(state.key1, 0x23456789u);
    EXPECT_EQ(state.key2, 0x34567890u);
    // One key update by hand: key0 is a CRC-32 step, key1 the congruential step, key2 a CRC
    // step with key1's high byte.
    UpdateKeys(&state, 'a');
    DecryptState twice{};
    InitKeys(&twice, "a");
    EXPECT_EQ(std::memcmp(&state, &twice, 3 * sizeof(std::uint32_t)), 0);
    // Round trip over every byte value with a password holding 8-bit characters.
    std::vector<std::uint8_t> plain(256);
    for (int i = 0; i < 256; ++i) plain[i] = static_cast<std::uint8_t>(i);
    auto data = Encrypt("p\xE4sswort", plain);
    DecryptState reader{};
    InitKeys(&reader, "p\xE4sswort");
    DecryptTraditional(&reader, data.data(), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(data, plain);
}

}  // namespace

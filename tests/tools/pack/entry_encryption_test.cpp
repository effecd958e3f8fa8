// What the writer encrypts, the engine's own decryption takes back: the
// traditional header's check byte and data, and each AES strength's salt,
// verifier, data and authentication code; a wrong password fails the checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/aes_entry.h"
#include "crypto/traditional_encryption.h"
#include "tools/pack/entry_encryption.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// These 63 bytes make three whole 16-byte AES blocks and 15 bytes more, so the tests also cover a
// partial last block.
const std::string PLAIN = "The quick brown fox packs a self-extracting archive. 0123456789";

// Header, encrypted data and trailer, as an entry's data holds them.
Bytes Encrypted(ZipEncryption kind, const std::string& password, std::uint32_t crc, std::size_t split) {
    // Begin appends the header to the output, so the data's start is taken only afterwards; Finish
    // then appends whatever trailer the kind has. With AES the split of 5 falls inside the first
    // 16-byte block, so the second Encrypt call has to go on in the middle of it.
    EntryEncryption encryption;
    Bytes out;
    EXPECT_TRUE(encryption.Begin(kind, password, crc, &out));
    const std::size_t at = out.size();
    out.insert(out.end(), PLAIN.begin(), PLAIN.end());
    encryption.Encrypt(out.data() + at, split);  // in two calls, as pieces come
    encryption.Encrypt(out.data() + at + split, PLAIN.size() - split);
    encryption.Finish(&out);
    EXPECT_EQ(out.size(), PLAIN.size() + EncryptionOverhead(kind));
    return out;
}

TEST(EntryEncryption, TraditionalIsReadBackByTheEngine) {
    const std::uint32_t crc = 0xA1B2C3D4;
    Bytes data = Encrypted(ZipEncryption::ZipCrypto, "secret", crc, 17);
    DecryptState state;
    // A single check byte lets about one wrong password in 256 through by chance. The test fails
    // only if two different ones both pass, about once in 65536.
    EXPECT_FALSE(CheckEncryptionHeader(&state, data.data(), "wrong", crc) &&
                 CheckEncryptionHeader(&state, data.data(), "wrong!", crc));
    // The right password must be tried last: this call leaves the state moved on past the header,
    // which is where DecryptTraditional continues with the data.
    ASSERT_TRUE(CheckEncryptionHeader(&state, data.data(), "secret", crc));
    DecryptTraditional(&state, data.data() + TRADITIONAL_HEADER_SIZE,
                       static_cast<std::uint32_t>(data.size() - TRADITIONAL_HEADER_SIZE));
    EXPECT_EQ(std::string(data.begin() + TRADITIONAL_HEADER_SIZE, data.end()), PLAIN);
}

TEST(EntryEncryption, AesIsReadBackByTheEngine) {
    for (ZipEncryption kind : {ZipEncryption::Aes128, ZipEncryption::Aes192, ZipEncryption::Aes256}) {
        const std::uint32_t mode = AesStrength(kind);
        SCOPED_TRACE(mode);
        Bytes data = Encrypted(kind, "secret", 0, 5);
        const Bytes again = Encrypted(kind, "secret", 0, 5);
        EXPECT_NE(Bytes(data.begin(), data.begin() + AesSaltLength(mode)),
                  Bytes(again.begin(), again.begin() + AesSaltLength(mode)));  // a fresh salt each entry
        // The entry is laid out as salt, verifier, encrypted data and authentication code, and the
        // salt's length depends on the strength, so each position is counted from the one before.
        const std::uint8_t* salt = data.data();
        const std::uint8_t* verifier = salt + AesSaltLength(mode);
        std::uint8_t* body = data.data() + AesSaltLength(mode) + AES_VERIFIER_SIZE;
        const std::uint32_t length = static_cast<std::uint32_t>(PLAIN.size());
        AesEntryContext context;
        std::uint8_t expected[AES_VERIFIER_SIZE];
        // A wrong password is no error to AesEntryInit, which still returns 0; only comparing the
        // verifier shows it. The second call sets the context up afresh for the right password.
        ASSERT_EQ(AesEntryInit(mode, reinterpret_cast<const std::uint8_t*>("wrong"), 5, salt, expected, &context), 0);
        EXPECT_NE(Bytes(expected, expected + 2), Bytes(verifier, verifier + 2));
        ASSERT_EQ(AesEntryInit(mode, reinterpret_cast<const std::uint8_t*>("secret"), 6, salt, expected, &context), 0);
        EXPECT_EQ(Bytes(expected, expected + 2), Bytes(verifier, verifier + 2));
        // Decryption works in place and also feeds the authentication, so the code can be taken
        // only after the whole body has passed through.
        AesEntryDecrypt(&context, body, length);
        EXPECT_EQ(std::string(body, body + length), PLAIN);
        std::uint8_t code[AES_AUTH_CODE_SIZE];
        AesEntryFinish(&context, code);
        EXPECT_EQ(Bytes(code, code + AES_AUTH_CODE_SIZE), Bytes(body + length, body + length + AES_AUTH_CODE_SIZE));
    }
}

TEST(EntryEncryption, RestartGivesTheSameBytesAgain) {
    for (ZipEncryption kind : {ZipEncryption::ZipCrypto, ZipEncryption::Aes256}) {
        EntryEncryption encryption;
        Bytes header;
        ASSERT_TRUE(encryption.Begin(kind, "pw", 0x01020304, &header));
        Bytes first(PLAIN.begin(), PLAIN.end()), second = first;
        encryption.Encrypt(first.data(), first.size());
        // Restart goes back to the state right after Begin, so data encrypted a second time still
        // fits the header already written.
        encryption.Restart();
        encryption.Encrypt(second.data(), second.size());
        EXPECT_EQ(first, second);
        // Without this check an Encrypt that changed nothing would pass the comparison above.
        EXPECT_NE(first, Bytes(PLAIN.begin(), PLAIN.end()));
    }
}

// The AES limit lies between 128 and 129 characters, while the traditional kind takes 300.
TEST(EntryEncryption, PasswordsTheKindsCannotTake) {
    EXPECT_EQ(PasswordProblem(ZipEncryption::Aes256, std::string(128, 'x')), "");
    EXPECT_NE(PasswordProblem(ZipEncryption::Aes256, std::string(129, 'x')), "");
    EXPECT_EQ(PasswordProblem(ZipEncryption::ZipCrypto, std::string(300, 'x')), "");
    EXPECT_NE(PasswordProblem(ZipEncryption::ZipCrypto, ""), "");
}

}  // namespace

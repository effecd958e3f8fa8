/*
 * Encrypts one entry's data in memory and produces the bytes that go before and after it. Begin
 * sets up the keys and appends the salt and verifier, or the traditional header; Encrypt then runs
 * over the data in order, in calls of any size, and Finish appends the authentication code for
 * AES. The cipher state carries over from call to call, so the order of the bytes matters. A
 * second copy of that state, taken at the end of Begin, lets Restart repeat the data under the
 * same header.
 */
#include "tools/pack/entry_encryption.h"

#include "crypto/aes_entry.h"
#include "crypto/secure_wipe.h"
#include "crypto/traditional_encryption.h"
#include "tools/pack/random_source.h"

namespace {

// ZIP application note 6.1.6: the header's last byte is the CRC's high byte.
constexpr int PASSWORD_CHECK_SHIFT = 24;
// In pieces that stay in the first-level cache between cipher and MAC.
constexpr std::size_t AES_PIECE = 8192;

}  // namespace

// The 0 for other kinds doubles as the test for AES throughout this code.
std::uint8_t AesStrength(ZipEncryption kind) {
    switch (kind) {
        case ZipEncryption::Aes128: return 1;
        case ZipEncryption::Aes192: return 2;
        case ZipEncryption::Aes256: return 3;
        case ZipEncryption::None:
        case ZipEncryption::ZipCrypto: break;
    }
    return 0;
}

std::uint32_t EncryptionOverhead(ZipEncryption kind) {
    if (kind == ZipEncryption::ZipCrypto) return TRADITIONAL_HEADER_SIZE;
    if (AesStrength(kind) != 0) return AesEntryOverhead(AesStrength(kind));
    return 0;
}

std::string PasswordProblem(ZipEncryption kind, const std::string& password) {
    if (kind == ZipEncryption::None) return "";
    if (password.empty()) return "the password is empty";
    // InitKeys gets the password as a C string, which would end at the zero byte.
    if (password.find('\0') != std::string::npos) return "the password holds a zero byte";
    if (AesStrength(kind) != 0 && password.size() > AES_PASSWORD_MAX_LENGTH)
        return "the password is longer than the " + std::to_string(AES_PASSWORD_MAX_LENGTH) +
               " bytes WinZip AES takes";
    return "";
}

// Both copies hold key material, so both are wiped.
EntryEncryption::~EntryEncryption() {
    SecureWipe(&state_, sizeof state_);
    SecureWipe(&started_, sizeof started_);
}

bool EntryEncryption::Begin(ZipEncryption kind, const std::string& password, std::uint32_t crc,
                            std::vector<std::uint8_t>* header) {
    kind_ = kind;
    const std::uint8_t strength = AesStrength(kind);
    if (strength != 0) {
        std::uint8_t salt[AES_MAX_SALT_SIZE];
        std::uint8_t verifier[AES_VERIFIER_SIZE];
        // A fresh salt gives entries with the same password different keys. Nothing is appended to
        // *header until the steps that can fail are done.
        if (!FillRandom(salt, AesSaltLength(strength))) return false;
        if (AesEntryInit(strength, reinterpret_cast<const std::uint8_t*>(password.data()),
                         static_cast<std::uint32_t>(password.size()), salt, verifier, &state_.aes) != 0)
            return false;
        header->insert(header->end(), salt, salt + AesSaltLength(strength));
        header->insert(header->end(), verifier, verifier + AES_VERIFIER_SIZE);
    } else if (kind == ZipEncryption::ZipCrypto) {
        std::uint8_t plain[TRADITIONAL_HEADER_SIZE];
        if (!FillRandom(plain, TRADITIONAL_HEADER_SIZE - 1)) return false;
        // A CRC of 0x12345678 ends the header with 0x12, which a reader compares after decrypting
        // to notice a wrong password.
        plain[TRADITIONAL_HEADER_SIZE - 1] = static_cast<std::uint8_t>(crc >> PASSWORD_CHECK_SHIFT);
        InitKeys(&state_, password.c_str());
        const std::size_t at = header->size();
        header->insert(header->end(), plain, plain + TRADITIONAL_HEADER_SIZE);
        // Encrypting the header also advances the keys, and the data must continue from there.
        Encrypt(header->data() + at, TRADITIONAL_HEADER_SIZE);
        SecureWipe(plain, sizeof plain);
    }
    // Taken after the header, so Restart does not encrypt it again.
    started_ = state_;
    return true;
}

void EntryEncryption::Encrypt(std::uint8_t* bytes, std::size_t count) {
    if (kind_ == ZipEncryption::ZipCrypto) {
        for (std::size_t i = 0; i < count; ++i) {
            // The keys advance on the plain byte, which the next line overwrites.
            const std::uint8_t plain = bytes[i];
            bytes[i] = static_cast<std::uint8_t>(plain ^ DecryptByte(&state_));
            UpdateKeys(&state_, plain);
        }
    } else if (AesStrength(kind_) != 0) {
        while (count > 0) {
            const std::uint32_t piece = static_cast<std::uint32_t>(count < AES_PIECE ? count : AES_PIECE);
            AesCtrXor(&state_.aes, bytes, piece);
            // The code covers the encrypted bytes, so this follows the cipher. 10,000 bytes go
            // through as 8192 and 1808.
            HmacAddData(&state_.aes.macState, bytes, piece);
            bytes += piece;
            count -= piece;
        }
    }
}

void EntryEncryption::Finish(std::vector<std::uint8_t>* trailer) {
    if (AesStrength(kind_) == 0) return;
    std::uint8_t code[AES_AUTH_CODE_SIZE];
    AesEntryFinish(&state_.aes, code);
    trailer->insert(trailer->end(), code, code + AES_AUTH_CODE_SIZE);
}

void EntryEncryption::Restart() { state_ = started_; }

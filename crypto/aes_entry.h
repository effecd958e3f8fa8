// WinZip AES entries: keys from the password by PBKDF2-HMAC-SHA1 over the
// entry's salt, AES in counter mode with a little-endian counter starting at
// 1, and HMAC-SHA1 over the encrypted data, cut to 10 bytes.
#pragma once
#include <cstdint>

#include "crypto/decryption.h"

constexpr std::uint32_t AES_MODE_128 = 1;
constexpr std::uint32_t AES_MODE_256 = 3;
constexpr std::uint32_t AES_PASSWORD_MAX_LENGTH = 128;
constexpr std::uint32_t AES_KEY_DERIVATION_ITERATIONS = 1000;
constexpr std::uint32_t AES_VERIFIER_SIZE = 2;
constexpr std::uint32_t AES_AUTH_CODE_SIZE = 10;
constexpr std::uint32_t AES_MAX_SALT_SIZE = 16;
constexpr std::uint32_t AES_MAX_DERIVED_SIZE = 66;
constexpr std::uint32_t AES_COUNTER_SIZE = 8;  // bytes 0..7 of the counter block
constexpr int AES_ENTRY_PASSWORD_TOO_LONG = -100;
constexpr int AES_ENTRY_BAD_MODE = -101;

// Sizes by mode (1, 2, 3 for 128, 192, 256-bit keys).
constexpr std::uint32_t AesSaltLength(std::uint32_t mode) { return 4 * mode + 4; }
constexpr std::uint32_t AesKeyLength(std::uint32_t mode) { return 8 * mode + 8; }
constexpr std::uint32_t AesDerivedLength(std::uint32_t mode) { return 16 * mode + 18; }
// Bytes of an entry's compressed size around its encrypted data: salt, verifier, code.
constexpr std::uint32_t AesEntryOverhead(std::uint32_t mode) {
    return AesSaltLength(mode) + AES_VERIFIER_SIZE + AES_AUTH_CODE_SIZE;
}
static_assert(AesSaltLength(AES_MODE_256) == AES_MAX_SALT_SIZE, "salt buffer fits every mode");
static_assert(AesDerivedLength(AES_MODE_256) == AES_MAX_DERIVED_SIZE, "derived buffer fits");
static_assert(AesDerivedLength(AES_MODE_128) == 2 * AesKeyLength(AES_MODE_128) + AES_VERIFIER_SIZE,
              "derived bytes are AES key, HMAC key, verifier");

// Keys for one entry from the password (at most 128 bytes) and the salt of
// the mode's length; writes the 2-byte password verifier. Gives 0,
// AES_ENTRY_PASSWORD_TOO_LONG or AES_ENTRY_BAD_MODE (the context untouched).
int AesEntryInit(std::uint32_t mode, const std::uint8_t* password, std::uint32_t passwordLength,
                 const std::uint8_t* salt, std::uint8_t verifier[AES_VERIFIER_SIZE],
                 AesEntryContext* context);
// XORs the counter-mode key stream into the bytes, continuing where the last call stopped.
void AesCtrXor(AesEntryContext* context, std::uint8_t* bytes, std::uint32_t count);
// MAC over the bytes as read (encrypted), then decrypts them in place.
void AesEntryDecrypt(AesEntryContext* context, std::uint8_t* bytes, std::uint32_t count);
// The authentication code of everything decrypted; gives AES_AUTH_CODE_SIZE.
std::uint32_t AesEntryFinish(AesEntryContext* context, std::uint8_t code[AES_AUTH_CODE_SIZE]);

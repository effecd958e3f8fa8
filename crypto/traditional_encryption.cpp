#include "crypto/traditional_encryption.h"

#include "extract/crc32.h"

namespace {

// ZIP application note 6.1.5: the key values before the password.
constexpr std::uint32_t TRADITIONAL_KEY0_START = 0x12345678u;
constexpr std::uint32_t TRADITIONAL_KEY1_START = 0x23456789u;
constexpr std::uint32_t TRADITIONAL_KEY2_START = 0x34567890u;
// ZIP application note 6.1.5, update_keys: the linear congruential step of key1.
constexpr std::uint32_t TRADITIONAL_KEY1_MULTIPLIER = 134775813u;
// ZIP application note 6.1.6: the header's last byte is the CRC's high byte.
constexpr int PASSWORD_CHECK_SHIFT = 24;

std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t b) {
    return (crc >> 8) ^ CRC32_TABLE[(crc ^ b) & 0xFF];
}

}  // namespace

void InitKeys(DecryptState* state, const char* password) {
    state->key0 = TRADITIONAL_KEY0_START;
    state->key1 = TRADITIONAL_KEY1_START;
    state->key2 = TRADITIONAL_KEY2_START;
    for (const char* p = password; *p != '\0'; ++p) UpdateKeys(state, static_cast<std::uint8_t>(*p));
}

void UpdateKeys(DecryptState* state, std::uint8_t plain) {
    state->key0 = CrcStep(state->key0, plain);
    state->key1 = (state->key1 + (state->key0 & 0xFF)) * TRADITIONAL_KEY1_MULTIPLIER + 1;
    state->key2 = CrcStep(state->key2, static_cast<std::uint8_t>(state->key1 >> 24));
}

std::uint8_t DecryptByte(const DecryptState* state) {
    // ZIP application note 6.1.5, decrypt_byte: only the low 16 bits of key2 count.
    const std::uint32_t t = (state->key2 & 0xFFFF) | 2;
    return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
}

void DecryptTraditional(DecryptState* state, std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t plain = static_cast<std::uint8_t>(bytes[i] ^ DecryptByte(state));
        UpdateKeys(state, plain);
        bytes[i] = plain;
    }
}

bool CheckEncryptionHeader(DecryptState* state, const std::uint8_t header[TRADITIONAL_HEADER_SIZE],
                           const char* password, std::uint32_t passwordCheck) {
    InitKeys(state, password);
    std::uint8_t copy[TRADITIONAL_HEADER_SIZE];
    for (std::uint32_t i = 0; i < TRADITIONAL_HEADER_SIZE; ++i) copy[i] = header[i];
    DecryptTraditional(state, copy, TRADITIONAL_HEADER_SIZE);
    if (passwordCheck == 0) return true;
    return copy[TRADITIONAL_HEADER_SIZE - 1] ==
           static_cast<std::uint8_t>(passwordCheck >> PASSWORD_CHECK_SHIFT);
}

// Decryption of entry data: traditional ZIP encryption and WinZip AES, and
// the password flow through the AskForPassword callback.
#pragma once
#include <cstdint>

#include "crypto/cipher_primitives.h"

struct EntryReader;

// State of one WinZip AES entry: CTR key stream and the running HMAC.
struct AesEntryContext {
    std::uint8_t counterBlock[AES_BLOCK_SIZE];  // 64-bit LE counter in 0..7, rest 0
    std::uint8_t keyStreamBlock[AES_BLOCK_SIZE];
    AesKeySchedule keySchedule;
    HmacSha1Context macState;
    std::uint32_t keyStreamPosition;  // 16: block used up
    std::uint32_t passwordLength;
    std::uint32_t mode;  // 1, 2 or 3
};

struct DecryptState {
    std::uint32_t key0;
    std::uint32_t key1;
    std::uint32_t key2;
    AesEntryContext aes;
};

constexpr std::uint32_t ENCRYPTION_NONE = 0;
constexpr std::uint32_t ENCRYPTION_TRADITIONAL = 1;
constexpr std::uint32_t ENCRYPTION_AES128 = 2;
constexpr std::uint32_t ENCRYPTION_AES192 = 3;
constexpr std::uint32_t ENCRYPTION_AES256 = 4;
// Strong encryption (flag bit 6) or a WinZip AES strength other than 1 to 3:
// nothing here can decrypt it, so no password is ever asked for it.
constexpr std::uint32_t ENCRYPTION_UNSUPPORTED = 0xFF;

inline bool IsAesKind(std::uint32_t kind) { return kind >= ENCRYPTION_AES128 && kind <= ENCRYPTION_AES256; }

// Entry set-up with the archive at the start of the entry's data. On true the
// compressed counters of the entry state cover the encrypted data alone.
bool BeginEntryDecryption(EntryReader* reader, const char* outputPath);
void DecryptInPlace(EntryReader* reader, std::uint8_t* bytes, std::uint32_t count);
bool FinishEntryDecryption(EntryReader* reader);
bool AskPassword(EntryReader* reader, const char* name);

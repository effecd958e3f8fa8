// Traditional PKWARE encryption (ZIP application note, section 6.1): three
// 32-bit keys driven by the password and then by every plain byte.
#pragma once
#include <cstdint>

#include "crypto/decryption.h"

// ZIP application note 6.1.3: the encryption header in front of the data.
constexpr std::uint32_t TRADITIONAL_HEADER_SIZE = 12;

// Keys set from the password's bytes (its ANSI text, without terminator).
void InitKeys(DecryptState* state, const char* password);
void UpdateKeys(DecryptState* state, std::uint8_t plain);
std::uint8_t DecryptByte(const DecryptState* state);

// Keys from the password, then the 12 header bytes decrypted (a copy; the
// header itself is left as read), which leaves the keys ready for the data.
// A passwordCheck of 0 (CRC unknown, or 0) accepts any password; otherwise
// the last header byte must equal the check's high byte.
bool CheckEncryptionHeader(DecryptState* state, const std::uint8_t header[TRADITIONAL_HEADER_SIZE],
                           const char* password, std::uint32_t passwordCheck);

// Decrypts in place, continuing the key stream of the previous call.
void DecryptTraditional(DecryptState* state, std::uint8_t* bytes, std::uint32_t count);

// The implementations behind Crc32Update, for its dispatch and for the
// tests and benchmarks that race them. Same register convention as
// Crc32Update.
#pragma once
#include <cstddef>
#include <cstdint>

// Slicing-by-16 in plain C: any CPU, any length.
std::uint32_t Crc32UpdateSlicing(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length);

// Carry-less multiply folding (SSE2 + PCLMULQDQ). Takes at least
// CRC32_CLMUL_MIN_LENGTH bytes; folds their whole 16-byte blocks and runs
// the remaining length % 16 bytes through the slicing code.
constexpr std::size_t CRC32_CLMUL_MIN_LENGTH = 64;
std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length);

// The ZIP CRC-32 (reflected polynomial 0xEDB88320). The register is kept
// inverted by the caller: start at 0xFFFFFFFF, complement at the end.
#pragma once
#include <cstdint>

// Gives the register after the bytes; crc unchanged for a length of 0, and
// 0 for a null pointer.
std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t length);

constexpr std::uint32_t CRC32_SLICE_COUNT = 16;
// The slicing-by-16 tables, computed before main.
extern std::uint32_t CRC32_SLICE_TABLES[CRC32_SLICE_COUNT][256];
// The 256-entry byte table, slice 0; also used by the traditional encryption keys.
inline constexpr const std::uint32_t (&CRC32_TABLE)[256] = CRC32_SLICE_TABLES[0];

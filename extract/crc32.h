// The ZIP CRC-32 (reflected polynomial 0xEDB88320). The register is kept
// inverted by the caller: start at 0xFFFFFFFF, complement at the end.
#pragma once
#include <cstdint>

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t length);
// The 256-entry byte table, also used by the traditional encryption keys.
extern const std::uint32_t CRC32_TABLE[256];

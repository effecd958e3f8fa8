// The CRC-32 of two pieces joined, from the pieces' CRCs: pieces of one file
// are checked by different workers.
#pragma once
#include <cstdint>

// CRC-32 (finished values, as stored in ZIP headers) of A followed by B,
// from crc(A), crc(B) and B's length.
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

// The instruction-set paths behind the primitives, for their dispatch and
// for the tests and benchmarks that race them. Each path gives exactly the
// bytes of the portable code; cpu/cpu_features.h says which may run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "crypto/cipher_primitives.h"

// Counter mode over whole blocks with AES-NI: for each of `blocks` blocks,
// adds 1 to the 64-bit little-endian counter in bytes 0..7 of `counter`
// (bytes 8..15 stay as they are), encrypts it and XORs the result into the
// next 16 bytes. Leaves the last counter used in `counter` and its key
// stream in `lastStream`, as the block-at-a-time code does. Needs
// CPU_AES_NI and a ready schedule.
void AesCtrBlocksNi(const AesKeySchedule* schedule, std::uint8_t counter[AES_BLOCK_SIZE],
                    std::uint8_t* bytes, std::size_t blocks, std::uint8_t lastStream[AES_BLOCK_SIZE]);
// The same on SSSE3 byte shuffles (vector-permute AES), for CPUs without
// AES-NI. Needs CPU_AES_VPERM and a ready schedule.
void AesCtrBlocksVperm(const AesKeySchedule* schedule, std::uint8_t counter[AES_BLOCK_SIZE],
                       std::uint8_t* bytes, std::size_t blocks, std::uint8_t lastStream[AES_BLOCK_SIZE]);

// The SHA-1 compression function over `count` 64-byte blocks, chosen by
// the CPU: SHA extensions, else the SSSE3 message schedule, else plain C.
void Sha1Compress(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count);

// The paths themselves.
constexpr std::uint32_t SHA1_ROUND_COUNT = 80;
// FIPS 180-4 4.2.1, K for rounds 0-19, 20-39, 40-59, 60-79.
constexpr std::uint32_t SHA1_ROUND_CONSTANTS[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu,
                                                   0xCA62C1D6u};
void Sha1CompressPortable(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count);
void Sha1CompressSsse3(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count);
void Sha1CompressShaNi(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count);

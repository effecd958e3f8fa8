// AES (encryption direction), SHA-1, HMAC-SHA1 and PBKDF2-HMAC-SHA1, exactly
// as FIPS-197, FIPS 180, RFC 2104 and RFC 2898 define them. The contexts are
// plain records that may be copied by value; PBKDF2 relies on that.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::uint32_t AES_BLOCK_SIZE = 16;
constexpr std::uint32_t AES_MAX_ROUND_KEY_WORDS = 60;  // 4 * (14 + 1)
constexpr std::uint32_t SHA1_BLOCK_SIZE = 64;
constexpr std::uint32_t SHA1_DIGEST_SIZE = 20;

struct AesKeySchedule {
    std::uint32_t roundKeys[AES_MAX_ROUND_KEY_WORDS];
    std::uint32_t rounds;  // 10, 12 or 14
    std::uint32_t ready;   // non-zero once expanded
};

struct Sha1Context {
    std::uint64_t byteCount;
    std::uint32_t state[5];
    std::uint8_t buffer[SHA1_BLOCK_SIZE];
};

// keyLength counts key bytes while the key is given; all bits set once data began.
struct HmacSha1Context {
    std::uint8_t keyBlock[SHA1_BLOCK_SIZE];
    Sha1Context sha1;
    std::uint32_t keyLength;
};

bool AesExpandKey(const std::uint8_t* key, std::uint32_t keyLength, AesKeySchedule* schedule);
bool AesEncryptBlock(const std::uint8_t input[AES_BLOCK_SIZE], std::uint8_t output[AES_BLOCK_SIZE],
                     const AesKeySchedule* schedule);

void Sha1Start(Sha1Context* context);
void Sha1Add(Sha1Context* context, const void* bytes, std::size_t length);
void Sha1Finish(Sha1Context* context, std::uint8_t digest[SHA1_DIGEST_SIZE]);

void HmacStart(HmacSha1Context* context);
bool HmacAddKey(HmacSha1Context* context, const void* bytes, std::size_t length);
void HmacAddData(HmacSha1Context* context, const void* bytes, std::size_t length);
void HmacFinish(HmacSha1Context* context, std::uint8_t* output, std::size_t length);

void Pbkdf2Sha1(const void* password, std::size_t passwordLength, const void* salt,
                std::size_t saltLength, std::uint32_t iterations, std::uint8_t* output,
                std::size_t outputLength);

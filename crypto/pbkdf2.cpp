// PBKDF2 with HMAC-SHA1 as pseudo-random function (RFC 2898 section 5.2).
//
// HMAC(K, m) = H((K ^ opad) || H((K ^ ipad) || m)), and both pads fill one
// whole 64-byte block, so the SHA-1 states after each pad block depend on
// the password alone: they are computed once per password. From the second
// iteration on, m is the 20-byte result of the one before, so each inner
// and each outer hash is exactly one more block (20 message bytes and the
// padding of an 84-byte message): an iteration is two bare compressions.
// The salt is hashed once into a copy of the keyed context, and the first
// iteration of each block runs through the ordinary HMAC code from there.
#include <cstring>

#include "crypto/cipher_paths.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr std::uint32_t PBKDF2_BLOCK_INDEX_SIZE = 4;  // INT(i), big-endian
constexpr std::uint8_t HMAC_INNER_TO_OUTER = 0x36 ^ 0x5C;  // ipad to opad, RFC 2104
constexpr std::uint32_t SHA1_WORDS = SHA1_DIGEST_SIZE / 4;
// The single block of a 20-byte message after one pad block: the message,
// the 0x80 byte, zeros, and the big-endian bit count (64 + 20) * 8 = 672
// (FIPS 180-4 5.1.1).
constexpr std::uint32_t CHAINED_MESSAGE_BITS = (SHA1_BLOCK_SIZE + SHA1_DIGEST_SIZE) * 8;

std::uint32_t LoadBe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void StoreBe32(std::uint8_t* p, std::uint32_t w) {
    p[0] = static_cast<std::uint8_t>(w >> 24);
    p[1] = static_cast<std::uint8_t>(w >> 16);
    p[2] = static_cast<std::uint8_t>(w >> 8);
    p[3] = static_cast<std::uint8_t>(w);
}

// state = one more compression of `block` from `start`; the result becomes
// the message bytes of the block.
void ChainedHash(const std::uint32_t start[SHA1_WORDS], std::uint8_t block[SHA1_BLOCK_SIZE],
                 std::uint32_t state[SHA1_WORDS]) {
    std::memcpy(state, start, SHA1_DIGEST_SIZE);
    Sha1Compress(state, block, 1);
    for (std::uint32_t i = 0; i < SHA1_WORDS; ++i) StoreBe32(block + 4 * i, state[i]);
}

}  // namespace

void Pbkdf2Sha1(const void* password, std::size_t passwordLength, const void* salt,
                std::size_t saltLength, std::uint32_t iterations, std::uint8_t* output,
                std::size_t outputLength) {
    HmacSha1Context keyed;  // P
    HmacStart(&keyed);
    HmacAddKey(&keyed, password, passwordLength);
    // Ending the key phase hashes the inner pad block: keyed.sha1 now holds
    // the state after it, and the key block is the key XOR ipad.
    HmacAddData(&keyed, nullptr, 0);
    std::uint32_t innerStart[SHA1_WORDS], outerStart[SHA1_WORDS];
    std::memcpy(innerStart, keyed.sha1.state, sizeof(innerStart));
    Sha1Context outer;
    Sha1Start(&outer);
    std::uint8_t pad[SHA1_BLOCK_SIZE];
    for (std::uint32_t i = 0; i < SHA1_BLOCK_SIZE; ++i) pad[i] = keyed.keyBlock[i] ^ HMAC_INNER_TO_OUTER;
    Sha1Add(&outer, pad, SHA1_BLOCK_SIZE);
    std::memcpy(outerStart, outer.state, sizeof(outerStart));

    HmacSha1Context salted = keyed;  // PS
    HmacAddData(&salted, salt, saltLength);

    std::uint8_t block[SHA1_BLOCK_SIZE] = {};
    block[SHA1_DIGEST_SIZE] = 0x80;
    StoreBe32(block + SHA1_BLOCK_SIZE - 4, CHAINED_MESSAGE_BITS);
    HmacSha1Context work;
    std::uint32_t state[SHA1_WORDS];
    std::uint32_t accumulator[SHA1_WORDS];
    std::uint8_t bytes[SHA1_DIGEST_SIZE];
    std::size_t done = 0;
    for (std::uint32_t index = 1; done < outputLength; ++index) {
        std::memset(accumulator, 0, sizeof(accumulator));
        if (iterations > 0) {
            // U1 = PRF(P, S || INT(i)).
            work = salted;
            std::uint8_t indexBytes[PBKDF2_BLOCK_INDEX_SIZE];
            StoreBe32(indexBytes, index);
            HmacAddData(&work, indexBytes, PBKDF2_BLOCK_INDEX_SIZE);
            HmacFinish(&work, block, SHA1_DIGEST_SIZE);
            for (std::uint32_t i = 0; i < SHA1_WORDS; ++i) accumulator[i] = LoadBe32(block + 4 * i);
        }
        for (std::uint32_t round = 1; round < iterations; ++round) {
            ChainedHash(innerStart, block, state);
            ChainedHash(outerStart, block, state);
            for (std::uint32_t i = 0; i < SHA1_WORDS; ++i) accumulator[i] ^= state[i];
        }
        for (std::uint32_t i = 0; i < SHA1_WORDS; ++i) StoreBe32(bytes + 4 * i, accumulator[i]);
        const std::size_t take =
            outputLength - done < SHA1_DIGEST_SIZE ? outputLength - done : SHA1_DIGEST_SIZE;
        std::memcpy(output + done, bytes, take);
        done += take;
    }
    SecureWipe(&keyed, sizeof(keyed));
    SecureWipe(&salted, sizeof(salted));
    SecureWipe(&work, sizeof(work));
    SecureWipe(&outer, sizeof(outer));
    SecureWipe(pad, sizeof(pad));
    SecureWipe(block, sizeof(block));
    SecureWipe(state, sizeof(state));
    SecureWipe(accumulator, sizeof(accumulator));
    SecureWipe(bytes, sizeof(bytes));
    SecureWipe(innerStart, sizeof(innerStart));
    SecureWipe(outerStart, sizeof(outerStart));
}

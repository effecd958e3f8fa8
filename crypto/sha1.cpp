// SHA-1 as FIPS 180-4 section 6.1 defines it: 64-byte blocks, five 32-bit
// chaining values, big-endian words and a big-endian 64-bit bit count.
#include <cstring>

#include "crypto/cipher_primitives.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr std::uint32_t SHA1_ROUNDS = 80;
constexpr std::uint32_t SHA1_LENGTH_FIELD_SIZE = 8;  // the bit count closing the padding
constexpr std::uint8_t SHA1_PAD_FIRST_BYTE = 0x80;   // FIPS 180-4 5.1.1: a single 1 bit

// FIPS 180-4 5.3.1, H(0).
constexpr std::uint32_t SHA1_INITIAL_STATE[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                 0x10325476u, 0xC3D2E1F0u};
// FIPS 180-4 4.2.1, K for rounds 0-19, 20-39, 40-59, 60-79.
constexpr std::uint32_t SHA1_ROUND_CONSTANTS[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu,
                                                   0xCA62C1D6u};

std::uint32_t Rotl(std::uint32_t w, int n) { return (w << n) | (w >> (32 - n)); }

// FIPS 180-4 6.1.2, written out round by round. The message schedule is a
// 16-word ring: W[t] needs only W[t-3], W[t-8], W[t-14] and W[t-16], which sit
// at (t+13), (t+8), (t+2) and t modulo 16. Instead of moving the five working
// variables each round (e = d, d = c, c = ROTL30(b), b = a, a = T), the
// rounds rotate which variable plays which part, so round t + 1 is round t
// with the names shifted by one and every fifth round the names are back.
// Ch, Parity and Maj are the functions of FIPS 180-4 4.1.1; Ch and Maj are
// written in equivalent forms with fewer operations.
#define SHA1_CH(b, c, d) ((((c) ^ (d)) & (b)) ^ (d))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) ((((b) | (c)) & (d)) | ((b) & (c)))
#define SHA1_W(t)                                                                        \
    ((t) < 16 ? w[(t) & 15]                                                              \
              : (w[(t) & 15] = Rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^               \
                                    w[((t) + 2) & 15] ^ w[(t) & 15], 1)))
#define SHA1_ROUND(f, k, a, b, c, d, e, t)                  \
    do {                                                    \
        e += Rotl(a, 5) + f(b, c, d) + (k) + SHA1_W(t);     \
        b = Rotl(b, 30);                                    \
    } while (0)
#define SHA1_FIVE_ROUNDS(f, k, t)                 \
    SHA1_ROUND(f, k, a, b, c, d, e, (t));         \
    SHA1_ROUND(f, k, e, a, b, c, d, (t) + 1);     \
    SHA1_ROUND(f, k, d, e, a, b, c, (t) + 2);     \
    SHA1_ROUND(f, k, c, d, e, a, b, (t) + 3);     \
    SHA1_ROUND(f, k, b, c, d, e, a, (t) + 4)

void Sha1Block(std::uint32_t state[5], const std::uint8_t* block) {
    std::uint32_t w[16];
    for (int t = 0; t < 16; ++t) {
        w[t] = static_cast<std::uint32_t>(block[4 * t]) << 24 |
               static_cast<std::uint32_t>(block[4 * t + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    const std::uint32_t k0 = SHA1_ROUND_CONSTANTS[0], k1 = SHA1_ROUND_CONSTANTS[1];
    const std::uint32_t k2 = SHA1_ROUND_CONSTANTS[2], k3 = SHA1_ROUND_CONSTANTS[3];
    SHA1_FIVE_ROUNDS(SHA1_CH, k0, 0);
    SHA1_FIVE_ROUNDS(SHA1_CH, k0, 5);
    SHA1_FIVE_ROUNDS(SHA1_CH, k0, 10);
    SHA1_FIVE_ROUNDS(SHA1_CH, k0, 15);
    SHA1_FIVE_ROUNDS(SHA1_PARITY, k1, 20);
    SHA1_FIVE_ROUNDS(SHA1_PARITY, k1, 25);
    SHA1_FIVE_ROUNDS(SHA1_PARITY, k1, 30);
    SHA1_FIVE_ROUNDS(SHA1_PARITY, k1, 35);
    SHA1_FIVE_ROUNDS(SHA1_MAJ, k2, 40);
    SHA1_FIVE_ROUNDS(SHA1_MAJ, k2, 45);
    SHA1_FIVE_ROUNDS(SHA1_MAJ, k2, 50);
    SHA1_FIVE_ROUNDS(SHA1_MAJ, k2, 55);
    SHA1_FIVE_ROUNDS(SHA1_PARITY, k3, 60);
    SHA1_FIVE_ROUNDS(SHA1_PARITY, k3, 65);
    SHA1_FIVE_ROUNDS(SHA1_PARITY, k3, 70);
    SHA1_FIVE_ROUNDS(SHA1_PARITY, k3, 75);
    static_assert(SHA1_ROUNDS == 16 * 5, "sixteen groups of five rounds");
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

#undef SHA1_FIVE_ROUNDS
#undef SHA1_ROUND
#undef SHA1_W
#undef SHA1_MAJ
#undef SHA1_PARITY
#undef SHA1_CH

}  // namespace

void Sha1Start(Sha1Context* context) {
    context->byteCount = 0;
    std::memcpy(context->state, SHA1_INITIAL_STATE, sizeof(context->state));
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

void Sha1Add(Sha1Context* context, const void* bytes, std::size_t length) {
    if (length == 0) return;
    const std::uint8_t* in = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t used = static_cast<std::uint32_t>(context->byteCount % SHA1_BLOCK_SIZE);
    context->byteCount += length;
    if (used > 0) {
        const std::size_t take = length < SHA1_BLOCK_SIZE - used ? length : SHA1_BLOCK_SIZE - used;
        std::memcpy(context->buffer + used, in, take);
        in += take;
        length -= take;
        used += static_cast<std::uint32_t>(take);
        if (used < SHA1_BLOCK_SIZE) return;
        Sha1Block(context->state, context->buffer);
    }
    while (length >= SHA1_BLOCK_SIZE) {
        Sha1Block(context->state, in);
        in += SHA1_BLOCK_SIZE;
        length -= SHA1_BLOCK_SIZE;
    }
    if (length > 0) std::memcpy(context->buffer, in, length);
}

void Sha1Finish(Sha1Context* context, std::uint8_t digest[SHA1_DIGEST_SIZE]) {
    const std::uint64_t bitCount = context->byteCount * 8;
    std::uint32_t used = static_cast<std::uint32_t>(context->byteCount % SHA1_BLOCK_SIZE);
    context->buffer[used++] = SHA1_PAD_FIRST_BYTE;
    if (used > SHA1_BLOCK_SIZE - SHA1_LENGTH_FIELD_SIZE) {
        std::memset(context->buffer + used, 0, SHA1_BLOCK_SIZE - used);
        Sha1Block(context->state, context->buffer);
        used = 0;
    }
    std::memset(context->buffer + used, 0, SHA1_BLOCK_SIZE - SHA1_LENGTH_FIELD_SIZE - used);
    for (std::uint32_t i = 0; i < SHA1_LENGTH_FIELD_SIZE; ++i) {
        context->buffer[SHA1_BLOCK_SIZE - 1 - i] = static_cast<std::uint8_t>(bitCount >> (8 * i));
    }
    Sha1Block(context->state, context->buffer);
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<std::uint8_t>(context->state[i] >> 24);
        digest[4 * i + 1] = static_cast<std::uint8_t>(context->state[i] >> 16);
        digest[4 * i + 2] = static_cast<std::uint8_t>(context->state[i] >> 8);
        digest[4 * i + 3] = static_cast<std::uint8_t>(context->state[i]);
    }
    // The context is spent; nothing of the message stays behind in it.
    SecureWipe(context, sizeof(*context));
}

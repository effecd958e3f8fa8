// SHA-1 as FIPS 180-4 section 6.1 defines it: 64-byte blocks, five 32-bit
// chaining values, big-endian words and a big-endian 64-bit bit count.
#include <cstring>

#include "cpu/cpu_features.h"
#include "crypto/cipher_paths.h"
#include "crypto/sha1_rounds.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr std::uint32_t SHA1_LENGTH_FIELD_SIZE = 8;  // the bit count closing the padding
constexpr std::uint8_t SHA1_PAD_FIRST_BYTE = 0x80;   // FIPS 180-4 5.1.1: a single 1 bit

// FIPS 180-4 5.3.1, H(0).
constexpr std::uint32_t SHA1_INITIAL_STATE[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                 0x10325476u, 0xC3D2E1F0u};

}  // namespace

// FIPS 180-4 6.1.2 a round at a time, the schedule in a ring of sixteen
// words. This path serves only CPUs without SSSE3, so it is written for
// size.
void Sha1CompressPortable(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += SHA1_BLOCK_SIZE) {
        std::uint32_t w[16];
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (std::uint32_t t = 0; t < SHA1_ROUND_COUNT; ++t) {
            std::uint32_t word;
            if (t < 16) {
                word = static_cast<std::uint32_t>(blocks[4 * t]) << 24 |
                       static_cast<std::uint32_t>(blocks[4 * t + 1]) << 16 |
                       static_cast<std::uint32_t>(blocks[4 * t + 2]) << 8 | blocks[4 * t + 3];
            } else {
                // W[t-3], W[t-8], W[t-14], W[t-16] sit at t+13, t+8, t+2, t modulo 16.
                word = Sha1Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
            }
            // Slot t & 15 holds W[t-16] until this store, so the word has to be computed first. At
            // t = 16 slots 13, 8, 2 and 0 are read, then W[0] is replaced.
            w[t & 15] = word;
            const std::uint32_t f = t < 20                ? SHA1_CH(b, c, d)
                                    : t >= 40 && t < 60 ? SHA1_MAJ(b, c, d)
                                                        : SHA1_PARITY(b, c, d);
            // Needs the old a to e, so it comes before the shift below, which runs from e to a so
            // that each value is copied on before it is overwritten. The index t / 20 changes
            // every twenty rounds: 2 for t = 40 to 59.
            const std::uint32_t next = Sha1Rotl(a, 5) + f + e + word + SHA1_ROUND_CONSTANTS[t / 20];
            e = d;
            d = c;
            c = Sha1Rotl(b, 30);
            b = a;
            a = next;
        }
        // The sums wrap modulo 2^32 and are what the next block starts from.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

// Each path updates state in place over count whole 64-byte blocks and must give the same result,
// since the choice depends on the CPU alone.
void Sha1Compress(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) {
    if (CpuHas(CPU_SHA1_SHANI)) {
        Sha1CompressShaNi(state, blocks, count);
    } else if (CpuHas(CPU_SHA1_SSSE3)) {
        Sha1CompressSsse3(state, blocks, count);
    } else {
        Sha1CompressPortable(state, blocks, count);
    }
}

// Needed again before a context is reused, because Sha1Finish leaves it all zeros, which is not
// the initial state.
void Sha1Start(Sha1Context* context) {
    context->byteCount = 0;
    std::memcpy(context->state, SHA1_INITIAL_STATE, sizeof(context->state));
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

// The buffer's first byteCount % 64 bytes are the tail not yet hashed; a filled buffer is
// compressed at once, so a full one is never left behind. With 60 bytes held, adding 100 copies 4
// and compresses, hashes one block of the remaining 96 straight from the input, and buffers 32.
void Sha1Add(Sha1Context* context, const void* bytes, std::size_t length) {
    // Lets a null pointer come with length 0, as memcpy must not be given one.
    if (length == 0) return;
    const std::uint8_t* in = static_cast<const std::uint8_t*>(bytes);
    // Taken before byteCount grows, since it is the fill level left by earlier calls.
    std::uint32_t used = static_cast<std::uint32_t>(context->byteCount % SHA1_BLOCK_SIZE);
    context->byteCount += length;
    if (used > 0) {
        const std::size_t take = length < SHA1_BLOCK_SIZE - used ? length : SHA1_BLOCK_SIZE - used;
        std::memcpy(context->buffer + used, in, take);
        in += take;
        length -= take;
        used += static_cast<std::uint32_t>(take);
        if (used < SHA1_BLOCK_SIZE) return;
        Sha1Compress(context->state, context->buffer, 1);
    }
    if (length >= SHA1_BLOCK_SIZE) {
        const std::size_t whole = length / SHA1_BLOCK_SIZE;
        Sha1Compress(context->state, in, whole);
        in += whole * SHA1_BLOCK_SIZE;
        length -= whole * SHA1_BLOCK_SIZE;
    }
    if (length > 0) std::memcpy(context->buffer, in, length);
}

void Sha1Finish(Sha1Context* context, std::uint8_t digest[SHA1_DIGEST_SIZE]) {
    // The count covers the message only; the padding below goes straight into the buffer and
    // leaves byteCount alone.
    const std::uint64_t bitCount = context->byteCount * 8;
    std::uint32_t used = static_cast<std::uint32_t>(context->byteCount % SHA1_BLOCK_SIZE);
    context->buffer[used++] = SHA1_PAD_FIRST_BYTE;
    // The length field needs bytes 56 to 63. A tail of 55 bytes gives used = 56 and still fits;
    // one of 56 gives 57, so this block is zero-filled and the count goes into a second one.
    if (used > SHA1_BLOCK_SIZE - SHA1_LENGTH_FIELD_SIZE) {
        std::memset(context->buffer + used, 0, SHA1_BLOCK_SIZE - used);
        Sha1Compress(context->state, context->buffer, 1);
        used = 0;
    }
    std::memset(context->buffer + used, 0, SHA1_BLOCK_SIZE - SHA1_LENGTH_FIELD_SIZE - used);
    for (std::uint32_t i = 0; i < SHA1_LENGTH_FIELD_SIZE; ++i) {
        context->buffer[SHA1_BLOCK_SIZE - 1 - i] = static_cast<std::uint8_t>(bitCount >> (8 * i));
    }
    Sha1Compress(context->state, context->buffer, 1);
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<std::uint8_t>(context->state[i] >> 24);
        digest[4 * i + 1] = static_cast<std::uint8_t>(context->state[i] >> 16);
        digest[4 * i + 2] = static_cast<std::uint8_t>(context->state[i] >> 8);
        digest[4 * i + 3] = static_cast<std::uint8_t>(context->state[i]);
    }
    // The context is spent; nothing of the message stays behind in it.
    SecureWipe(context, sizeof(*context));
}

// AES encryption (FIPS-197) for 128, 192 and 256-bit keys. Only the forward
// direction exists: counter mode never decrypts a block.
//
// The cipher is table-driven. The state is held as four column words, each
// loaded little-endian, so row r of a column sits in bits 8r..8r+7. One plain
// round (FIPS-197 5.1) on column j is
//     a_i   = S[state(row i, column j + i)]      SubBytes after ShiftRows
//     out_r = sum_i M[r][i] * a_i                MixColumns, M row 0 = 2 3 1 1,
//                                                each row the one above rotated right
// and since the sum is an XOR of four independent terms, each term is looked
// up whole: ROUND[i][x] holds the column M[0..3][i] * S[x]. ROUND[0][x] is the
// word (2S, S, S, 3S) from row 0 up, and ROUND[i] is ROUND[0] rotated left by
// 8i bits because M[r][i] = M[r - i][0]. The last round has no MixColumns, so
// LAST[i][x] is S[x] alone in byte i. The tables are computed from the field
// arithmetic below, so no hand-copied constants can be wrong, and they are
// computed when the program starts (well under a millisecond) rather than
// stored in the executable.
//
// Where the CPU has AES-NI, counter mode runs on it instead
// (crypto/aes_ni.cpp), else on SSSE3 where it has that (crypto/aes_vperm.cpp),
// both over this same key schedule; these tables are the last fallback.
#include "archive/little_endian.h"
#include "crypto/cipher_primitives.h"

namespace {

constexpr std::uint32_t AES_KEY_BYTES_128 = 16;
constexpr std::uint32_t AES_KEY_BYTES_192 = 24;
constexpr std::uint32_t AES_KEY_BYTES_256 = 32;
constexpr std::uint32_t AES_BITS_PER_BYTE = 8;
constexpr std::uint32_t AES_COLUMNS = 4;                // Nb, FIPS-197 section 3.4
constexpr std::uint32_t AES_ROUNDS_OVER_KEY_WORDS = 6;  // Nr = Nk + 6, FIPS-197 figure 4
constexpr std::uint8_t AES_REDUCTION = 0x1B;            // x^8 = x^4 + x^3 + x + 1, FIPS-197 4.2
constexpr std::uint8_t AES_AFFINE_CONSTANT = 0x63;      // FIPS-197 equation 5.1

static_assert(AES_MAX_ROUND_KEY_WORDS ==
                  AES_COLUMNS * (AES_KEY_BYTES_256 / 4 + AES_ROUNDS_OVER_KEY_WORDS + 1),
              "the schedule holds the round keys of a 256-bit key");

constexpr std::uint8_t TimesX(std::uint8_t b) {  // FIPS-197 4.2.1, xtime()
    return static_cast<std::uint8_t>((b << 1) ^ ((b & 0x80) ? AES_REDUCTION : 0));
}

constexpr std::uint8_t FieldMultiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        a = TimesX(a);
        b >>= 1;
    }
    return product;
}

// The multiplicative inverse is b^254 (the group has 255 elements); 0 maps to 0.
// Square-and-multiply keeps the compile-time evaluation within every
// compiler's constexpr step limit.
constexpr std::uint8_t FieldInverse(std::uint8_t b) {
    std::uint8_t result = 1;
    std::uint8_t power = b;
    for (unsigned exponent = 254; exponent != 0; exponent >>= 1) {
        if (exponent & 1) result = FieldMultiply(result, power);
        power = FieldMultiply(power, power);
    }
    return b == 0 ? 0 : result;
}

constexpr std::uint8_t RotateByte(std::uint8_t b, int n) {
    return static_cast<std::uint8_t>((b << n) | (b >> (8 - n)));
}

// FIPS-197 5.1.1: inverse, then the affine transformation.
constexpr std::uint8_t SubstituteByte(std::uint8_t x) {
    const std::uint8_t b = FieldInverse(x);
    return static_cast<std::uint8_t>(b ^ RotateByte(b, 1) ^ RotateByte(b, 2) ^ RotateByte(b, 3) ^
                                     RotateByte(b, 4) ^ AES_AFFINE_CONSTANT);
}

constexpr std::uint32_t RotateLeft(std::uint32_t w, int n) {
    return n == 0 ? w : (w << n) | (w >> (32 - n));
}

struct AesTables {
    std::uint32_t round[4][256];  // SubBytes + ShiftRows + MixColumns, one term each
    std::uint32_t last[4][256];   // S-box value in byte i
};

alignas(64) AesTables AES_TABLES;

void BuildAesTables(AesTables& tables) {
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = SubstituteByte(static_cast<std::uint8_t>(x));
        const std::uint32_t column = static_cast<std::uint32_t>(FieldMultiply(s, 2)) |
                                     static_cast<std::uint32_t>(s) << 8 |
                                     static_cast<std::uint32_t>(s) << 16 |
                                     static_cast<std::uint32_t>(FieldMultiply(s, 3)) << 24;
        for (int i = 0; i < 4; ++i) {
            tables.round[i][x] = RotateLeft(column, 8 * i);
            tables.last[i][x] = static_cast<std::uint32_t>(s) << (8 * i);
        }
    }
}

// Built before main, so that every caller sees them ready.
struct AesTableBuilder {
    AesTableBuilder() { BuildAesTables(AES_TABLES); }
} aesTableBuilder;

// Spot checks against FIPS-197 figure 7 (S-box) and the well-known first round-table word.
static_assert(SubstituteByte(0x00) == 0x63 && SubstituteByte(0x53) == 0xED &&
                  SubstituteByte(0xFF) == 0x16,
              "S-box agrees with FIPS-197 figure 7");
static_assert(FieldMultiply(SubstituteByte(0x00), 2) == 0xC6 &&
                  FieldMultiply(SubstituteByte(0x00), 3) == 0xA5,
              "round table word for 0x00 is A56363C6");

std::uint32_t SubWord(std::uint32_t w) {
    return AES_TABLES.last[0][w & 0xFF] ^ AES_TABLES.last[1][(w >> 8) & 0xFF] ^
           AES_TABLES.last[2][(w >> 16) & 0xFF] ^ AES_TABLES.last[3][w >> 24];
}

// One column of a round: ShiftRows takes row i from column j + i, so
// column j reads byte 0 of s_j, byte 1 of s_(j+1), byte 2 of s_(j+2), byte 3 of s_(j+3).
#define AES_COLUMN(table, a, b, c, d, key)                                               \
    ((table)[0][(a) & 0xFF] ^ (table)[1][((b) >> 8) & 0xFF] ^ (table)[2][((c) >> 16) & 0xFF] ^ \
     (table)[3][(d) >> 24] ^ (key))

}  // namespace

bool AesExpandKey(const std::uint8_t* key, std::uint32_t keyLength, AesKeySchedule* schedule) {
    // A key length of 128, 192 or 256 is taken as a bit count for the same keys.
    if (keyLength == AES_KEY_BYTES_128 * AES_BITS_PER_BYTE ||
        keyLength == AES_KEY_BYTES_192 * AES_BITS_PER_BYTE ||
        keyLength == AES_KEY_BYTES_256 * AES_BITS_PER_BYTE) {
        keyLength /= AES_BITS_PER_BYTE;
    }
    if (keyLength != AES_KEY_BYTES_128 && keyLength != AES_KEY_BYTES_192 &&
        keyLength != AES_KEY_BYTES_256) {
        schedule->ready = 0;
        return false;
    }
    // FIPS-197 5.2, with little-endian words: RotWord is a right rotation by
    // 8 bits and Rcon lands in the low byte.
    const std::uint32_t keyWords = keyLength / 4;
    const std::uint32_t rounds = keyWords + AES_ROUNDS_OVER_KEY_WORDS;
    const std::uint32_t totalWords = AES_COLUMNS * (rounds + 1);
    std::uint32_t* w = schedule->roundKeys;
    for (std::uint32_t i = 0; i < keyWords; ++i) w[i] = ReadLE32(key + 4 * i);
    std::uint8_t rcon = 1;
    for (std::uint32_t i = keyWords; i < totalWords; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % keyWords == 0) {
            temp = SubWord((temp >> 8) | (temp << 24)) ^ rcon;
            rcon = TimesX(rcon);
        } else if (keyWords > 6 && i % keyWords == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - keyWords] ^ temp;
    }
    for (std::uint32_t i = totalWords; i < AES_MAX_ROUND_KEY_WORDS; ++i) w[i] = 0;
    schedule->rounds = rounds;
    schedule->ready = 1;
    return true;
}

bool AesEncryptBlock(const std::uint8_t input[AES_BLOCK_SIZE], std::uint8_t output[AES_BLOCK_SIZE],
                     const AesKeySchedule* schedule) {
    if (!schedule->ready) return false;
    const std::uint32_t* rk = schedule->roundKeys;
    std::uint32_t s0 = ReadLE32(input) ^ rk[0];
    std::uint32_t s1 = ReadLE32(input + 4) ^ rk[1];
    std::uint32_t s2 = ReadLE32(input + 8) ^ rk[2];
    std::uint32_t s3 = ReadLE32(input + 12) ^ rk[3];
    const std::uint32_t(*round)[256] = AES_TABLES.round;
    for (std::uint32_t r = 1; r < schedule->rounds; ++r) {
        rk += AES_COLUMNS;
        const std::uint32_t t0 = AES_COLUMN(round, s0, s1, s2, s3, rk[0]);
        const std::uint32_t t1 = AES_COLUMN(round, s1, s2, s3, s0, rk[1]);
        const std::uint32_t t2 = AES_COLUMN(round, s2, s3, s0, s1, rk[2]);
        const std::uint32_t t3 = AES_COLUMN(round, s3, s0, s1, s2, rk[3]);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += AES_COLUMNS;
    const std::uint32_t(*last)[256] = AES_TABLES.last;
    WriteLE32(output, AES_COLUMN(last, s0, s1, s2, s3, rk[0]));
    WriteLE32(output + 4, AES_COLUMN(last, s1, s2, s3, s0, rk[1]));
    WriteLE32(output + 8, AES_COLUMN(last, s2, s3, s0, s1, rk[2]));
    WriteLE32(output + 12, AES_COLUMN(last, s3, s0, s1, s2, rk[3]));
    return true;
}

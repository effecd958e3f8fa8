// SHA-1's round functions, and the 80 rounds (FIPS 180-4 6.1.2 step 3)
// written out for the SSSE3 path: the includer defines SHA1_WK(t) as
// W[t] + K[t] and SHA1_BESIDE_ROUND(t) as the schedule work to interleave
// with round t, and has the working variables a, b, c, d, e in scope.
//
// Instead of moving the five working variables each round (e = d, d = c,
// c = ROTL30(b), b = a, a = T), the rounds rotate which variable plays which
// part, so round t + 1 is round t with the names shifted by one and every
// fifth round the names are back. Ch, Parity and Maj are the functions of
// FIPS 180-4 4.1.1; Ch and Maj are written in equivalent forms with fewer
// operations. The new value's term from the round before, ROTL5(a), is
// added last, so that a round waits on the one before for only a rotate
// and an add.
#pragma once
#include <cstdint>

inline std::uint32_t Sha1Rotl(std::uint32_t w, int n) { return (w << n) | (w >> (32 - n)); }

#define SHA1_CH(b, c, d) ((((c) ^ (d)) & (b)) ^ (d))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) ((((b) | (c)) & (d)) | ((b) & (c)))
#define SHA1_ROUND(f, a, b, c, d, e, t)                     \
    do {                                                    \
        SHA1_BESIDE_ROUND(t);                               \
        e += SHA1_WK(t) + f(b, c, d);                       \
        e += Sha1Rotl(a, 5);                                \
        b = Sha1Rotl(b, 30);                                \
    } while (0)
#define SHA1_FIVE_ROUNDS(f, t)                 \
    SHA1_ROUND(f, a, b, c, d, e, (t));         \
    SHA1_ROUND(f, e, a, b, c, d, (t) + 1);     \
    SHA1_ROUND(f, d, e, a, b, c, (t) + 2);     \
    SHA1_ROUND(f, c, d, e, a, b, (t) + 3);     \
    SHA1_ROUND(f, b, c, d, e, a, (t) + 4)
#define SHA1_ALL_ROUNDS()                  \
    SHA1_FIVE_ROUNDS(SHA1_CH, 0);          \
    SHA1_FIVE_ROUNDS(SHA1_CH, 5);          \
    SHA1_FIVE_ROUNDS(SHA1_CH, 10);         \
    SHA1_FIVE_ROUNDS(SHA1_CH, 15);         \
    SHA1_FIVE_ROUNDS(SHA1_PARITY, 20);     \
    SHA1_FIVE_ROUNDS(SHA1_PARITY, 25);     \
    SHA1_FIVE_ROUNDS(SHA1_PARITY, 30);     \
    SHA1_FIVE_ROUNDS(SHA1_PARITY, 35);     \
    SHA1_FIVE_ROUNDS(SHA1_MAJ, 40);        \
    SHA1_FIVE_ROUNDS(SHA1_MAJ, 45);        \
    SHA1_FIVE_ROUNDS(SHA1_MAJ, 50);        \
    SHA1_FIVE_ROUNDS(SHA1_MAJ, 55);        \
    SHA1_FIVE_ROUNDS(SHA1_PARITY, 60);     \
    SHA1_FIVE_ROUNDS(SHA1_PARITY, 65);     \
    SHA1_FIVE_ROUNDS(SHA1_PARITY, 70);     \
    SHA1_FIVE_ROUNDS(SHA1_PARITY, 75)

// PBKDF2 with HMAC-SHA1 as pseudo-random function (RFC 2898 section 5.2).
// HMAC contexts are plain records, so the password is keyed once into P and
// the salt hashed once into PS; every iteration starts from a copy instead of
// processing the key (and its inner pad) and the salt again.
#include <cstring>

#include "crypto/cipher_primitives.h"
#include "crypto/secure_wipe.h"

namespace {
constexpr std::uint32_t PBKDF2_BLOCK_INDEX_SIZE = 4;  // INT(i), big-endian
}

void Pbkdf2Sha1(const void* password, std::size_t passwordLength, const void* salt,
                std::size_t saltLength, std::uint32_t iterations, std::uint8_t* output,
                std::size_t outputLength) {
    HmacSha1Context keyed;  // P
    HmacStart(&keyed);
    HmacAddKey(&keyed, password, passwordLength);
    // Ending the key phase here hashes the inner pad once, not in every iteration.
    HmacAddData(&keyed, nullptr, 0);
    HmacSha1Context salted = keyed;  // PS
    HmacAddData(&salted, salt, saltLength);

    HmacSha1Context work;
    std::uint8_t message[SHA1_DIGEST_SIZE];
    std::uint8_t accumulator[SHA1_DIGEST_SIZE];
    std::size_t done = 0;
    for (std::uint32_t block = 1; done < outputLength; ++block) {
        work = salted;
        message[0] = static_cast<std::uint8_t>(block >> 24);
        message[1] = static_cast<std::uint8_t>(block >> 16);
        message[2] = static_cast<std::uint8_t>(block >> 8);
        message[3] = static_cast<std::uint8_t>(block);
        std::size_t messageLength = PBKDF2_BLOCK_INDEX_SIZE;
        std::memset(accumulator, 0, sizeof(accumulator));
        for (std::uint32_t round = 0; round < iterations; ++round) {
            HmacAddData(&work, message, messageLength);
            HmacFinish(&work, message, SHA1_DIGEST_SIZE);
            messageLength = SHA1_DIGEST_SIZE;
            for (std::uint32_t i = 0; i < SHA1_DIGEST_SIZE; ++i) accumulator[i] ^= message[i];
            work = keyed;
        }
        const std::size_t take =
            outputLength - done < SHA1_DIGEST_SIZE ? outputLength - done : SHA1_DIGEST_SIZE;
        std::memcpy(output + done, accumulator, take);
        done += take;
    }
    SecureWipe(&keyed, sizeof(keyed));
    SecureWipe(&salted, sizeof(salted));
    SecureWipe(&work, sizeof(work));
    SecureWipe(message, sizeof(message));
    SecureWipe(accumulator, sizeof(accumulator));
}

/*
 * Stores a zero in each of length bytes; length 0 writes nothing.
 */
#include "crypto/secure_wipe.h"

#include <cstdint>

void SecureWipe(void* bytes, std::size_t length) {
    volatile std::uint8_t* cursor = static_cast<volatile std::uint8_t*>(bytes);
    while (length > 0) {
        *cursor++ = 0;
        --length;
    }
}

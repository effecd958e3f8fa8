/*
 * Fills the buffer from BCryptGenRandom in pieces of at most 0x10000000 bytes, because its length
 * is a ULONG, narrower than a 64-bit size_t.
 */
#include "tools/pack/random_source.h"

#include <windows.h>
#include <bcrypt.h>

bool FillRandom(void* bytes, std::size_t count) {
    unsigned char* at = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        ULONG piece = count > 0x10000000u ? 0x10000000u : static_cast<ULONG>(count);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, at, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
        at += piece;
        count -= piece;
    }
    return true;
}

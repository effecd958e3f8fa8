/*
 * Fills the buffer from getrandom, which may give fewer bytes than asked, so the loop continues
 * behind those received.
 */
#include "tools/pack/random_source.h"

#include <sys/random.h>

#include <cerrno>

bool FillRandom(void* bytes, std::size_t count) {
    unsigned char* at = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        ssize_t got = getrandom(at, count, 0);
        // An interrupting signal is no failure.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

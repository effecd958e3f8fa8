// Random bytes from the operating system's cryptographic source, for the
// AES salts and the traditional encryption header.
#pragma once
#include <cstddef>

// Fills bytes; false when the system gives none (then nothing may be encrypted).
bool FillRandom(void* bytes, std::size_t count);

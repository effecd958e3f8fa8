// Zero-filling of secrets (keys, key schedules, MAC states, passwords) that
// the compiler may not drop as a dead store: the bytes are written through a
// volatile pointer, so every store is observable behaviour.
#pragma once
#include <cstddef>

void SecureWipe(void* bytes, std::size_t length);

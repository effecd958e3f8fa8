// The paths zelto-unpack is given, made into the engine's.
#pragma once
#include <cstddef>

// An absolute engine path (UTF-8, backslashes) for a host path relative to
// the current folder or absolute, so that the engine compares like with
// like and its folder creation starts from a root. False when it does not
// fit capacity.
bool EnginePathOf(const char* hostPath, char* out, std::size_t capacity);

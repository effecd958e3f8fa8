// The root the path tests put their paths below: the system drive on win32,
// the root of the engine's paths on posix, where they map onto the host's.
#pragma once
#include <string>

#ifdef _WIN32
inline const std::string TEST_PATH_ROOT = "C:\\";
#else
inline const std::string TEST_PATH_ROOT = "\\";
#endif

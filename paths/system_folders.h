// The platform's folder and registry calls behind the placeholders and the
// temporary file (system_folders_win32.cpp / system_folders_posix.cpp).
// Every path comes back in the engine's form, with backslashes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "paths/placeholders.h"

// The temporary folder, ending with a backslash. Gives its length, 0 on failure.
std::uint32_t GetTempFolder(char* out, std::size_t capacity);
// The Windows and the system folder. Give the length, 0 on failure.
std::uint32_t GetWindowsFolder(char* out, std::size_t capacity);
std::uint32_t GetSystemFolder(char* out, std::size_t capacity);
// The path of a special folder as the shell knows it; false when it does not.
bool GetShellFolderPath(void* ownerWindow, int id, char* out, std::size_t capacity);
// Whether the whole buffer can be written.
bool IsBufferWritable(void* buffer, std::size_t capacity);
// The executable's own full path. Gives its length, 0 on failure; a length of
// capacity - 1 or more means the path may have been cut.
std::uint32_t GetOwnExecutablePath(char* out, std::size_t capacity);

// The registry, for the fallbacks; a posix system has none and every open fails.
using RegistryKey = std::uintptr_t;
bool RegistryOpenKey(RegistryRoot root, const char* key, RegistryKey* opened);
// The value's size in bytes, false when it cannot be asked.
bool RegistryValueSize(RegistryKey key, const char* valueName, std::uint32_t* size);
// The value into out, at most capacity bytes; false when it cannot be read.
bool RegistryReadValue(RegistryKey key, const char* valueName, char* out, std::uint32_t capacity);
void RegistryCloseKey(RegistryKey key);

// Folder paths from the kernel and the shell, values from the registry,
// through the wide API; every text comes back in UTF-8.
#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "paths/system_folders.h"
#include "paths/wide_text.h"

namespace {

// The kernel's answer of units (0 on failure, the size needed when the
// buffer was short) as a UTF-8 length in the same sense.
std::uint32_t Utf8Answer(const wchar_t* wide, DWORD units, char* out, std::size_t capacity) {
    // Emptied before any test, so a failure leaves an empty text rather than whatever the caller's
    // buffer held.
    if (capacity > 0) out[0] = '\0';
    if (units == 0) return 0;
    // A count this large is the size needed, with no usable text in wide, so the test comes before
    // FromWide reads it. Both kinds of cut give an empty text and capacity as the length: with 260
    // bytes the answer is 260, which a caller testing for length < capacity refuses.
    if (units >= WIDE_PATH_CAPACITY || !FromWide(wide, out, capacity)) {
        if (capacity > 0) out[0] = '\0';
        return static_cast<std::uint32_t>(capacity);
    }
    // Measured anew because units are not bytes: u-umlaut is one UTF-16 unit but two UTF-8 bytes.
    return static_cast<std::uint32_t>(std::strlen(out));
}

// Every root but REGISTRY_LOCAL_MACHINE means the current user's.
HKEY RootKey(RegistryRoot root) {
    return root == REGISTRY_LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

std::uint32_t GetTempFolder(char* out, std::size_t capacity) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    // The kernel call is an argument, so wide is filled before Utf8Answer starts to read it.
    return Utf8Answer(wide, GetTempPathW(WIDE_PATH_CAPACITY, wide), out, capacity);
}

std::uint32_t GetWindowsFolder(char* out, std::size_t capacity) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    return Utf8Answer(wide, GetWindowsDirectoryW(wide, WIDE_PATH_CAPACITY), out, capacity);
}

std::uint32_t GetSystemFolder(char* out, std::size_t capacity) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    return Utf8Answer(wide, GetSystemDirectoryW(wide, WIDE_PATH_CAPACITY), out, capacity);
}

bool GetShellFolderPath(void* ownerWindow, int id, char* out, std::size_t capacity) {
    IMalloc* allocator = nullptr;
    // The shell allocates the item list below and its allocator must free it, so without one the
    // list is not even asked for.
    if (SHGetMalloc(&allocator) != S_OK || !allocator) return false;
    bool found = false;
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(static_cast<HWND>(ownerWindow), id, &items) == S_OK && items) {
        wchar_t path[MAX_PATH];
        // A folder that exists only in the shell has an item list but no path and stays not found.
        // So does a path that does not fit out whole, since FromWide then gives false.
        if (SHGetPathFromIDListW(items, path) && path[0]) found = FromWide(path, out, capacity);
        allocator->Free(items);
    }
    // Reached whether or not the folder was found, so the reference from SHGetMalloc is given back
    // either way.
    allocator->Release();
    return found;
}

bool IsBufferWritable(void* buffer, std::size_t capacity) {
    return !IsBadWritePtr(buffer, capacity);
}

std::uint32_t GetOwnExecutablePath(char* out, std::size_t capacity) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    // Unlike the folder calls, this one answers a short buffer with the buffer's size, not the
    // size needed. Raising a full count to WIDE_PATH_CAPACITY below sends it into Utf8Answer's
    // branch for cut paths.
    DWORD units = GetModuleFileNameW(nullptr, wide, WIDE_PATH_CAPACITY);
    // A full buffer means the path was cut.
    if (units >= WIDE_PATH_CAPACITY - 1) units = WIDE_PATH_CAPACITY;
    return Utf8Answer(wide, units, out, capacity);
}

bool RegistryOpenKey(RegistryRoot root, const char* key, RegistryKey* opened) {
    wchar_t wideKey[WIDE_PATH_CAPACITY];
    // A cut key could name a different existing key, so it is refused before the registry sees it.
    if (!ToWide(key, wideKey, WIDE_PATH_CAPACITY)) return false;
    HKEY handle = nullptr;
    // The right to query values is all that the size and read calls need. The handle stays local
    // until the open succeeds, so a failure leaves *opened unchanged.
    if (RegOpenKeyExW(RootKey(root), wideKey, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
    *opened = reinterpret_cast<RegistryKey>(handle);
    return true;
}

bool RegistryValueSize(RegistryKey key, const char* valueName, std::uint32_t* size) {
    wchar_t wideName[WIDE_PATH_CAPACITY];
    if (!ToWide(valueName, wideName, WIDE_PATH_CAPACITY)) return false;
    DWORD bytes = 0;
    // With no data buffer the call reports only the size. It counts the stored UTF-16 bytes: 'abc'
    // with its terminator gives 8.
    if (RegQueryValueExW(reinterpret_cast<HKEY>(key), wideName, nullptr, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return false;
    *size = bytes;
    return true;
}

bool RegistryReadValue(RegistryKey key, const char* valueName, char* out, std::uint32_t capacity) {
    wchar_t wideName[WIDE_PATH_CAPACITY];
    if (!ToWide(valueName, wideName, WIDE_PATH_CAPACITY)) return false;
    // One unit short of the buffer, so the value always ends.
    wchar_t value[WIDE_PATH_CAPACITY] = {};
    // In: the room offered; out: the bytes stored. A longer value makes the call fail, so it is
    // reported as unreadable rather than cut.
    DWORD bytes = sizeof value - sizeof value[0];
    if (RegQueryValueExW(reinterpret_cast<HKEY>(key), wideName, nullptr, nullptr,
                         reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS)
        return false;
    FromWide(value, out, capacity);
    return true;
}

// Takes a key from a successful RegistryOpenKey, once; the key must not be used afterwards.
void RegistryCloseKey(RegistryKey key) { RegCloseKey(reinterpret_cast<HKEY>(key)); }

// Folder paths from the kernel and the shell, values from the registry.
#include <windows.h>
#include <shlobj.h>

#include "paths/system_folders.h"

std::uint32_t GetTempFolder(char* out, std::size_t capacity) {
    return GetTempPathA(static_cast<DWORD>(capacity), out);
}

std::uint32_t GetWindowsFolder(char* out, std::size_t capacity) {
    return GetWindowsDirectoryA(out, static_cast<UINT>(capacity));
}

std::uint32_t GetSystemFolder(char* out, std::size_t capacity) {
    return GetSystemDirectoryA(out, static_cast<UINT>(capacity));
}

bool GetShellFolderPath(void* ownerWindow, int id, char* out, std::size_t capacity) {
    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) != S_OK || !allocator) return false;
    bool found = false;
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(static_cast<HWND>(ownerWindow), id, &items) == S_OK && items) {
        char path[MAX_PATH];
        if (SHGetPathFromIDListA(items, path) && path[0]) {
            lstrcpynA(out, path, static_cast<int>(capacity));
            found = true;
        }
        allocator->Free(items);
    }
    allocator->Release();
    return found;
}

bool IsBufferWritable(void* buffer, std::size_t capacity) {
    return !IsBadWritePtr(buffer, capacity);
}

std::uint32_t GetOwnExecutablePath(char* out, std::size_t capacity) {
    return GetModuleFileNameA(nullptr, out, static_cast<DWORD>(capacity));
}

namespace {
HKEY RootKey(RegistryRoot root) {
    return root == REGISTRY_LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}
}  // namespace

bool RegistryOpenKey(RegistryRoot root, const char* key, RegistryKey* opened) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(RootKey(root), key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
    *opened = reinterpret_cast<RegistryKey>(handle);
    return true;
}

bool RegistryValueSize(RegistryKey key, const char* valueName, std::uint32_t* size) {
    DWORD bytes = 0;
    if (RegQueryValueExA(reinterpret_cast<HKEY>(key), valueName, nullptr, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return false;
    *size = bytes;
    return true;
}

bool RegistryReadValue(RegistryKey key, const char* valueName, char* out, std::uint32_t capacity) {
    DWORD bytes = capacity;
    return RegQueryValueExA(reinterpret_cast<HKEY>(key), valueName, nullptr, nullptr,
                            reinterpret_cast<BYTE*>(out), &bytes) == ERROR_SUCCESS;
}

void RegistryCloseKey(RegistryKey key) { RegCloseKey(reinterpret_cast<HKEY>(key)); }

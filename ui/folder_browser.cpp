// The folder browser of the main dialog's browse button, and the long-path
// conversion of the destination it shows.
#include "ui/folder_browser.h"

#include <shlobj.h>

#include "paths/bounded_text.h"

namespace {

// Selects the starting folder as soon as the browser is ready.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM startFolder) {
    if (message == BFFM_INITIALIZED) SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, startFolder);
    return 0;
}

using GetLongPathNameFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);

}  // namespace

bool BrowseForFolder(HWND owner, char* path, const char* title) {
    // The newer dialog style needs COM on this thread; a second call only
    // counts up, which is harmless for a process that ends soon after.
    OleInitialize(nullptr);
    BROWSEINFOA browse = {};
    browse.hwndOwner = owner;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = BrowseCallback;
    browse.lParam = reinterpret_cast<LPARAM>(path);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    if (chosen == nullptr) return false;
    char folder[MAX_PATH] = "";
    bool ok = SHGetPathFromIDListA(chosen, folder) != FALSE;
    if (ok) CopyText(path, PATH_CAPACITY, folder);
    IMalloc* shellAllocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&shellAllocator))) {
        shellAllocator->Free(chosen);
        shellAllocator->Release();
    }
    return ok;
}

void ToLongPath(char* path, std::size_t capacity) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return;
    auto convert = reinterpret_cast<GetLongPathNameFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetLongPathNameA")));
    if (convert == nullptr) return;
    char longPath[PATH_CAPACITY];
    DWORD length = convert(path, longPath, sizeof longPath);
    if (length > 0 && length < sizeof longPath) CopyText(path, capacity, longPath);
}

// The folder browser of the main dialog's browse button, and the long-path
// conversion of the destination it shows, through the wide shell calls.
#include "ui/folder_browser.h"

#include <shlobj.h>

#include "paths/bounded_text.h"
#include "paths/wide_text.h"

namespace {

// Selects the starting folder as soon as the browser is ready. Asked twice:
// wine's browser, the first time in a process, stops partway down the path
// (seen at its third folder); the second request, with the folders on the
// way now listed, gets there. Elsewhere it selects the same folder again.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM startFolder) {
    if (message == BFFM_INITIALIZED) {
        for (int attempt = 0; attempt < 2; ++attempt) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, startFolder);
    }
    return 0;
}

using GetLongPathNameFn = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

}  // namespace

bool BrowseForFolder(HWND owner, char* path, const char* title) {
    // The newer dialog style needs COM on this thread; a second call only
    // counts up, which is harmless for a process that ends soon after.
    OleInitialize(nullptr);
    wchar_t start[WIDE_PATH_CAPACITY];
    wchar_t* wideTitle = NewWideText(title);
    ToWide(path, start, WIDE_PATH_CAPACITY);
    BROWSEINFOW browse = {};
    browse.hwndOwner = owner;
    browse.lpszTitle = wideTitle;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = BrowseCallback;
    browse.lParam = reinterpret_cast<LPARAM>(start);
    LPITEMIDLIST chosen = SHBrowseForFolderW(&browse);
    std::free(wideTitle);
    if (chosen == nullptr) return false;
    wchar_t folder[MAX_PATH] = L"";
    bool ok = SHGetPathFromIDListW(chosen, folder) != FALSE && FromWide(folder, path, PATH_CAPACITY);
    IMalloc* shellAllocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&shellAllocator))) {
        shellAllocator->Free(chosen);
        shellAllocator->Release();
    }
    return ok;
}

void ToLongPath(char* path, std::size_t capacity) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    auto convert = reinterpret_cast<GetLongPathNameFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetLongPathNameW")));
    if (convert == nullptr) return;
    wchar_t widePath[WIDE_PATH_CAPACITY];
    wchar_t longPath[WIDE_PATH_CAPACITY];
    if (!ToWide(path, widePath, WIDE_PATH_CAPACITY)) return;
    DWORD length = convert(widePath, longPath, WIDE_PATH_CAPACITY);
    char converted[PATH_CAPACITY];
    if (length > 0 && length < WIDE_PATH_CAPACITY && FromWide(longPath, converted, sizeof converted))
        CopyText(path, capacity, converted);
}

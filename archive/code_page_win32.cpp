// Code pages on win32: the machine's OEM and ANSI pages, through UTF-16.
#include <windows.h>

#include <cstdlib>

#include "archive/code_page.h"
#include "paths/bounded_text.h"
#include "paths/wide_text.h"

namespace {

// A page's text through UTF-16 to UTF-8.
void ConvertPageToUtf8(UINT page, const char* in, std::size_t length, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    out[0] = '\0';
    std::size_t n = BoundedLength(in, length);
    if (n == 0) return;
    // A byte never gives more than one UTF-16 unit. Names fit on the
    // stack; a long archive comment takes the heap.
    wchar_t small[PATH_CAPACITY];
    wchar_t* wide = n < PATH_CAPACITY ? small : static_cast<wchar_t*>(std::malloc((n + 1) * sizeof(wchar_t)));
    if (wide == nullptr) return;
    int units = MultiByteToWideChar(page, 0, in, static_cast<int>(n), wide, static_cast<int>(n));
    if (units > 0) {
        wide[units] = L'\0';
        FromWide(wide, out, capacity);
    }
    if (wide != small) std::free(wide);
}

}  // namespace

void ConvertOemToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity) {
    ConvertPageToUtf8(CP_OEMCP, in, length, out, capacity);
}

void ConvertAnsiToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity) {
    ConvertPageToUtf8(CP_ACP, in, length, out, capacity);
}

bool ConvertUtf8ToAnsi(const char* in, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    bool beyondAscii = false;
    for (const char* p = in; *p != '\0'; ++p) beyondAscii |= static_cast<unsigned char>(*p) >= 0x80;
    wchar_t wide[PATH_CAPACITY];
    if (!beyondAscii ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in, -1, wide, PATH_CAPACITY) <= 0)
        return false;
    // A character the page lacks would become '?' or a look-alike: no
    // such password was ever typed on that machine.
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, out, static_cast<int>(capacity),
                                      nullptr, &defaulted);
    SecureZeroMemory(wide, sizeof wide);
    if (n <= 0 || defaulted) {
        SecureZeroMemory(out, capacity);
        return false;
    }
    return true;
}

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

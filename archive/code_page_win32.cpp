// Code pages on win32: the machine's OEM and ANSI pages.
#include <windows.h>

#include "archive/code_page.h"
#include "paths/bounded_text.h"

void ConvertOemToAnsi(const char* in, std::size_t length, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    std::size_t n = strnlen(in, length);
    if (n > capacity - 1) n = capacity - 1;
    OemToCharBuffA(in, out, static_cast<DWORD>(n));
    out[n] = '\0';
}

void ConvertUtf8ToAnsi(const char* in, std::size_t length, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    // A name is at most PATH_CAPACITY - 1 bytes; UTF-8 never needs more
    // UTF-16 units than bytes.
    WCHAR wide[PATH_CAPACITY];
    std::size_t n = strnlen(in, length);
    if (n > PATH_CAPACITY - 1) n = PATH_CAPACITY - 1;
    int units = n == 0 ? 0
                       : MultiByteToWideChar(CP_UTF8, 0, in, static_cast<int>(n), wide,
                                             static_cast<int>(PATH_CAPACITY - 1));
    int written = 0;
    if (units > 0) {
        // No best-fit mapping: a character the page lacks becomes '_' and
        // never a look-alike such as '/' from U+FF0F.
        BOOL usedDefault = FALSE;
        written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, out,
                                      static_cast<int>(capacity - 1), "_", &usedDefault);
    }
    if (written < 0) written = 0;
    out[written] = '\0';
}

// Test helper, built at test time with the stub's own C functions
// (ui/c_library_win32.cpp) and kernel32 alone, as the stub is: checks each
// function on its edge cases against the answers the C standard gives and
// prints one line for each case that differs. Exit code: the number of
// those cases. Built without the compiler's knowledge of these functions,
// so that every call below reaches the functions under test.
#include <windows.h>

#include <cstddef>
#include <cstdint>

extern "C" {
void* malloc(std::size_t);
void* calloc(std::size_t, std::size_t);
void free(void*);
void* memcpy(void*, const void*, std::size_t);
void* memmove(void*, const void*, std::size_t);
void* memset(void*, int, std::size_t);
int memcmp(const void*, const void*, std::size_t);
void* memchr(const void*, int, std::size_t);
std::size_t strlen(const char*);
int strcmp(const char*, const char*);
int strncmp(const char*, const char*, std::size_t);
char* strchr(const char*, int);
char* strrchr(const char*, int);
char* strstr(const char*, const char*);
std::size_t wcslen(const wchar_t*);
wchar_t* wcscpy(wchar_t*, const wchar_t*);
wchar_t* wcscat(wchar_t*, const wchar_t*);
int wcsncmp(const wchar_t*, const wchar_t*, std::size_t);
}

namespace {

UINT failures = 0;

void Check(bool ok, const char* what) {
    if (ok) return;
    ++failures;
    DWORD written;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    WriteFile(out, what, static_cast<DWORD>(strlen(what)), &written, nullptr);
    WriteFile(out, "\r\n", 2, &written, nullptr);
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// A buffer of 0, 1, 2, ... to copy from and compare with.
void Fill(unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
}

void CheckCopies() {
    unsigned char source[100];
    unsigned char target[100];
    Fill(source, sizeof source);
    // Every length from 0 to 19 at every offset from 0 to 4, so that both the
    // word part and the byte tail are met, and nothing past the end is touched.
    for (std::size_t offset = 0; offset < 5; ++offset)
        for (std::size_t n = 0; n < 20; ++n) {
            for (auto& b : target) b = 0xEE;
            Check(memcpy(target + offset, source + offset, n) == target + offset, "memcpy gives its target");
            bool same = true;
            for (std::size_t i = 0; i < sizeof target; ++i) {
                bool inside = i >= offset && i < offset + n;
                same = same && target[i] == (inside ? source[i] : 0xEE);
            }
            Check(same, "memcpy copies exactly n bytes");
        }
    // Overlap both ways: the result is as if through a separate buffer.
    const int shifts[] = {-3, 3, -17, 17};
    for (int shift : shifts) {
        unsigned char buffer[100];
        Fill(buffer, sizeof buffer);
        unsigned char expected[100];
        Fill(expected, sizeof expected);
        std::size_t from = 40;
        std::size_t to = static_cast<std::size_t>(40 + shift);
        for (std::size_t i = 0; i < 30; ++i) expected[to + i] = buffer[from + i];
        Check(memmove(buffer + to, buffer + from, 30) == buffer + to, "memmove gives its target");
        Check(memcmp(buffer, expected, sizeof buffer) == 0, "memmove with overlap");
    }
    unsigned char filled[10];
    for (auto& b : filled) b = 1;
    Check(memset(filled + 2, 0x1AB, 5) == filled + 2, "memset gives its target");
    Check(filled[1] == 1 && filled[2] == 0xAB && filled[6] == 0xAB && filled[7] == 1, "memset fills n bytes of the low byte");
    // The direction flag is clear again after a backward move.
    unsigned char after[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memmove(after + 1, after, 6);
    memcpy(target, after, 8);
    Check(target[0] == 1 && target[1] == 1 && target[7] == 8, "copies after a backward move run forward");
}

void CheckCompares() {
    Check(memcmp("abc", "abd", 3) < 0 && memcmp("abd", "abc", 3) > 0 && memcmp("abc", "abd", 2) == 0,
          "memcmp");
    Check(memcmp("\x80", "\x01", 1) > 0, "memcmp compares unsigned bytes");
    const char text[] = "a\0b\x80";
    Check(memchr(text, 'b', 4) == text + 2 && memchr(text, 0x180, 4) == text + 3 && memchr(text, 'b', 2) == nullptr,
          "memchr");
    Check(strlen("") == 0 && strlen("abc") == 3, "strlen");
    Check(strcmp("", "") == 0 && strcmp("a", "") > 0 && strcmp("ab", "abc") < 0 && strcmp("\x80", "a") > 0,
          "strcmp");
    Check(strncmp("abcx", "abcy", 3) == 0 && strncmp("ab", "abc", 5) < 0 && strncmp("x", "y", 0) == 0, "strncmp");
    const char* path = "a\\b\\c";
    Check(strchr(path, '\\') == path + 1 && strrchr(path, '\\') == path + 3, "strchr and strrchr");
    Check(strchr(path, '\0') == path + 5 && strrchr(path, '\0') == path + 5, "the terminator is found");
    Check(strchr(path, 'x') == nullptr && strrchr(path, 'x') == nullptr, "a missing character");
    Check(strstr(path, "b\\c") == path + 2 && strstr(path, "c\\") == nullptr && strstr(path, "") == path &&
              strstr("", "") != nullptr && strstr("", "a") == nullptr,
          "strstr");
    wchar_t wide[16];
    Check(wcscpy(wide, L"ab") == wide && wcscat(wide, L"cd") == wide && wcslen(wide) == 4 && wide[4] == 0,
          "wcscpy, wcscat and wcslen");
    Check(wcsncmp(wide, L"abcz", 3) == 0 && Sign(wcsncmp(wide, L"abd", 3)) == -1 && Sign(wcsncmp(L"\xFFFF", L"a", 1)) == 1 &&
              Sign(wcsncmp(L"ab", L"abc", 9)) == -1,
          "wcsncmp");
}

void CheckHeap() {
    auto* zeros = static_cast<unsigned char*>(calloc(1000, 3));
    bool clear = zeros != nullptr;
    for (int i = 0; clear && i < 3000; ++i) clear = zeros[i] == 0;
    Check(clear, "calloc gives cleared memory");
    free(zeros);
    Check(calloc(SIZE_MAX / 2, 3) == nullptr, "calloc refuses a size that overflows");
    void* block = malloc(64);
    Check(block != nullptr, "malloc");
    free(block);
    free(nullptr);
}

}  // namespace

extern "C" void __stdcall CLibraryCheckStart() {
    CheckCopies();
    CheckCompares();
    CheckHeap();
    ExitProcess(failures);
}

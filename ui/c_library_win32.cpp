// The C library functions the stub calls, and those the compiler calls for
// it (copies and fills), so that the stub imports kernel32 alone. Only the
// stub links this file: zelto-unpack.exe and the tests keep the C runtime.
//
// The heap is the process heap. The copies and the fill are the string
// instructions, which every x86 runs at full width once the count is large:
// the long copies here are inflate's window slides and stored pieces (tens
// of KiB); short ones of constant size the compiler writes inline. Built
// without the compiler's pattern matching (stub.cmake), or it would turn
// these loops back into calls of themselves.
#include <windows.h>

#include <cstddef>
#include <cstdint>

extern "C" {

void* malloc(std::size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void* calloc(std::size_t count, std::size_t size) {
    std::size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
}

void free(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

// Four bytes at a time, then the rest.
void* memcpy(void* to, const void* from, std::size_t count) {
    void* start = to;
    std::size_t words = count / 4;
    asm volatile("rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
    count %= 4;
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return start;
}

// Forward unless the target starts inside the source; then from the last
// byte down, with the direction flag set only for that copy.
void* memmove(void* to, const void* from, std::size_t count) {
    auto* target = static_cast<unsigned char*>(to);
    auto* source = static_cast<const unsigned char*>(from);
    if (target <= source || target >= source + count) return memcpy(to, from, count);
    target += count - 1;
    source += count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(target), "+S"(source), "+c"(count) : : "memory");
    return to;
}

void* memset(void* to, int value, std::size_t count) {
    void* start = to;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return start;
}

int memcmp(const void* a, const void* b, std::size_t count) {
    auto* x = static_cast<const unsigned char*>(a);
    auto* y = static_cast<const unsigned char*>(b);
    for (; count > 0; --count, ++x, ++y)
        if (*x != *y) return *x - *y;
    return 0;
}

void* memchr(const void* block, int value, std::size_t count) {
    auto* p = static_cast<const unsigned char*>(block);
    for (; count > 0; --count, ++p)
        if (*p == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(p);
    return nullptr;
}

std::size_t strlen(const char* text) {
    const char* end = text;
    while (*end != '\0') ++end;
    return static_cast<std::size_t>(end - text);
}

int strncmp(const char* a, const char* b, std::size_t count) {
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    for (; count > 0; --count, ++x, ++y)
        if (*x != *y || *x == '\0') return *x - *y;
    return 0;
}

int strcmp(const char* a, const char* b) { return strncmp(a, b, SIZE_MAX); }

// The terminator counts as part of the text, as the C library has it.
char* strchr(const char* text, int value) {
    for (;; ++text) {
        if (*text == static_cast<char>(value)) return const_cast<char*>(text);
        if (*text == '\0') return nullptr;
    }
}

char* strrchr(const char* text, int value) {
    const char* last = nullptr;
    for (;; ++text) {
        if (*text == static_cast<char>(value)) last = text;
        if (*text == '\0') return const_cast<char*>(last);
    }
}

char* strstr(const char* text, const char* part) {
    std::size_t length = strlen(part);
    for (; *text != '\0'; ++text)
        if (strncmp(text, part, length) == 0) return const_cast<char*>(text);
    return length == 0 ? const_cast<char*>(text) : nullptr;
}

std::size_t wcslen(const wchar_t* text) {
    const wchar_t* end = text;
    while (*end != L'\0') ++end;
    return static_cast<std::size_t>(end - text);
}

wchar_t* wcscpy(wchar_t* to, const wchar_t* from) {
    wchar_t* start = to;
    while ((*to++ = *from++) != L'\0') {
    }
    return start;
}

wchar_t* wcscat(wchar_t* to, const wchar_t* from) {
    wcscpy(to + wcslen(to), from);
    return to;
}

int wcsncmp(const wchar_t* a, const wchar_t* b, std::size_t count) {
    for (; count > 0; --count, ++a, ++b)
        if (*a != *b || *a == L'\0') return *a < *b ? -1 : *a > *b ? 1 : 0;
    return 0;
}

}  // extern "C"

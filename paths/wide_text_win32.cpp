// The UTF-8 <-> UTF-16 pair of the win32 layer and the long-path form.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "paths/utf8_text.h"
#include "paths/wide_text.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is UTF-16 on win32");

namespace {

// CreateDirectoryW refuses a path that leaves no room for an 8.3 name below
// MAX_PATH, so every path from this length on takes the long form.
constexpr std::size_t LONG_PATH_FROM = MAX_PATH - 12;
constexpr wchar_t LONG_PREFIX[] = L"\\\\?\\";
constexpr wchar_t LONG_UNC_PREFIX[] = L"\\\\?\\UNC\\";

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

}  // namespace

bool ToWide(const char* text, wchar_t* out, std::size_t capacity) {
    return Utf8ToUtf16(text, reinterpret_cast<char16_t*>(out), capacity);
}

bool FromWide(const wchar_t* text, char* out, std::size_t capacity) {
    return Utf16ToUtf8(reinterpret_cast<const char16_t*>(text), UTF16_TERMINATED, out, capacity);
}

bool ToWidePath(const char* path, wchar_t* out, std::size_t capacity) {
    if (!ToWide(path, out, capacity)) return false;
    if (std::wcslen(out) < LONG_PATH_FROM || StartsWith(out, LONG_PREFIX)) return true;
    // The long form is taken literally: it needs a full path with '.' and
    // '..' already resolved, which GetFullPathNameW gives.
    wchar_t full[WIDE_PATH_CAPACITY];
    DWORD length = GetFullPathNameW(out, WIDE_PATH_CAPACITY, full, nullptr);
    if (length == 0 || length >= WIDE_PATH_CAPACITY) return false;
    bool share = full[0] == L'\\' && full[1] == L'\\';
    const wchar_t* prefix = share ? LONG_UNC_PREFIX : LONG_PREFIX;
    const wchar_t* rest = share ? full + 2 : full;
    if (std::wcslen(prefix) + std::wcslen(rest) + 1 > capacity) return false;
    std::wcscpy(out, prefix);
    std::wcscat(out, rest);
    return true;
}

wchar_t* NewWideText(const char* text) {
    if (text == nullptr) text = "";
    // Never more units than bytes.
    std::size_t capacity = std::strlen(text) + 1;
    wchar_t* wide = static_cast<wchar_t*>(std::malloc(capacity * sizeof(wchar_t)));
    if (wide != nullptr) ToWide(text, wide, capacity);
    return wide;
}

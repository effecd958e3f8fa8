// Our own INI reader, giving the values the platform's private-profile reader
// gives for the language text: the first line of the first matching section
// whose key matches, section and key compared without regard to case, white
// space around key and value dropped, one pair of matching quotes around the
// whole value removed, the value cut to fit.
#include <cstdlib>
#include <cstring>

#include "archive/file_access.h"
#include "startup/profile_reader.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether [begin, end) equals name without regard to case.
bool SameName(const char* begin, const char* end, const char* name) {
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (std::strlen(name) != length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (Lower(begin[i]) != Lower(name[i])) return false;
    return true;
}

void Trim(const char*& begin, const char*& end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
}

}  // namespace

std::uint32_t FindIniValue(const char* text, std::size_t length, const char* section,
                           const char* key, char* out, std::uint32_t capacity) {
    if (capacity == 0) return 0;
    out[0] = '\0';
    const char* const textEnd = text + length;
    bool inSection = false;
    for (const char* line = text; line < textEnd;) {
        const char* lineEnd = line;
        while (lineEnd < textEnd && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
        const char* next = lineEnd < textEnd ? lineEnd + 1 : lineEnd;
        const char* begin = line;
        const char* end = lineEnd;
        Trim(begin, end);
        line = next;
        if (begin == end) continue;
        if (*begin == '[') {
            const char* close = begin + 1;
            while (close < end && *close != ']') ++close;
            if (inSection) return 0;  // the matching section ended without the key
            const char* nameBegin = begin + 1;
            const char* nameEnd = close;
            Trim(nameBegin, nameEnd);
            inSection = SameName(nameBegin, nameEnd, section);
            continue;
        }
        if (!inSection) continue;
        const char* equals = begin;
        while (equals < end && *equals != '=') ++equals;
        const char* keyBegin = begin;
        const char* keyEnd = equals;
        Trim(keyBegin, keyEnd);
        if (!SameName(keyBegin, keyEnd, key)) continue;
        if (equals == end) return 0;  // a key without '=' has no value
        const char* valueBegin = equals + 1;
        const char* valueEnd = end;
        Trim(valueBegin, valueEnd);
        if (valueEnd - valueBegin >= 2 && (*valueBegin == '"' || *valueBegin == '\'') &&
            valueEnd[-1] == *valueBegin) {
            ++valueBegin;
            --valueEnd;
        }
        std::size_t valueLength = static_cast<std::size_t>(valueEnd - valueBegin);
        if (valueLength > capacity - 1) valueLength = capacity - 1;
        std::memcpy(out, valueBegin, valueLength);
        out[valueLength] = '\0';
        return static_cast<std::uint32_t>(valueLength);
    }
    return 0;
}

std::uint32_t FindIniValueInFile(const char* section, const char* key, char* out,
                                 std::uint32_t capacity, const char* fileName) {
    if (capacity == 0) return 0;
    out[0] = '\0';
    FileHandle file = FileOpen(fileName, "rb");
    if (file == INVALID_FILE_HANDLE) return 0;
    std::int64_t size = FileSize(file);
    if (size <= 0 || size > INI_FILE_MAX_SIZE) {
        FileClose(file);
        return 0;
    }
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
    if (!text) {
        FileClose(file);
        return 0;
    }
    std::int64_t filled = 0;
    while (filled < size) {
        std::int32_t got = FileRead(file, text + filled, static_cast<std::uint32_t>(size - filled));
        if (got <= 0) break;
        filled += got;
    }
    FileClose(file);
    std::uint32_t length =
        FindIniValue(text, static_cast<std::size_t>(filled), section, key, out, capacity);
    std::free(text);
    return length;
}

// Bounded text operations on fixed-size buffers. Every result is terminated;
// a text that does not fit is cut silently at capacity - 1 bytes.
#pragma once
#include <cstdarg>
#include <cstddef>

// The size of every path and file-name buffer, terminator included.
constexpr std::size_t PATH_CAPACITY = 272;

// Copies source into out. Gives out. A capacity of 0 writes nothing.
char* CopyText(char* out, std::size_t capacity, const char* source);
// Copies at most count characters of source into out.
char* CopyTextN(char* out, std::size_t capacity, const char* source, std::size_t count);
// Appends source behind the text already in out.
char* AppendText(char* out, std::size_t capacity, const char* source);
// Formatted print into out; gives the length written (cut texts count as written).
// The formatter is our own, small enough for the stub, and knows the forms
// the system's formats and language texts use: the conversions d, u, s and
// %%, the length modifier l, the flags '-', '0', '+', ' ' and '#', a width
// and a precision as digits. Any other conversion is copied as it stands and
// takes no argument.
int FormatText(char* out, std::size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// FormatText with the arguments as a list.
int FormatTextList(char* out, std::size_t capacity, const char* format, std::va_list arguments);

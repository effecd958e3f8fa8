// Bounded text operations on fixed-size buffers of UTF-8. Every result is
// terminated; a text that does not fit is cut silently within capacity - 1
// bytes, at the last whole character.
#pragma once
#include <cstdarg>
#include <cstddef>

// A path or file name holds at most PATH_CHARACTERS characters, of up to four
// UTF-8 bytes each; PATH_CAPACITY is the size of every path and file-name
// buffer, terminator included. A plain-ASCII path may be longer.
constexpr std::size_t PATH_CHARACTERS = 271;
// (The classic 272 bytes times four keeps records holding it word-aligned.)
constexpr std::size_t PATH_CAPACITY = (PATH_CHARACTERS + 1) * 4;

// The length of text, or limit when no terminator comes first. (The C
// runtime's strnlen would bring its library's unwind tables into the stub.)
std::size_t BoundedLength(const char* text, std::size_t limit);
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

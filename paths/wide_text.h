// The win32 layer's side of the engine's UTF-8 text: every call into the
// wide API takes its text through ToWide and every text it gives back comes
// through FromWide (wide_text_win32.cpp; wchar_t is UTF-16 there). Only the
// _win32 files and ui/ use this header.
#pragma once
#include <cstddef>

#include "paths/bounded_text.h"

// UTF-16 needs at most one unit per UTF-8 byte; a path may gain the eight
// units of the '\\?\UNC\' prefix.
constexpr std::size_t WIDE_PATH_CAPACITY = PATH_CAPACITY + 8;

// UTF-8 to UTF-16 and back, terminated, cut only between characters; false
// when the text did not fit whole (a cut name must never be acted on).
bool ToWide(const char* text, wchar_t* out, std::size_t capacity);
bool FromWide(const wchar_t* text, char* out, std::size_t capacity);
// As ToWide, for a path handed to a file call: a path too long for the
// platform's classic limit is made full and given the '\\?\' form, so the
// limit is our buffer's.
bool ToWidePath(const char* path, wchar_t* out, std::size_t capacity);
// A UTF-16 copy of text of its own size on the heap, for texts of any
// length (messages, dialog items); nullptr when memory is short. Released
// with std::free.
wchar_t* NewWideText(const char* text);

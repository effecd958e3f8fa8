// What both host tools need of a terminal: the command line in UTF-8 and
// UTF-8 text written so that a console shows it. The platform parts live in
// console_text_posix.cpp (as given) and console_text_win32.cpp (the wide
// command line, a console's wide output); console_text.cpp formats.
#pragma once
#include <cstdio>

// mingw-w64's C++ runtime formats as the GNU C library does (%zu, %llu),
// which its compiler checks only when told.
#if defined(__MINGW32__)
#define ZELTO_PRINTF_STYLE gnu_printf
#else
#define ZELTO_PRINTF_STYLE printf
#endif

// The command line's arguments in UTF-8: on win32 from the wide command line
// (the narrow one is in the ANSI page), on posix as given.
void ArgumentsInUtf8(int* argc, char*** argv);

// Formatted output in the terminal's encoding: UTF-8 as it is on posix and
// away from a console; on a win32 console through its wide output, so names
// in any script show whatever the console's code page.
int PrintTo(std::FILE* stream, const char* format, ...) __attribute__((format(ZELTO_PRINTF_STYLE, 2, 3)));
// Platform part of PrintTo: writes text (UTF-8) to stream.
void WriteTerminalText(std::FILE* stream, const char* text);

// Whether stream is a terminal (a console on win32) rather than a file or pipe.
bool StreamIsTerminal(std::FILE* stream);
// Takes a progress line off the terminal: the cursor back to the line's
// start and the line blank (an escape sequence on posix; a console, which
// need not know escapes, is written over).
void ClearTerminalLine(std::FILE* stream);

// The terminal side of zelto-unpack's questions: whether standard input and
// output are a terminal, and reading one answer line, with echo switched off
// for a password. The platform parts live in terminal_posix.cpp (termios) and
// terminal_win32.cpp (console modes); terminal.cpp holds the shared reading.
#pragma once
#include <cstddef>
#include <cstdio>

#include "paths/bounded_text.h"
#include "tools/console/console_text.h"

bool InputIsTerminal();
bool OutputIsTerminal();

// Reads one line from standard input into out (at most capacity - 1 bytes;
// the rest of a longer line is read and dropped), without its line end.
// False at the end of input. With echo false the typed text is not shown,
// and prompt (when given) is written to standard error only once echo is
// off, so an answer typed at the sight of it never shows.
bool ReadInputLine(char* out, std::size_t capacity, bool echo, const char* prompt = nullptr);

// Platform parts behind ReadInputLine. HideInputEcho gives true when it
// switched echo off, and only then is RestoreInputEcho called.
bool HideInputEcho();
void RestoreInputEcho();

// Room for a text of PATH_CAPACITY bytes once every byte is escaped.
constexpr std::size_t ESCAPED_CAPACITY = PATH_CAPACITY * 4;

// Copies text for a terminal: control characters (0x01-0x1F, 0x7F and the
// C1 controls U+0080-U+009F in UTF-8) become '\xHH' escapes, so that a name
// cannot move the cursor, recolour or retitle the terminal. With
// keepLineBreaks, tabs, line feeds and a carriage return before a line
// feed stay (for an archive comment). Cut at capacity like every copy.
void EscapeForTerminal(const char* text, char* out, std::size_t capacity, bool keepLineBreaks);

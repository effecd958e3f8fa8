// The terminal side of zelto-unpack's questions: whether standard input and
// output are a terminal, and reading one answer line, with echo switched off
// for a password. The platform parts live in terminal_posix.cpp (termios) and
// terminal_win32.cpp (console modes); terminal.cpp holds the shared reading.
#pragma once
#include <cstddef>

bool InputIsTerminal();
bool OutputIsTerminal();

// Reads one line from standard input into out (at most capacity - 1 bytes;
// the rest of a longer line is read and dropped), without its line end.
// False at the end of input. With echo false the typed text is not shown.
bool ReadInputLine(char* out, std::size_t capacity, bool echo);

// Platform parts behind ReadInputLine. HideInputEcho gives true when it
// switched echo off, and only then is RestoreInputEcho called.
bool HideInputEcho();
void RestoreInputEcho();

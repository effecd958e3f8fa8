// The start-up race's floor (bench/extract_race.py): a win32 program that
// imports kernel32 alone and ends at once, so its time under wine is wine's
// own start and end of a process. Built by the race with its own entry and
// no C runtime, as the stub is.
#include <windows.h>

extern "C" void __stdcall IdleStart() { ExitProcess(0); }

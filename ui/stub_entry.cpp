// Process entry of the stub: the command line and show state are ignored,
// everything comes from the configuration block.
//
// The stub starts here, not in the C runtime's start-up code: it needs none
// of what that code prepares (arguments, environment, standard streams,
// floating-point and thread-local set-up, exception hooks), which took about
// 8 KB of the stub. What remains of it is here: constructors run first and
// exit-time handlers last, as when WinMain returned, with the table behind
// atexit and the global operator delete (the runtime's copies would bring
// unwind tables the stub has no use for). Before anything else the
// functions of the system libraries the stub loads itself are pointed at
// their loader (ui/system_libraries_win32.cpp). Windows calls the entry with a
// stack aligned to 4 bytes only, hence the realignment.
#include <windows.h>

#include <cstdlib>

#include "startup/stub_main.h"
#include "ui/system_libraries.h"

// The linker's list of constructors: a count or -1, the constructors, then
// a null.
extern "C" void (*__CTOR_LIST__[])();

namespace {

// Last to first, the order the runtime runs them in.
void RunConstructors() {
    std::size_t count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    for (std::size_t i = count; i > 0; --i) __CTOR_LIST__[i]();
}

constexpr int EXIT_HANDLER_LIMIT = 32;
void (*exitHandlers[EXIT_HANDLER_LIMIT])();
int exitHandlerCount = 0;

}  // namespace

extern "C" int __cdecl atexit(void(__cdecl* handler)()) {
    if (exitHandlerCount == EXIT_HANDLER_LIMIT) return -1;
    exitHandlers[exitHandlerCount++] = handler;
    return 0;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

extern "C" __attribute__((force_align_arg_pointer)) void __stdcall ZeltoStubStart() {
    SetUpSystemLibraries();
    RunConstructors();
    UINT exitCode = StubMain(GetModuleHandleA(nullptr));
    while (exitHandlerCount > 0) exitHandlers[--exitHandlerCount]();
    ExitProcess(exitCode);
}

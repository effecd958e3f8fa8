// Process entry of the stub: the command line and show state are ignored,
// everything comes from the configuration block.
//
// The stub starts here, not in the C runtime's start-up code: it needs none
// of what that code prepares (arguments, environment, standard streams,
// floating-point and thread-local set-up, exception hooks), which took about
// 8 KB of the stub. What remains of it is kept: constructors run first
// (__main) and exit-time handlers last, as when WinMain returned; that code
// also kept the table behind atexit, which is therefore here. Windows calls
// the entry with a stack aligned to 4 bytes only, hence the realignment.
#include <windows.h>

#include "startup/stub_main.h"

extern "C" void __main();

namespace {

constexpr int EXIT_HANDLER_LIMIT = 32;
void (*exitHandlers[EXIT_HANDLER_LIMIT])();
int exitHandlerCount = 0;

}  // namespace

extern "C" int __cdecl atexit(void(__cdecl* handler)()) {
    if (exitHandlerCount == EXIT_HANDLER_LIMIT) return -1;
    exitHandlers[exitHandlerCount++] = handler;
    return 0;
}

extern "C" __attribute__((force_align_arg_pointer)) void __stdcall ZeltoStubStart() {
    __main();
    UINT exitCode = StubMain(GetModuleHandleA(nullptr));
    while (exitHandlerCount > 0) exitHandlers[--exitHandlerCount]();
    ExitProcess(exitCode);
}

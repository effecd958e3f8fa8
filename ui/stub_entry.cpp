// Process entry of the stub: the command line and show state are ignored,
// everything comes from the configuration block.
#include <windows.h>

#include "startup/stub_main.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return static_cast<int>(StubMain(instance));
}

#include <cstdio>

#include "tools/unpack/commands.h"

int RunListCommand(int, char**) {
    std::fprintf(stderr, "zelto-unpack: list is not available in this build\n");
    return 8;
}

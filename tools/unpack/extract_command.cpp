#include <cstdio>

#include "tools/unpack/commands.h"

int RunExtractCommand(int, char**, bool) {
    std::fprintf(stderr, "zelto-unpack: test and extract are not available in this build\n");
    return 8;
}

// zelto-unpack: the publisher's check of a distributed executable or a plain
// ZIP on the build machine, driven by the same engine as the stub.
#include <cstdio>
#include <cstring>

#include "tools/unpack/commands.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: zelto-unpack list ARCHIVE\n"
                 "       zelto-unpack test [--password PW] ARCHIVE\n"
                 "       zelto-unpack extract [-d DIR] [--overwrite|--skip] [--password PW] ARCHIVE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const char* command = argv[1];
    if (std::strcmp(command, "list") == 0) return RunListCommand(argc - 2, argv + 2);
    if (std::strcmp(command, "test") == 0) return RunExtractCommand(argc - 2, argv + 2, true);
    if (std::strcmp(command, "extract") == 0) return RunExtractCommand(argc - 2, argv + 2, false);
    return Usage();
}

// Loads each library named on the command line by the plain search, as a
// program that restricts nothing does; the tests' proof that a planted
// library beside a program is found and run under the overrides they set.
// It imports kernel32 alone (no C runtime, its own entry), so that every
// name can be planted beside it, the C runtime's own among them. Exit code:
// the number of libraries loaded.
#include <windows.h>

extern "C" void __stdcall LoadByNameStart() {
    char* line = GetCommandLineA();
    // The program's own name first, quoted or not; then names split at spaces.
    bool quoted = false;
    for (; *line != '\0' && (quoted || *line != ' '); ++line)
        if (*line == '"') quoted = !quoted;
    UINT loaded = 0;
    while (*line != '\0') {
        while (*line == ' ') ++line;
        char* name = line;
        while (*line != '\0' && *line != ' ') ++line;
        bool last = *line == '\0';
        *line = '\0';
        if (*name != '\0' && LoadLibraryA(name) != nullptr) ++loaded;
        if (!last) ++line;
    }
    ExitProcess(loaded);
}

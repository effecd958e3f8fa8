// Prints the short (8.3) form of the path given, as the platform makes it.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(argv[1], shortPath, sizeof shortPath);
    if (length == 0 || length >= sizeof shortPath) return 1;
    std::puts(shortPath);
    return 0;
}

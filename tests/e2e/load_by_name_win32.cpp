// Loads each library named on the command line by the plain search, as a
// program that restricts nothing does; the tests' proof that a planted
// library beside a program is found and run under the overrides they set.
#include <windows.h>

int main(int argc, char** argv) {
    int loaded = 0;
    for (int i = 1; i < argc; ++i)
        if (LoadLibraryA(argv[i]) != nullptr) ++loaded;
    return loaded;
}

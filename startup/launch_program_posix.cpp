// Platform calls of the program launch on posix: the program is spawned
// directly (no shell reads the parameters), and engine paths are turned into
// host paths by changing every backslash into a slash.
#include <spawn.h>
#include <unistd.h>

#include "startup/launch_program.h"

extern char** environ;

namespace {

// The words a parameter text can hold, the file's name included.
constexpr int MAX_PROGRAM_WORDS = 64;

void ToHostForm(const char* path, char* out, std::size_t capacity) {
    CopyText(out, capacity, path);
    for (char* p = out; *p; ++p) {
        if (*p == '\\') *p = '/';
    }
}

void ToEngineForm(char* path) {
    for (char* p = path; *p; ++p) {
        if (*p == '/') *p = '\\';
    }
}

}  // namespace

std::intptr_t ShellOpen(void*, const char* file, const char* parameters) {
    char hostFile[PATH_CAPACITY];
    ToHostForm(file, hostFile, sizeof hostFile);
    char storage[PATH_CAPACITY];
    char* argv[MAX_PROGRAM_WORDS + 2];
    argv[0] = hostFile;
    int count = SplitParameterWords(parameters, storage, sizeof storage, argv + 1, MAX_PROGRAM_WORDS);
    argv[count + 1] = nullptr;
    pid_t child;
    // Like the shell's "file not found" (2) on failure, any value above 32 on success.
    if (posix_spawn(&child, hostFile, nullptr, nullptr, argv, environ) != 0) return 2;
    return SHELL_OPEN_FAILED_MAX + 1;
}

void* DesktopWindowHandle() { return nullptr; }

std::uint32_t GetCurrentFolder(char* out, std::size_t capacity) {
    if (getcwd(out, capacity) == nullptr) {
        if (capacity > 0) out[0] = '\0';
        return 0;
    }
    ToEngineForm(out);
    std::uint32_t length = 0;
    while (out[length]) ++length;
    return length;
}

bool SetCurrentFolder(const char* folder) {
    char hostFolder[PATH_CAPACITY];
    ToHostForm(folder, hostFolder, sizeof hostFolder);
    return chdir(hostFolder) == 0;
}

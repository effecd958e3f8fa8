// Platform calls of the program launch on posix: the program is spawned
// directly (no shell reads the parameters), with host paths made by the
// path layer.
#include <spawn.h>
#include <unistd.h>

#include <cstring>

#include "paths/host_path.h"
#include "startup/launch_program.h"

extern char** environ;

namespace {

// The words a parameter text can hold, the file's name included.
constexpr int MAX_PROGRAM_WORDS = 64;
// What the shell answers for a file it cannot start, and for a started one.
constexpr std::intptr_t SHELL_FILE_NOT_FOUND = 2;
constexpr std::intptr_t SHELL_STARTED = SHELL_OPEN_FAILED_MAX + 1;

}  // namespace

std::intptr_t ShellOpen(void*, const char* file, const char* parameters) {
    char hostFile[PATH_CAPACITY];
    if (!ToWholeHostPath(file, hostFile, sizeof hostFile)) return SHELL_FILE_NOT_FOUND;
    char storage[PATH_CAPACITY];
    char* argv[MAX_PROGRAM_WORDS + 2];
    argv[0] = hostFile;
    int count = SplitParameterWords(parameters, storage, sizeof storage, argv + 1, MAX_PROGRAM_WORDS);
    argv[count + 1] = nullptr;
    pid_t child;
    if (posix_spawn(&child, hostFile, nullptr, nullptr, argv, environ) != 0) return SHELL_FILE_NOT_FOUND;
    return SHELL_STARTED;
}

void* DesktopWindowHandle() { return nullptr; }

std::uint32_t GetCurrentFolder(char* out, std::size_t capacity) {
    char host[PATH_CAPACITY];
    if (capacity == 0) return 0;
    if (getcwd(host, sizeof host) == nullptr) {
        out[0] = '\0';
        return 0;
    }
    ToEnginePath(host, out, capacity);
    return static_cast<std::uint32_t>(std::strlen(out));
}

bool SetCurrentFolder(const char* folder) {
    char host[PATH_CAPACITY];
    return ToWholeHostPath(folder, host, sizeof host) && chdir(host) == 0;
}

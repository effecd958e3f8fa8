// Platform calls of the program launch on posix: the program is spawned
// directly (no shell reads the parameters), with host paths made by the
// path layer.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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

std::intptr_t ShellOpen(void*, const char* file, const char* parameters, ProgramProcess* process) {
    if (process != nullptr) *process = NO_PROCESS;
    char hostFile[PATH_CAPACITY];
    if (!ToWholeHostPath(file, hostFile, sizeof hostFile)) return SHELL_FILE_NOT_FOUND;
    char storage[PATH_CAPACITY];
    char* argv[MAX_PROGRAM_WORDS + 2];
    argv[0] = hostFile;
    int count = SplitParameterWords(parameters, storage, sizeof storage, argv + 1, MAX_PROGRAM_WORDS);
    argv[count + 1] = nullptr;
    pid_t child;
    if (posix_spawn(&child, hostFile, nullptr, nullptr, argv, environ) != 0) return SHELL_FILE_NOT_FOUND;
    if (process != nullptr) *process = static_cast<ProgramProcess>(child);
    return SHELL_STARTED;
}

// There are no windows to keep alive here, so the wait is a plain one. A
// program ended by a signal reports 128 plus the signal, as shells do.
bool WaitForProgram(ProgramProcess process, WhileWaiting, std::uint32_t* exitCode) {
    int status = 0;
    pid_t child = static_cast<pid_t>(process);
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (WIFEXITED(status)) {
        *exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
    } else {
        *exitCode = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    }
    return true;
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

// Starting the configured program after extraction; see launch_program.h.
#include "startup/launch_program.h"

#include <cstring>

#include "paths/full_path.h"
#include "paths/path_containment.h"
#include "paths/path_utils.h"
#include "startup/config_block.h"

bool PlanLaunch(LaunchForm form, const char* destination, const char* program, LaunchPlan* plan) {
    plan->file[0] = '\0';
    plan->folder[0] = '\0';
    char base[PATH_CAPACITY];
    CopyText(base, sizeof base, destination);
    StripSeparator(base);
    char path[PATH_CAPACITY];
    CopyText(path, sizeof path, base);
    // A path cut to the buffer would name another file.
    if (AppendSeparator(path) == nullptr || std::strlen(path) + std::strlen(program) >= sizeof path) return false;
    AppendText(path, sizeof path, program);
    // The program must be a file below the folder, not the folder itself.
    if (!IsInsideFolder(path, base) || !ResolveFullPath(path, plan->file, sizeof plan->file) ||
        *FindFileNamePart(plan->file) == '\0')
        return false;
    if (form == LaunchForm::dialog) {
        GetDirectoryPart(plan->file, plan->folder, sizeof plan->folder);
        StripSeparator(plan->folder);
    } else {
        CopyText(plan->folder, sizeof plan->folder, base);
    }
    return true;
}

void LaunchProgram(LaunchForm form, const char* destination, WhileWaiting whileWaiting) {
    SfxSettings& settings = TheSettings();
    RunState& state = TheRunState();
    LaunchPlan plan;
    if (!PlanLaunch(form, form == LaunchForm::dialog ? destination : settings.destinationFolder,
                    settings.runProgram, &plan)) {
        state.resultCode = RC_RUN_FAILED;
        return;
    }
    void* owner = form == LaunchForm::dialog ? state.mainWindow : DesktopWindowHandle();
    const bool wait = HasOption(OPTIONS_THAT_WAIT);

    char previous[PATH_CAPACITY];
    bool remembered = GetCurrentFolder(previous, sizeof previous) != 0;
    // Without the planned folder the program would start in whatever folder
    // happens to be current; it is then taken as missing.
    bool started = false;
    ProgramProcess process = NO_PROCESS;
    if (SetCurrentFolder(plan.folder)) {
        started = ShellOpen(owner, plan.file, state.launchParameters, wait ? &process : nullptr) >
                  SHELL_OPEN_FAILED_MAX;
    }
    // Back before the wait: a current folder inside the destination would
    // keep it from being cleaned up.
    if (remembered) SetCurrentFolder(previous);
    if (!started) {
        state.resultCode = RC_RUN_FAILED;
        return;
    }
    // The shell gave no process of its own: there is no end to wait for.
    if (process == NO_PROCESS) return;
    std::uint32_t exitCode = 0;
    if (!WaitForProgram(process, whileWaiting, &exitCode)) {
        state.resultCode = RC_RUN_FAILED;
        return;
    }
    state.programEnded = 1;
    state.programExitCode = exitCode;
}

int SplitParameterWords(const char* parameters, char* storage, std::size_t capacity, char** words,
                        int maxWords) {
    if (capacity == 0) return 0;
    std::size_t used = 0;
    int count = 0;
    const char* p = parameters;
    while (*p != '\0' && count < maxWords) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        if (used + 1 >= capacity) break;
        words[count++] = storage + used;
        bool quoted = false;
        while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"') {
                quoted = !quoted;
            } else if (used + 1 < capacity) {
                storage[used++] = *p;
            }
            ++p;
        }
        storage[used++] = '\0';
    }
    return count;
}

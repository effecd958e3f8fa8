// Starting the configured program after extraction; see launch_program.h.
#include "startup/launch_program.h"

#include "paths/path_utils.h"
#include "startup/config_block.h"

void PlanLaunch(LaunchForm form, const char* destination, const char* program, LaunchPlan* plan) {
    char base[PATH_CAPACITY];
    CopyText(base, sizeof base, destination);
    if (form == LaunchForm::dialog) {
        char path[PATH_CAPACITY];
        CopyText(path, sizeof path, base);
        AppendSeparator(path);
        AppendText(path, sizeof path, program);
        GetDirectoryPart(path, plan->folder, sizeof plan->folder);
        StripSeparator(plan->folder);
        GetFileName(program, plan->file, sizeof plan->file);
    } else {
        StripSeparator(base);
        CopyText(plan->folder, sizeof plan->folder, base);
        AppendSeparator(base);
        CopyText(plan->file, sizeof plan->file, base);
        AppendText(plan->file, sizeof plan->file, program);
    }
}

void LaunchProgram(LaunchForm form, const char* destination) {
    SfxSettings& settings = TheSettings();
    RunState& state = TheRunState();
    LaunchPlan plan;
    PlanLaunch(form, form == LaunchForm::dialog ? destination : settings.destinationFolder,
               settings.runProgram, &plan);
    void* owner = form == LaunchForm::dialog ? state.mainWindow : DesktopWindowHandle();

    char previous[PATH_CAPACITY];
    bool remembered = GetCurrentFolder(previous, sizeof previous) != 0;
    // Without the planned folder the shell would look for the file name in
    // whatever folder is current, and might start another program of that
    // name (the executable itself, when it is called like the program).
    bool started = false;
    if (SetCurrentFolder(plan.folder)) {
        started = ShellOpen(owner, plan.file, state.launchParameters) > SHELL_OPEN_FAILED_MAX;
    }
    if (!started) state.resultCode = RC_RUN_FAILED;
    if (remembered) SetCurrentFolder(previous);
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

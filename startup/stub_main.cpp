// The stub's main line: start-up, then the dialog or the unattended run, and
// the exit code that tells a calling script or installer the outcome.
#include "startup/stub_main.h"

#include "paths/system_folders.h"
#include "startup/config_block.h"
#include "startup/library_search.h"
#include "startup/result_codes.h"
#include "startup/result_message.h"
#include "ui/stub_ui.h"

std::uint32_t StubMain(void* instanceHandle) {
    RestrictLibrarySearch();
    RunState& run = TheRunState();
    run.instanceHandle = instanceHandle;
    // A path cut to the buffer names another file: start-up then finds no
    // file of its own and reports the missing block.
    if (GetOwnExecutablePath(run.ownPath, sizeof run.ownPath) >= sizeof run.ownPath - 1) run.ownPath[0] = '\0';
    int startup = LoadConfiguration();
    // -1 and -2 reach the caller as 0xFFFFFFFF and 0xFFFFFFFE.
    if (startup != 0) return static_cast<std::uint32_t>(startup);
    if (TheSettings().unattended) {
        RunUnattended();
        return UnattendedExitCode();
    }
    // Without a desktop nothing was extracted and no message can say so:
    // the exit code is the only report, and it must not read as success.
    if (!RunMainDialog()) return EXIT_CODE_OTHER;
    return FinishDialogRun();
}

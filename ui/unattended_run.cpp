// The unattended run: no main dialog and no result message; the exit code
// made from the run state's result code (or the program's, handed on) is
// the only report.
#include "startup/config_block.h"
#include "startup/launch_program.h"
#include "startup/run_extraction.h"
#include "ui/stub_ui.h"

void RunUnattended() {
    SfxSettings& settings = TheSettings();
    RunState& state = TheRunState();
    state.resultCode = RunExtraction(settings.destinationFolder);
    if (state.resultCode == RC_OK && settings.runProgram[0] != '\0') {
        LaunchProgram(LaunchForm::unattended, settings.destinationFolder);
    }
    CleanUpAfterRun();
}

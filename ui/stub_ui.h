// The stub's two ways of running after start-up, provided by the user
// interface. Start-up calls exactly one of them.
#pragma once

// Shows the main dialog modally and returns when it has been closed. The
// outcome is left in the run state (result code, started count). False when
// the dialog could not be created at all (no desktop, as in a service or a
// session without a display): nothing ran, and no message box can be shown.
bool RunMainDialog();

// The unattended run: extracts into the configured destination, launches the
// configured program when that succeeded, and leaves the outcome in the run
// state's result code. Shows no dialog and no result message.
void RunUnattended();

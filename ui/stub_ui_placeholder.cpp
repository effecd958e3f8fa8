// Stand-ins until the dialogs and the unattended run exist: the stub then
// ends right after start-up with the outcome of an empty run.
#include "ui/stub_ui.h"

void RunMainDialog() {}

void RunUnattended() {}

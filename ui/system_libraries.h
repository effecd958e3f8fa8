// The stub's own loading of the system libraries beyond kernel32
// (ui/system_libraries_win32.cpp): each is loaded from the system folder
// the first time one of its functions is called.
#pragma once

// Points every function of those libraries at its loader. Called once,
// before any other code of the stub runs.
void SetUpSystemLibraries();

// Starting the configured program from the extracted files. Both forms hand
// the shell the program's full path inside the destination: a bare name
// would be searched for, and the shell looks in the executable's own folder
// (a downloads folder, say) before the current one. The forms differ in
// what the program finds as its current folder: its own folder in the
// dialog form, the destination in the unattended form. The archive's
// options decide whether the stub waits for the program and keeps its exit
// code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "paths/bounded_text.h"

enum class LaunchForm { dialog, unattended };

// What is opened, and the folder that is current while it is opened.
struct LaunchPlan {
    char file[PATH_CAPACITY];
    char folder[PATH_CAPACITY];
};

// file = destination\program, resolved as the platform resolves it; folder =
// the folder that holds file (dialog form) or the destination (unattended
// form). A trailing separator on destination makes no difference. False,
// and nothing to open, when the resolved program does not lie inside the
// destination ('..\..\x.exe') or its path does not fit.
bool PlanLaunch(LaunchForm form, const char* destination, const char* program, LaunchPlan* plan);

// Called while the stub waits for the program, whenever messages for the
// stub's own windows arrive: the dialog form passes its message pump, so the
// dialog still paints and moves; null where no window is shown.
using WhileWaiting = void (*)();

// Starts TheSettings().runProgram with TheRunState().launchParameters as
// planned for form, owned by the main dialog (dialog form) or the desktop
// window. The planned folder is current for the start only; the previous
// current folder comes back right after it, before any wait. With an option
// that waits, the stub then waits until the program has ended and keeps its
// exit code (TheRunState().programEnded, programExitCode). Records
// RC_RUN_FAILED in TheRunState().resultCode when the program lies outside
// the destination, the planned folder cannot be entered, the shell cannot
// start the file, or its end cannot be learned. destination: the run's
// destination (dialog form); the unattended form uses
// TheSettings().destinationFolder.
void LaunchProgram(LaunchForm form, const char* destination, WhileWaiting whileWaiting = nullptr);

// Splits parameters into words as a Windows command line does in its
// simple form: blanks separate words, double quotes group blanks into a word
// and are removed. Writes at most maxWords pointers into words, each into
// storage (capacity bytes); gives the count.
int SplitParameterWords(const char* parameters, char* storage, std::size_t capacity, char** words,
                        int maxWords);

// Platform layer (launch_program_win32.cpp, launch_program_posix.cpp).
// Shell results of 32 or less mean failure.
constexpr std::intptr_t SHELL_OPEN_FAILED_MAX = 32;
// A started program the stub can wait for; NO_PROCESS when there is none.
using ProgramProcess = std::uintptr_t;
constexpr ProgramProcess NO_PROCESS = 0;
// Opens file with the verb "open", the parameters, no working folder, shown
// normally. Gives the shell's result. With process given, the started
// program is kept in it to be waited for (NO_PROCESS when the shell started
// none of its own, as when a running program took the file).
std::intptr_t ShellOpen(void* owner, const char* file, const char* parameters, ProgramProcess* process = nullptr);
// Waits until process has ended and releases it; whileWaiting (if any) runs
// whenever messages arrive meanwhile. True with the program's exit code.
bool WaitForProgram(ProgramProcess process, WhileWaiting whileWaiting, std::uint32_t* exitCode);
void* DesktopWindowHandle();
// Gives the length of the current folder (0 on failure).
std::uint32_t GetCurrentFolder(char* out, std::size_t capacity);
bool SetCurrentFolder(const char* folder);

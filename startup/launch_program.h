// Starting the configured program from the extracted files. The two forms
// differ in what the program finds: the dialog form opens the program's file
// name from the program's own folder, the unattended form opens its full path
// from the destination folder. The stub never waits for the program.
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

// Dialog form: file = the file name of program, folder = the folder that
// holds destination\program. Unattended form: file = destination\program,
// folder = destination. A trailing separator on destination makes no
// difference.
void PlanLaunch(LaunchForm form, const char* destination, const char* program, LaunchPlan* plan);

// Starts TheSettings().runProgram with TheRunState().launchParameters as
// planned for form, owned by the main dialog (dialog form) or the desktop
// window. Makes the planned folder current for the start and restores the
// previous current folder afterwards. Records RC_RUN_FAILED in
// TheRunState().resultCode when the shell cannot start the file, and also
// when the planned folder cannot be entered: the program is then missing,
// and nothing is opened. destination: the run's destination (dialog form);
// the unattended form uses TheSettings().destinationFolder.
void LaunchProgram(LaunchForm form, const char* destination);

// Splits parameters into words as a Windows command line does in its
// simple form: blanks separate words, double quotes group blanks into a word
// and are removed. Writes at most maxWords pointers into words, each into
// storage (capacity bytes); gives the count.
int SplitParameterWords(const char* parameters, char* storage, std::size_t capacity, char** words,
                        int maxWords);

// Platform layer (launch_program_win32.cpp, launch_program_posix.cpp).
// Shell results of 32 or less mean failure.
constexpr std::intptr_t SHELL_OPEN_FAILED_MAX = 32;
// Opens file with the verb "open", the parameters, no working folder, shown
// normally. Gives the shell's result.
std::intptr_t ShellOpen(void* owner, const char* file, const char* parameters);
void* DesktopWindowHandle();
// Gives the length of the current folder (0 on failure).
std::uint32_t GetCurrentFolder(char* out, std::size_t capacity);
bool SetCurrentFolder(const char* folder);

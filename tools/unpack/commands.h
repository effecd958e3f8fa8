// The sub-commands of zelto-unpack. Each gives the process exit code.
#pragma once

// zelto-unpack list ARCHIVE
int RunListCommand(int argc, char** argv);
// zelto-unpack test ARCHIVE / extract [-d DIR] [--overwrite|--skip] ARCHIVE
int RunExtractCommand(int argc, char** argv, bool testOnly);

// zelto-unpack settings ARCHIVE -o DIR
int RunSettingsCommand(int argc, char** argv);

// A mistake on the command line: one line naming it and where help is; gives 2.
int UsageMistake(const char* problem);

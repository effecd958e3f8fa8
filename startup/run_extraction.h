// The one function through which the user interface drives the engine: open
// the archive inside the executable, extract every entry into a folder with
// the user interface's callbacks installed, close.
#pragma once
#include "startup/result_codes.h"

// Extracts the whole archive of TheRunState().ownPath into destination (a
// path of PATH_CAPACITY bytes; a trailing backslash makes no difference), with
// folder paths kept and every existing file put to the replace question.
// Gives the run's ResultCode, 0 on success. The archive is closed on return,
// also when it could not be opened.
// With the never-ask option no question is shown: a needed password ends
// with RC_BAD_PASSWORD, a needed medium as a cancel (RC_ABORTED), and a file
// that would be replaced with RC_REPLACE_REFUSED, its entry's name in
// TheRunState().refusedEntry. With the clean-up option what the run creates
// is noted for CleanUpAfterRun.
ResultCode RunExtraction(const char* destination);

// With the clean-up option, deletes what the last run created (see
// created_items.h); to be called when the program has ended, or after the
// run when nothing is started.
void CleanUpAfterRun();

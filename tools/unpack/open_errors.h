// The files zelto-unpack cannot open, named with the reason on standard
// error: the engine itself only records RC_ACCESS_DENIED or
// RC_VOLUME_MISSING, which say neither which file nor why.
#pragma once
#include <string>

#include "archive/archive_context.h"

// Whether the archive at hostPath (as given on the command line) can be
// opened for reading; when not, prints "cannot open PATH: REASON".
bool ArchiveOpens(const char* hostPath);

// "cannot open PATH: REASON" for any other file a command reads or writes,
// with the reason from errno.
void ReportUnopenable(const char* what, const std::string& path);

// What keeps the file of an entry from being created at targetPath (the
// engine's path): "cannot create T: F is a file, not a folder" when a file
// stands where one of its folders belongs, "cannot create T: it is a
// folder" when a folder has its name; else the empty text (the cause is
// not one the file system shows).
std::string TargetObstacle(const char* targetPath);

// After a run that ended with RC_VOLUME_MISSING, before Close: names the
// first volume whose file is not found, as the engine looks for it.
void ReportMissingVolume(ArchiveContext* archive);

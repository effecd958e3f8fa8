// Which file a path stands for, independent of how the path is
// spelt: the platform accepts one file under many names (a trailing dot or
// space, a short 8.3 name, another case, a link), so comparing path texts
// cannot tell whether a target is a file that is already open.
#pragma once
#include <cstdint>

#include "archive/file_access.h"

// The volume and the file's number on it (the volume serial and file index
// on win32, st_dev and st_ino on posix).
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;
    std::uint32_t links;  // names the file has; not part of its identity
};

inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.index == b.index;
}

// False when nothing exists at the path or it cannot be queried. Works on
// files and folders alike, asks for no access that another program's
// sharing could refuse, and changes nothing.
bool GetPathIdentity(const char* path, FileIdentity* out);

// The builder's calls into the host's file system and process, with paths
// in UTF-8 on both hosts. host_files_posix.cpp holds the POSIX calls,
// host_files_win32.cpp the wide API (paths past the classic 260 characters
// in the '\\?\' form); host_files.cpp the helpers written on top. A failed
// call leaves errno set on both hosts, so callers name the problem with
// strerror alike.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// The characters that separate a path's components: '/' on posix, '/' and
// '\' on Windows.
extern const char HOST_PATH_SEPARATORS[];

// OTHER: a device, pipe or socket (on Windows also a reserved device name,
// or a path that answers but has no attributes).
enum class HostKind { MISSING, FILE, FOLDER, OTHER };
// What an OTHER is, as far as the host tells.
enum class HostSpecial { UNKNOWN, FIFO, SOCKET, DEVICE };

// What the builder needs to know of a path. A link is followed: kind, size
// and time are its target's; a link to nothing is link with kind MISSING,
// and so is a link that leads back to itself (loop set).
struct HostFacts {
    HostKind kind = HostKind::MISSING;
    HostSpecial special = HostSpecial::UNKNOWN;  // for OTHER
    bool link = false;  // a symbolic link (on Windows also a junction)
    bool loop = false;  // a link whose chain of links never ends
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
};

HostFacts FactsOf(const std::string& path);

struct HostFolderEntry {
    std::string name;  // UTF-8, never "." or ".."
    HostFacts facts;
};
// The entries of one folder, in the platform's order. False, with errno
// set, when the folder cannot be read.
bool ListHostFolder(const std::string& folder, std::vector<HostFolderEntry>* entries);

// Whether the file at path can be opened for reading (opened and closed
// again; errno set when not).
bool CanReadHostFile(const std::string& path);

// A stdio stream on a path; mode as for fopen ("rb", "w+b", ...).
std::FILE* OpenHostFile(const std::string& path, const char* mode);
// 64-bit positions, which long cannot hold on Windows.
bool SeekHostFile(std::FILE* stream, std::uint64_t offset);
std::int64_t TellHostFile(std::FILE* stream);
// Cuts the file to size bytes (after flushing the stream).
bool TruncateHostFile(std::FILE* stream, std::uint64_t size);
// The stream's buffer and the file's data on the disk.
bool SyncHostFile(std::FILE* stream);
// A finished executable may be read and run by everyone the umask allows
// (posix; Windows has nothing to set).
bool MakeHostFileRunnable(std::FILE* stream);

// Creates an empty file named prefix followed by a unique suffix, never
// replacing a file; its path, or the empty text.
std::string CreateUniqueHostFile(const std::string& prefix);
bool RemoveHostFile(const std::string& path);
// Renames from to to, replacing a file there.
bool ReplaceHostFile(const std::string& from, const std::string& to);
// Whether both paths name one file or folder (links and other spellings
// resolved).
bool SameHostFile(const std::string& a, const std::string& b);
// The absolute path of an existing file or folder with every link resolved
// (on Windows without the '\\?\' form); the empty text, with errno set,
// when it cannot be found.
std::string HostRealPath(const std::string& path);

// The folder of the running program, and the folder for temporary files.
std::string HostToolFolder();
std::string HostTempFolder();

// Seconds since 1970-01-01 UTC as the host's local calendar time (tm_year
// from 1900, tm_mon from 0), with the daylight-saving rule of that date.
bool HostLocalTime(std::int64_t seconds, std::tm* local);

// Helpers on top of the calls above.
// What an OTHER is, for a message: "a FIFO (named pipe)", "a socket", "a
// device", or "neither a file nor a folder".
const char* SpecialKindName(HostSpecial special);
std::string JoinHostPath(const std::string& folder, const std::string& name);
// The folder part of a path ("." for a bare name, a root with its
// separator) and the last component.
std::string HostParentFolder(const std::string& path);
std::string HostFileName(const std::string& path);
// A whole file into memory; false when it cannot be read.
bool ReadHostFile(const std::string& path, std::string* out);

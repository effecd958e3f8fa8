// The builder's file calls on Windows, through the wide API. Paths come in
// UTF-8; one past the classic limit is made full and given the '\\?\' form,
// which lifts the limit to the file system's own.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <io.h>
#include <string>
#include <vector>

#include "paths/wide_text.h"
#include "tools/pack/host_files.h"

const char HOST_PATH_SEPARATORS[] = "/\\";

namespace {

// CreateDirectoryW refuses a path that leaves no room for an 8.3 name below
// MAX_PATH, so every path from this length on takes the long form.
constexpr std::size_t LONG_PATH_FROM = MAX_PATH - 12;
constexpr wchar_t LONG_PREFIX[] = L"\\\\?\\";
constexpr wchar_t LONG_UNC_PREFIX[] = L"\\\\?\\UNC\\";
// The longest path the wide API takes, in UTF-16 units.
constexpr DWORD WIDE_PATH_LIMIT = 32768;
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01 (both UTC).
constexpr std::int64_t UNIX_EPOCH_AS_FILETIME = 116444736000000000LL;
constexpr std::int64_t FILETIME_PER_SECOND = 10000000;
// Tries at a free name before CreateUniqueHostFile gives up.
constexpr int UNIQUE_NAME_TRIES = 100;

// errno for the last Win32 failure, the way the C runtime maps it.
void KeepErrno() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH: errno = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: errno = EACCES; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
        case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
        default: errno = EIO; break;
    }
}

std::wstring Wide(const std::string& text) {
    std::vector<wchar_t> wide(text.size() + 1);
    if (!ToWide(text.c_str(), wide.data(), wide.size())) return L"";
    return wide.data();
}

std::string Utf8(const wchar_t* text) {
    std::vector<char> utf8(std::wcslen(text) * 3 + 1);
    if (!FromWide(text, utf8.data(), utf8.size())) return "";
    return utf8.data();
}

// The path for a file call: as given while short, else full and prefixed.
std::wstring WidePath(const std::string& path) {
    std::wstring wide = Wide(path);
    if (wide.size() < LONG_PATH_FROM || wide.compare(0, 4, LONG_PREFIX) == 0) return wide;
    // The long form is taken literally: it needs a full path with '.' and
    // '..' resolved and '\' separators, which GetFullPathNameW gives.
    std::vector<wchar_t> full(WIDE_PATH_LIMIT);
    DWORD length = GetFullPathNameW(wide.c_str(), WIDE_PATH_LIMIT, full.data(), nullptr);
    if (length == 0 || length >= WIDE_PATH_LIMIT) return wide;
    bool share = full[0] == L'\\' && full[1] == L'\\';
    return std::wstring(share ? LONG_UNC_PREFIX : LONG_PREFIX) + (share ? full.data() + 2 : full.data());
}

std::int64_t UnixSeconds(const FILETIME& time) {
    std::int64_t ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - UNIX_EPOCH_AS_FILETIME) / FILETIME_PER_SECOND;
}

HostFacts FactsOfAttributes(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& written) {
    HostFacts facts;
    facts.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? HostKind::FOLDER
                 : (attributes & FILE_ATTRIBUTE_DEVICE)  ? HostKind::OTHER
                                                         : HostKind::FILE;
    if (attributes & FILE_ATTRIBUTE_DEVICE) facts.special = HostSpecial::DEVICE;
    facts.size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    facts.modified = UnixSeconds(written);
    return facts;
}

// A handle for asking about a file or folder, following links.
HANDLE OpenForQuery(const std::wstring& path) {
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The answers of the attribute query that mean no file or folder is there.
bool NamesNothing(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_NOT_READY:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return true;
        default: return false;
    }
}

// Whether what a path names is a device or a pipe, which open as a file
// does and may even show a file's attributes; *special says which. A path
// that cannot be opened for the question is taken for what its attributes
// say.
bool IsSpecial(const std::wstring& path, HostSpecial* special) {
    HANDLE file = OpenForQuery(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type == FILE_TYPE_CHAR) *special = HostSpecial::DEVICE;
    if (type == FILE_TYPE_PIPE) *special = HostSpecial::FIFO;
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// The facts of a link's target; a link to nothing gives MISSING, and so
// does a loop of links, which Windows gives up on with
// ERROR_CANT_RESOLVE_FILENAME.
HostFacts FollowLink(const std::wstring& path) {
    HostFacts facts;
    HANDLE file = OpenForQuery(path);
    bool loop = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
    BY_HANDLE_FILE_INFORMATION info;
    if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info))
        facts = FactsOfAttributes(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    facts.link = true;
    facts.loop = loop;
    return facts;
}

}  // namespace

HostFacts FactsOf(const std::string& path) {
    std::wstring wide = WidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        bool nothing = NamesNothing(GetLastError());
        KeepErrno();
        HostFacts facts;
        // A device (NUL, CON, a device file under wine) refuses the attributes
        // but is there all the same.
        if (!nothing) {
            facts.kind = HostKind::OTHER;
            IsSpecial(wide, &facts.special);
        }
        return facts;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        WIN32_FIND_DATAW find;
        HANDLE search = FindFirstFileW(wide.c_str(), &find);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            if (IsLinkTag(find.dwReserved0)) return FollowLink(wide);
        }
    }
    HostFacts facts =
        FactsOfAttributes(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
    if (facts.kind == HostKind::FILE && IsSpecial(wide, &facts.special)) facts.kind = HostKind::OTHER;
    return facts;
}

bool ListHostFolder(const std::string& folder, std::vector<HostFolderEntry>* entries) {
    std::wstring pattern = WidePath(JoinHostPath(folder, "*"));
    WIN32_FIND_DATAW find;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &find, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        KeepErrno();
        return false;
    }
    do {
        if (std::wcscmp(find.cFileName, L".") == 0 || std::wcscmp(find.cFileName, L"..") == 0) continue;
        HostFolderEntry entry;
        entry.name = Utf8(find.cFileName);
        if ((find.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkTag(find.dwReserved0))
            entry.facts = FollowLink(WidePath(JoinHostPath(folder, entry.name)));
        else
            entry.facts = FactsOfAttributes(find.dwFileAttributes, find.nFileSizeHigh, find.nFileSizeLow,
                                            find.ftLastWriteTime);
        // A pipe or device listed as a file (a FIFO under wine) is no file to pack.
        if (entry.facts.kind == HostKind::FILE &&
            IsSpecial(WidePath(JoinHostPath(folder, entry.name)), &entry.facts.special))
            entry.facts.kind = HostKind::OTHER;
        entries->push_back(entry);
    } while (FindNextFileW(search, &find));
    bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    if (!complete) KeepErrno();
    FindClose(search);
    return complete;
}

bool CanReadHostFile(const std::string& path) {
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        KeepErrno();
        return false;
    }
    CloseHandle(file);
    return true;
}

std::FILE* OpenHostFile(const std::string& path, const char* mode) {
    std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(WidePath(path).c_str(), wideMode.c_str());
}

bool TruncateHostFile(std::FILE* stream, std::uint64_t size) {
    return std::fflush(stream) == 0 && _chsize_s(_fileno(stream), static_cast<__int64>(size)) == 0;
}

bool SeekHostFile(std::FILE* stream, std::uint64_t offset) {
    return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::int64_t TellHostFile(std::FILE* stream) { return _ftelli64(stream); }

bool SyncHostFile(std::FILE* stream) {
    if (std::fflush(stream) != 0) return false;
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))))) return true;
    KeepErrno();
    return false;
}

bool MakeHostFileRunnable(std::FILE*) { return true; }

std::string CreateUniqueHostFile(const std::string& prefix) {
    static LONG counter = 0;
    for (int attempt = 0; attempt < UNIQUE_NAME_TRIES; ++attempt) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        unsigned long long seed = static_cast<unsigned long long>(now.QuadPart) ^
                                  (static_cast<unsigned long long>(GetCurrentProcessId()) << 40) ^
                                  static_cast<unsigned long long>(InterlockedIncrement(&counter)) * 0x9E3779B97F4A7C15ull;
        std::string path = prefix;
        for (int i = 0; i < 6; ++i, seed /= 36) path += "abcdefghijklmnopqrstuvwxyz0123456789"[seed % 36];
        HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    KeepErrno();
    return "";
}

bool RemoveHostFile(const std::string& path) {
    if (DeleteFileW(WidePath(path).c_str())) return true;
    KeepErrno();
    return false;
}

bool ReplaceHostFile(const std::string& from, const std::string& to) {
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    KeepErrno();
    return false;
}

bool SameHostFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    HANDLE one = OpenForQuery(WidePath(a));
    HANDLE two = OpenForQuery(WidePath(b));
    bool same = one != INVALID_HANDLE_VALUE && two != INVALID_HANDLE_VALUE && GetFileInformationByHandle(one, &first) &&
                GetFileInformationByHandle(two, &second) &&
                first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
                first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
    if (one != INVALID_HANDLE_VALUE) CloseHandle(one);
    if (two != INVALID_HANDLE_VALUE) CloseHandle(two);
    return same;
}

std::string HostRealPath(const std::string& path) {
    HANDLE file = OpenForQuery(WidePath(path));
    if (file == INVALID_HANDLE_VALUE) {
        KeepErrno();
        return "";
    }
    std::vector<wchar_t> real(WIDE_PATH_LIMIT);
    DWORD length = GetFinalPathNameByHandleW(file, real.data(), WIDE_PATH_LIMIT, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= WIDE_PATH_LIMIT) KeepErrno();
    CloseHandle(file);
    if (length == 0 || length >= WIDE_PATH_LIMIT) return "";
    // Back from the long form, which the file calls here add where needed.
    const wchar_t* shown = real.data();
    if (std::wcsncmp(shown, LONG_UNC_PREFIX, std::wcslen(LONG_UNC_PREFIX)) == 0)
        return "\\\\" + Utf8(shown + std::wcslen(LONG_UNC_PREFIX));
    if (std::wcsncmp(shown, LONG_PREFIX, std::wcslen(LONG_PREFIX)) == 0) shown += std::wcslen(LONG_PREFIX);
    return Utf8(shown);
}

std::string HostToolFolder() {
    std::vector<wchar_t> self(WIDE_PATH_LIMIT);
    DWORD length = GetModuleFileNameW(nullptr, self.data(), WIDE_PATH_LIMIT);
    if (length == 0 || length >= WIDE_PATH_LIMIT) return ".";
    return HostParentFolder(Utf8(self.data()));
}

std::string HostTempFolder() {
    wchar_t folder[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return ".";
    if (folder[length - 1] == L'\\') folder[length - 1] = L'\0';
    return Utf8(folder);
}

bool HostLocalTime(std::int64_t seconds, std::tm* local) {
    std::int64_t ticks = seconds * FILETIME_PER_SECOND + UNIX_EPOCH_AS_FILETIME;
    if (ticks < 0) return false;
    FILETIME utcTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc, clock;
    if (!FileTimeToSystemTime(&utcTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &clock)) return false;
    std::memset(local, 0, sizeof *local);
    local->tm_year = clock.wYear - 1900;
    local->tm_mon = clock.wMonth - 1;
    local->tm_mday = clock.wDay;
    local->tm_hour = clock.wHour;
    local->tm_min = clock.wMinute;
    local->tm_sec = clock.wSecond;
    local->tm_wday = clock.wDayOfWeek;
    return true;
}

// Volume files of split and spanned archives. A split set lies in one
// folder as 'name.z01', 'name.z02', ..., 'name.zip' (or the executable);
// spanned media carry the volume number in their label. The last volume,
// which holds the end record, is always a '.zip' named like the executable.
#include "archive/volumes.h"

#include <cstring>

#include "archive/archive_state.h"
#include "archive/central_directory.h"
#include "archive/volume_label.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"

namespace {

constexpr char ZIP_EXTENSION[] = ".zip";
constexpr char EXE_EXTENSION[] = ".exe";
constexpr std::uint32_t ONE_DIGIT_LIMIT = 10;
constexpr std::uint32_t TWO_DIGIT_LIMIT = 100;

// The file names tried for one volume, built from a base path P ending in '.zip'.
struct VolumeCandidates {
    char base[PATH_CAPACITY];       // P
    char replaced[PATH_CAPACITY];   // C1: P with the volume extension in place of '.zip'
    char appended[PATH_CAPACITY];   // C2: P with the volume extension appended
    char executable[PATH_CAPACITY]; // X: P with '.exe'
};

void BuildCandidates(const char* base, const char* extension, VolumeCandidates* c) {
    CopyText(c->base, sizeof c->base, base);
    CopyText(c->replaced, sizeof c->replaced, base);
    ReplaceExtension(c->replaced, extension);
    CopyText(c->appended, sizeof c->appended, base);
    AppendText(c->appended, sizeof c->appended, extension);
    CopyText(c->executable, sizeof c->executable, base);
    ReplaceExtension(c->executable, EXE_EXTENSION);
}

// folder + '\' + name into out.
void JoinFolder(const char* folder, const char* name, char* out) {
    CopyText(out, PATH_CAPACITY, folder);
    AppendSeparator(out);
    AppendText(out, PATH_CAPACITY, name);
}

int AskForVolume(ArchiveContext* a, char* buffer, std::int32_t volume) {
    const UiCallbackEntry<AskForVolumeFn>& ask = a->callbacks.askForVolume;
    return ask.function(ask.userValue, buffer, 0, volume, volume);
}

bool LabelAndExists(const char* path, std::uint32_t n) {
    return VolumeLabelMatches(path, n) && FileExists(path);
}

// The first acceptable file for volume n on a removable medium, or nullptr.
const char* AcceptSpanned(const VolumeCandidates& c, std::uint32_t n, bool byNameToo) {
    if (LabelAndExists(c.base, n)) return c.base;
    if (LabelAndExists(c.executable, n)) return c.executable;
    if (!byNameToo) return nullptr;
    if (FileExists(c.replaced)) return c.replaced;
    if (FileExists(c.appended)) return c.appended;
    if (FileExists(c.executable)) return c.executable;
    return nullptr;
}

const char* AcceptSplit(const VolumeCandidates& c, std::uint32_t n) {
    if (FileExists(c.replaced)) return c.replaced;
    if (FileExists(c.appended)) return c.appended;
    if (n == 0 && FileExists(c.executable)) return c.executable;  // volume 0 may be the executable
    return nullptr;
}

// Opens path and looks for the end record in it. 1 found, 0 not found
// (result holds why), -1 the file cannot be opened (RC_ACCESS_DENIED).
int TryEndRecord(ArchiveContext* a, const char* path) {
    a->archiveFile = FileOpen(path, "rb");
    if (a->archiveFile == INVALID_FILE_HANDLE) {
        a->result = RC_ACCESS_DENIED;
        return -1;
    }
    a->result = RC_OK;
    ResetEndRecordState(a);
    bool found = a->LocateEndRecord();
    FileClose(a->archiveFile);
    a->archiveFile = INVALID_FILE_HANDLE;
    return found ? 1 : 0;
}

}  // namespace

void VolumeExtension(const char* archivePath, std::uint32_t n, std::uint32_t last, char* out,
                     std::size_t capacity) {
    if (n == last) {
        if (GetExtension(archivePath, out, capacity) == nullptr) CopyText(out, capacity, "");
        return;
    }
    std::uint32_t shown = n + 1;
    const char* format = shown < ONE_DIGIT_LIMIT   ? ".z0%u"
                         : shown < TWO_DIGIT_LIMIT ? ".z%u"
                                                   : ".%u";
    FormatText(out, capacity, format, static_cast<unsigned>(shown));
}

std::uint32_t LabelVolumeNumber(const char* label) {
    if (label == nullptr || std::strstr(label, SPANNED_LABEL_MARK) == nullptr) return 0;
    const char* p = label + SPANNED_LABEL_NUMBER_START;
    while (*p == '0' || *p == ' ') ++p;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFull) return 0;  // no volume has such a number
    }
    return negative ? 0 : static_cast<std::uint32_t>(value);
}

int VolumeLabelMatches(const char* path, std::uint32_t n) {
    if (path == nullptr || !IsRemovableDrive(path)) return 0;
    char root[PATH_CAPACITY];
    if (!GetRootPath(path, root, sizeof root)) return 0;
    char label[VOLUME_LABEL_CAPACITY];
    if (!QueryVolumeLabel(root, label, sizeof label)) return 0;
    std::uint32_t number = LabelVolumeNumber(label);
    return number != 0 && number == n + 1 ? 1 : 0;
}

int LocateVolume(ArchiveContext* a, std::uint32_t n, std::uint32_t last, char* out,
                 std::size_t capacity) {
    char base[PATH_CAPACITY];
    CopyText(base, sizeof base, a->archivePath);
    ReplaceExtension(base, ZIP_EXTENSION);
    char keptName[PATH_CAPACITY];
    GetFileName(base, keptName, sizeof keptName);
    char extension[PATH_CAPACITY];
    VolumeExtension(a->archivePath, n, last, extension, sizeof extension);
    VolumeCandidates c;
    BuildCandidates(base, extension, &c);
    bool hasPrompt = a->callbacks.askForVolume.function != nullptr;
    std::int32_t shown = static_cast<std::int32_t>(n + 1);

    // Spanned media are told apart by their labels, split files by their names;
    // the question and the folder the answer gives are handled alike.
    const bool spanned = IsRemovableDrive(c.base);
    const char* accepted = spanned ? AcceptSpanned(c, n, false) : AcceptSplit(c, n);
    while (accepted == nullptr) {
        if (!hasPrompt) {
            RecordFirstResult(a, RC_VOLUME_MISSING);
            return 0;
        }
        char buffer[PATH_CAPACITY];
        if (spanned) {
            GetRootPath(c.base, buffer, sizeof buffer);
            std::size_t length = std::strlen(buffer);
            if (length > 0 && buffer[length - 1] == '\\') buffer[length - 1] = '\0';  // 'A:'
        } else {
            CopyText(buffer, sizeof buffer, c.replaced);
        }
        if (AskForVolume(a, buffer, shown) != 1) {
            RecordFirstResult(a, RC_ABORTED);
            return 0;
        }
        char chosen[PATH_CAPACITY];
        JoinFolder(buffer, keptName, chosen);
        BuildCandidates(chosen, extension, &c);
        accepted = spanned ? AcceptSpanned(c, n, true) : AcceptSplit(c, n);
    }
    CopyText(out, capacity, accepted);
    return 1;
}

bool OpenVolume(ArchiveContext* a, std::uint32_t n) {
    char path[PATH_CAPACITY];
    if (!LocateVolume(a, n, a->lastVolume, path, sizeof path)) return false;
    a->currentVolume = n;
    if (a->archiveFile != INVALID_FILE_HANDLE) FileClose(a->archiveFile);
    a->archiveFile = FileOpen(path, "rb");
    if (a->archiveFile == INVALID_FILE_HANDLE) {
        RecordFirstResult(a, RC_ACCESS_DENIED);
        return false;
    }
    // A volume is read on from the start of its ZIP data: for the last volume
    // behind the stub that is past the stub and its block, not offset 0.
    if (a->volumeDataStart > 0 && n == a->offsetVolume &&
        FileSeek(a->archiveFile, a->volumeDataStart, SEEK_FROM_START) != a->volumeDataStart) {
        RecordFirstResult(a, RC_ACCESS_DENIED);
        return false;
    }
    return true;
}

void FindLastVolume(ArchiveContext* a) {
    char keptName[PATH_CAPACITY];
    GetFileName(a->archivePath, keptName, sizeof keptName);
    ReplaceExtension(keptName, ZIP_EXTENSION);
    ReplaceExtension(a->archivePath, ZIP_EXTENSION);
    if (FileExists(a->archivePath) && TryEndRecord(a, a->archivePath) != 0) return;
    for (;;) {
        char buffer[PATH_CAPACITY];
        CopyText(buffer, sizeof buffer, a->archivePath);
        if (AskForVolume(a, buffer, ASK_LAST_VOLUME) != 1) {
            a->result = RC_ABORTED;
            return;
        }
        JoinFolder(buffer, keptName, a->archivePath);
        if (!FileExists(a->archivePath)) continue;
        if (TryEndRecord(a, a->archivePath) != 0) return;
    }
}

int ReadMultiVolumeDirectory(ArchiveContext* a, const PatternList* include,
                             const PatternList* exclude, EntryList* entries, std::uint32_t first,
                             std::uint32_t last, std::uint64_t offset) {
    char path[PATH_CAPACITY];
    std::uint64_t lastOffset = 0;
    if (first == last) {
        lastOffset = offset;
    } else {
        // The earlier volumes' parts end at the end of their files.
        for (std::uint32_t v = first; v < last; ++v) {
            if (!LocateVolume(a, v, last, path, sizeof path)) return 0;
            if (!ReadVolumeDirectoryPart(a, include, exclude, entries, v == first ? offset : 0,
                                         path, v))
                return 0;
        }
    }
    if (!LocateVolume(a, last, last, path, sizeof path)) return 0;
    int ok = ReadVolumeDirectoryPart(a, include, exclude, entries, lastOffset, path, last);
    a->currentVolume = last;
    return ok;
}

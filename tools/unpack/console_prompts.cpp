// Terminal questions and failure reports of zelto-unpack.
#include "tools/unpack/console_prompts.h"

#include <cstdio>

#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "tools/unpack/terminal.h"

// Turns engine events into terminal text on stderr, leaving stdout to progress and results. The
// volume question uses buffer both ways: its path is shown first, then replaced by the typed
// folder, and 1 or 0 tells the engine to retry or cancel. The failure report joins a code's name,
// number and meaning.
int ConsoleAskForVolume(std::uint32_t, char* buffer, std::uint32_t, std::int32_t volume,
                        std::int32_t) {
    char shown[PATH_CAPACITY];
    ToHostPath(buffer, shown, sizeof shown);
    // The number is printed as it arrives, already counted from one: 3 reads "Volume 3".
    if (volume < 0)
        PrintTo(stderr, "The last volume of the archive (%s) is needed.\n", shown);
    else
        PrintTo(stderr, "Volume %d of the archive is needed (%s).\n", static_cast<int>(volume),
                     shown);
    PrintTo(stderr, "Folder or drive that holds it (empty line to cancel): ");
    std::fflush(stderr);
    char answer[PATH_CAPACITY];
    // Leaving here keeps buffer as it was, since only an accepted answer is written to it.
    if (!ReadInputLine(answer, sizeof answer, true) || answer[0] == '\0') return 0;
    ToEnginePath(answer, buffer, PATH_CAPACITY);
    return 1;
}

// Gives a string literal for every code, never null, so callers can print it or build a
// std::string from it unchecked.
const char* ResultMeaning(ResultCode code) {
    switch (code) {
    case RC_OK: return "no error";
    case RC_ABORTED: return "cancelled";
    case RC_ACCESS_DENIED: return "a file cannot be opened, read or created";
    case RC_NO_MEMORY: return "out of memory";
    case RC_DISK_FULL: return "writing an output file failed";
    case RC_INVALID_REQUEST: return "invalid request";
    case RC_UNSUPPORTED_METHOD: return "compression method or encryption not supported";
    case RC_TARGET_IS_ARCHIVE: return "an entry would overwrite the archive itself";
    case RC_REPLACE_REFUSED: return "an entry would replace an existing file and nobody may be asked";
    case RC_BAD_PASSWORD: return "wrong or missing password";
    case RC_CRC_ERROR: return "CRC-32 mismatch";
    case RC_NOT_IMPLEMENTED: return "not implemented";
    case RC_BAD_DATA: return "damaged archive or compressed data";
    case RC_NOT_AN_ARCHIVE: return "not a ZIP archive";
    case RC_VOLUME_MISSING: return "a volume of the archive is missing";
    default: return "error";
    }
}

// ReportFailure uses this form while no entry has started; a code without a name still shows its
// number.
void ReportResultFailure(ResultCode code) {
    const char* name = ResultCodeName(code);
    PrintTo(stderr, "zelto-unpack: %s (%d): %s\n", name != nullptr ? name : "unknown code",
                 static_cast<int>(code), ResultMeaning(code));
}

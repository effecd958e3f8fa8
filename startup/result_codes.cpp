// Exit codes are what scripts and installers see, so the mapping is a table
// that mirrors the documented exit-code list one row per code.
#include "startup/result_codes.h"

namespace {

struct ExitCodeRow {
    ResultCode code;
    std::uint32_t exitCode;
    const char* name;
};

// The row order carries no meaning, but a code must appear once, because the lookup stops at the
// first match. A null name marks a reserved code, which still has an exit code.
constexpr ExitCodeRow EXIT_CODES[] = {
    {RC_OK, 0, "RC_OK"},
    {RC_NOT_AN_ARCHIVE, 3, "RC_NOT_AN_ARCHIVE"},
    {RC_RESERVED_ARCHIVE, 3, nullptr},
    {RC_UNSUPPORTED_METHOD, 4, "RC_UNSUPPORTED_METHOD"},
    {RC_CRC_ERROR, 4, "RC_CRC_ERROR"},
    {RC_BAD_DATA, 4, "RC_BAD_DATA"},
    {RC_ACCESS_DENIED, 5, "RC_ACCESS_DENIED"},
    {RC_RESERVED_ACCESS_1, 5, nullptr},
    {RC_RESERVED_ACCESS_2, 5, nullptr},
    {RC_DISK_FULL, 6, "RC_DISK_FULL"},
    {RC_NO_MEMORY, 7, "RC_NO_MEMORY"},
    {RC_ABORTED, 9, "RC_ABORTED"},
    {RC_RUN_FAILED, 8, "RC_RUN_FAILED"},
    {RC_INVALID_REQUEST, 8, "RC_INVALID_REQUEST"},
    {RC_TARGET_IS_ARCHIVE, 8, "RC_TARGET_IS_ARCHIVE"},
    {RC_REPLACE_REFUSED, 8, "RC_REPLACE_REFUSED"},
    {RC_BAD_PASSWORD, 8, "RC_BAD_PASSWORD"},
    {RC_NOT_IMPLEMENTED, 8, "RC_NOT_IMPLEMENTED"},
    {RC_VOLUME_MISSING, 8, "RC_VOLUME_MISSING"},
};

const ExitCodeRow* FindRow(ResultCode code) {
    for (const ExitCodeRow& row : EXIT_CODES)
        if (row.code == code) return &row;
    return nullptr;
}

}  // namespace

// RC_CRC_ERROR (28063) gives 4, while a code without a row, such as 28000, falls back to
// EXIT_CODE_OTHER, 8.
std::uint32_t ExitCodeFor(ResultCode code) {
    const ExitCodeRow* row = FindRow(code);
    return row ? row->exitCode : EXIT_CODE_OTHER;
}

// A null result does not prove the code unknown: RC_RESERVED_ARCHIVE has a row and exit code 3 but
// no name.
const char* ResultCodeName(ResultCode code) {
    const ExitCodeRow* row = FindRow(code);
    return row ? row->name : nullptr;
}

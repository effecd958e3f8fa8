// Result codes of the engine and their process exit codes.
#pragma once
#include <cstdint>

using ResultCode = std::int32_t;

constexpr ResultCode RC_OK = 0;
constexpr ResultCode RC_ABORTED = 28001;
constexpr ResultCode RC_ACCESS_DENIED = 28002;
constexpr ResultCode RC_NO_MEMORY = 28003;
constexpr ResultCode RC_DISK_FULL = 28004;
constexpr ResultCode RC_RESERVED_ACCESS_1 = 28005;  // mapped, never recorded
constexpr ResultCode RC_RUN_FAILED = 28007;
constexpr ResultCode RC_INVALID_REQUEST = 28008;
constexpr ResultCode RC_RESERVED_ACCESS_2 = 28009;  // mapped, never recorded
constexpr ResultCode RC_UNSUPPORTED_METHOD = 28048;
constexpr ResultCode RC_TARGET_IS_ARCHIVE = 28058;
// An entry would replace an existing file and the archive forbids asking
// (never-ask): a refusal like RC_TARGET_IS_ARCHIVE, not the user's cancel.
constexpr ResultCode RC_REPLACE_REFUSED = 28059;
constexpr ResultCode RC_BAD_PASSWORD = 28062;
constexpr ResultCode RC_CRC_ERROR = 28063;
constexpr ResultCode RC_NOT_IMPLEMENTED = 28066;
constexpr ResultCode RC_BAD_DATA = 28080;
constexpr ResultCode RC_NOT_AN_ARCHIVE = 28082;
constexpr ResultCode RC_RESERVED_ARCHIVE = 28089;  // mapped, never recorded
constexpr ResultCode RC_VOLUME_MISSING = 28149;

// The process exit code a caller of the executable sees for a code.
std::uint32_t ExitCodeFor(ResultCode code);
// The exit code of every failure without a class of its own; also a dialog
// run whose main dialog could not be created.
constexpr std::uint32_t EXIT_CODE_OTHER = 8;

// The code's name ("RC_BAD_DATA") or nullptr for an unknown code; for tools.
const char* ResultCodeName(ResultCode code);

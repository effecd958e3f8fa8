// The archive's offsets as they stand in the executable: every offset of
// the central directory and the end records counts from the executable's
// first byte, as `zip -A` leaves them, so that standard tools read the
// output without a warning and the stub finds nothing to correct.
#pragma once
#include <cstdint>
#include <string>

#include "tools/pack/output_file.h"

// Appends the archive at path to out with its offsets moved so that they
// hold once its first byte lies at offset base in the output. An archive
// that already counts from elsewhere (data in front of it) is moved by the
// same correction the stub would make. A split set's last volume and an
// archive whose moved offsets would not fit its fields are copied as they
// are. Gives the empty text, or the problem.
std::string AppendArchiveAt(OutputFile* out, const std::string& path, std::uint64_t base);

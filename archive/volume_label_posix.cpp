// Volume labels on posix: there are none, so spanned volumes are found by
// their file names alone.
#include "archive/volume_label.h"

bool QueryVolumeLabel(const char*, char* out, std::size_t capacity) {
    if (out != nullptr && capacity != 0) out[0] = '\0';
    return false;
}

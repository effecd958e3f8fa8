// The label of the medium at a root path ('A:\'), for finding spanned
// volumes. Platform layer: volume_label_win32.cpp, volume_label_posix.cpp.
#pragma once
#include <cstddef>

// True and the label in out (cut to capacity - 1) when the query succeeds;
// false when the drive holds no medium or the platform has no labels. The
// query never shows a system dialog.
bool QueryVolumeLabel(const char* rootPath, char* out, std::size_t capacity);

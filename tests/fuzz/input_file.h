// The fuzz targets that read a file (an archive, an executable, a language
// text) get their input through this: a name in the temporary folder that
// no other fuzzing process uses, and the input written behind a gap of
// zeros at its start.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_input {

// A name of its own per process (and per call when unique is set: the
// platform's INI reader may cache a file it has read under its name).
inline std::string TempPath(const char* stem, const char* suffix, bool unique = false) {
    static const long run = static_cast<long>(std::rand());
    static unsigned long count = 0;
    std::string name = std::string("zelto-fuzz-") + stem + "-" + std::to_string(run);
    if (unique) name += "-" + std::to_string(count++);
    return (std::filesystem::temp_directory_path() / (name + suffix)).string();
}

// Writes data into the file at path, behind offset bytes of zeros; false
// when the file cannot be written.
inline bool WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size, long offset = 0) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    if (offset > 0) std::fseek(f, offset, SEEK_SET);
    if (size > 0) std::fwrite(data, 1, size, f);
    return std::fclose(f) == 0;
}

}  // namespace fuzz_input

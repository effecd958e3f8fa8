#include "tools/unpack/engine_path.h"

#include <filesystem>
#include <string>

#include "paths/host_path.h"

bool EnginePathOf(const char* hostPath, char* out, std::size_t capacity) {
    std::error_code error;
    // UTF-8 both ways: a narrow path would be read in the ANSI page on win32.
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(hostPath), error);
    if (error) return false;
    std::string text = absolute.lexically_normal().u8string();
    if (text.size() >= capacity) return false;
    ToEnginePath(text.c_str(), out, capacity);
    return true;
}

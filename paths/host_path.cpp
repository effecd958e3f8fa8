// Host and engine paths differ only in the separator: the engine always
// uses '\', the host's tools HOST_SEPARATOR.
#include "paths/host_path.h"

#include <cstring>

#include "paths/bounded_text.h"
#include "paths/path_platform.h"

namespace {

// Copies a path into the caller's buffer, then replaces one separator with the other in that copy.
// Both directions go through Translate, whose copy cuts silently, so ToWholeHostPath measures the
// path before it converts.
char* Translate(const char* in, char* out, std::size_t capacity, char from, char to) {
    CopyText(out, capacity, in);
    if (out == nullptr || capacity == 0) return out;
    for (char* c = out; *c != '\0'; ++c)
        if (*c == from) *c = to;
    return out;
}

}  // namespace

char* ToEnginePath(const char* hostPath, char* out, std::size_t capacity) {
    return Translate(hostPath, out, capacity, '/', '\\');
}

char* ToHostPath(const char* enginePath, char* out, std::size_t capacity) {
    return Translate(enginePath, out, capacity, '\\', HOST_SEPARATOR);
}

bool ToWholeHostPath(const char* enginePath, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    // The terminator needs a byte too: with capacity 4, 'abc' passes and 'abcd' is refused.
    if (enginePath == nullptr || std::strlen(enginePath) >= capacity) {
        out[0] = '\0';
        return false;
    }
    ToHostPath(enginePath, out, capacity);
    return true;
}

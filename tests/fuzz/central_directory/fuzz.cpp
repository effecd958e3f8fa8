// Fuzz target of the archive reader: each input is a whole archive file,
// opened and read with the "*.*" pattern the way a run starts. Beyond the
// sanitizers' checks it enforces the reader's safety promise: every target
// path built from a listed name stays below the destination (it starts with
// the destination and has no '..' component).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive_context.h"
#include "archive/entry_list.h"
#include "fuzz/input_file.h"
#include "paths/host_path.h"

namespace {

constexpr char DESTINATION[] = "C:\\dest\\";

bool HasParentComponent(const char* path) {
    const char* p = path;
    while (*p != '\0') {
        const char* end = std::strchr(p, '\\');
        std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length == 2 && p[0] == '.' && p[1] == '.') return true;
        if (end == nullptr) break;
        p = end + 1;
    }
    return false;
}

void CheckTarget(ArchiveContext* archive, const EntryRecord* entry) {
    char target[PATH_CAPACITY];
    BuildTargetPath(archive, entry->name, target, sizeof target);
    const std::size_t prefix = sizeof DESTINATION - 1;
    if (std::strncmp(target, DESTINATION, prefix) != 0 || HasParentComponent(target)) {
        std::fprintf(stderr, "target path leaves the destination: %s\n", target);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string host = fuzz_input::TempPath("directory", ".zip");
    if (!fuzz_input::WriteInput(host, data, size)) return 0;
    char path[PATH_CAPACITY];
    ToEnginePath(host.c_str(), path, sizeof path);

    ArchiveContext archive;
    ExtractOptions options;
    std::memset(&options, 0, sizeof options);
    options.size = EXTRACT_OPTIONS_SIZE;
    options.keepFolders = 1;
    std::strcpy(options.destination, DESTINATION);
    if (archive.Open(path) == RC_OK) {
        archive.SetOptions(OPTIONS_KIND_EXTRACT, &options);
        PatternList* include = NewList(&archive, LIST_KIND_PATTERN);
        AddPattern(&archive, include, "*.*");
        EntryList* entries = NewList(&archive, LIST_KIND_ENTRY);
        archive.ReadDirectory(include, nullptr, nullptr, entries, nullptr);
        for (const RecordNode* n = entries->first; n != nullptr; n = n->next)
            CheckTarget(&archive, static_cast<const EntryRecord*>(n->record));
        FreeList(&archive, entries);
        FreeList(&archive, include);
    }
    archive.Close();
    std::remove(host.c_str());
    return 0;
}

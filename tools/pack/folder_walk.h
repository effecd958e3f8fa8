// The files and folders below a folder, as the ZIP will hold them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ZipItem {
    std::string name;  // relative, '/' separated, folders ending in '/'
    std::string path;  // where it lies on the host
    bool folder;
    std::uint64_t size = 0;     // at the walk; a file may still change
    std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
};

// Every file and folder below root, sorted by name. A link to a file is
// followed: its target's content is packed under the link's name. A link to
// a folder (which may lead in a circle) and a link to nothing are refused
// (*refused set); other kinds of file are skipped with a warning, and so
// are the paths in skipPaths (the builder's own output and temporary
// archive). Gives the empty text, or the problem.
std::string WalkFolder(const std::string& root, const std::vector<std::string>& skipPaths,
                       std::vector<ZipItem>* items, bool* refused);

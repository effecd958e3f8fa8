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
// followed: its target's content is packed under the link's name. The
// paths in skipPaths (the builder's own output and temporary archive) are
// left out. What cannot be packed whole is refused, one sentence for each
// in *problems, and the walk goes on past it, so that one run names every
// one: a link to a folder (which may lead in a circle), a link to nothing, a
// loop of links, a folder that cannot be listed or a file that cannot be
// read, and a file of another kind (FIFO, socket, device). Gives true when
// nothing was refused.
bool WalkFolder(const std::string& root, const std::vector<std::string>& skipPaths, std::vector<ZipItem>* items,
                std::vector<std::string>* problems);

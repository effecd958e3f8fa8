// Where the stub will put each entry on the machine that runs the archive,
// worked out before packing with the stub's own code: its placeholder
// match, its target building (BuildTargetPath) and its containment and name
// rules (ResolveEntryTarget), against the longest destination the settings
// can give. What the stub would cut, refuse or fail on is found here, so the
// builder refuses exactly that.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/pack/config_block_writer.h"

class ArchiveContext;

// The folder taken for the executable's own (an empty destination) and for
// the current folder (a relative one): where a browser saves it, for a user
// name of Windows' longest, 20 characters.
constexpr char LONGEST_EXECUTABLE_FOLDER[] = "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\Downloads";
// The most UTF-16 units Windows takes in one name of a path.
constexpr std::size_t WINDOWS_NAME_UNITS = 255;

// The destination at its longest, as the stub derives it from the settings:
// in mode 0 a leading placeholder stands for its folder's longest usual form
// (a 64-bit Windows running the 32-bit stub, the user name as above) and an
// empty destination for the executable's folder; a relative destination lies
// below the current folder, taken as the executable's.
std::string LongestDestination(const pack::PackSettings& settings);

enum class TargetVerdict {
    FITS,          // below: the resolved target below the destination
    NAME_CUT,      // the stored name is longer than the stub reads (STORED_NAME_LIMIT)
    TOO_LONG,      // length: the target's bytes, more than PATH_CAPACITY - 1
    REFUSED,       // the stub's containment and name rules refuse it
    NAME_TOO_LONG,  // length: the UTF-16 units of one name, more than WINDOWS_NAME_UNITS
    // length: the bytes of the temporary file that replaces an existing
    // target at its longest, more than PATH_CAPACITY - 1 (a file entry whose
    // own target fits, with a short name in a deep folder)
    REPLACEMENT_TOO_LONG
};

struct EntryTarget {
    TargetVerdict verdict = TargetVerdict::FITS;
    std::string below;       // FITS: the resolved target below the destination, '\' separated
    std::size_t length = 0;  // TOO_LONG, NAME_TOO_LONG
};

// The engine set up as the stub sets it up for its extraction into one
// destination.
class TargetResolver {
public:
    explicit TargetResolver(const std::string& destination);
    ~TargetResolver();
    TargetResolver(const TargetResolver&) = delete;
    TargetResolver& operator=(const TargetResolver&) = delete;

    // The target of the entry named name (the engine's form, as ReadDirectory
    // gives it) whose name was storedLength bytes in the archive.
    EntryTarget Resolve(const std::string& name, std::uint32_t storedLength) const;

private:
    std::unique_ptr<ArchiveContext> archive_;
};

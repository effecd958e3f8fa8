#include "tools/pack/offset_shift.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "archive/little_endian.h"

namespace {

constexpr std::uint32_t END_SIGNATURE = 0x06054B50;
constexpr std::uint32_t LOCATOR_SIGNATURE = 0x07064B50;
constexpr std::uint32_t ZIP64_END_SIGNATURE = 0x06064B50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014B50;
constexpr std::size_t END_SIZE = 22;
constexpr std::size_t LOCATOR_SIZE = 20;
constexpr std::size_t ZIP64_END_SIZE = 56;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::uint64_t MAX_TAIL = END_SIZE + 65535 + LOCATOR_SIZE + ZIP64_END_SIZE;
constexpr std::uint32_t MARK32 = 0xFFFFFFFF;
constexpr std::uint16_t ZIP64_EXTRA = 0x0001;

void WriteLE64(std::uint8_t* p, std::uint64_t v) {
    WriteLE32(p, static_cast<std::uint32_t>(v));
    WriteLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

bool ReadAt(std::ifstream& in, std::uint64_t at, std::size_t count, std::vector<std::uint8_t>* out) {
    out->resize(count);
    in.seekg(static_cast<std::streamoff>(at));
    return count == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(count)));
}

// Moves the local header offsets of the directory in place; false when one
// does not fit or the directory is not as its records say.
bool MoveDirectory(std::vector<std::uint8_t>* directory, std::size_t length, std::int64_t shift) {
    std::uint8_t* d = directory->data();
    std::size_t p = 0;
    while (p < length) {
        if (p + CENTRAL_SIZE > length || ReadLE32(d + p) != CENTRAL_SIGNATURE) return false;
        std::size_t nameLength = ReadLE16(d + p + 28), extraLength = ReadLE16(d + p + 30),
                    commentLength = ReadLE16(d + p + 32);
        std::size_t next = p + CENTRAL_SIZE + nameLength + extraLength + commentLength;
        if (next > length) return false;
        std::uint32_t offset32 = ReadLE32(d + p + 42);
        if (offset32 != MARK32) {
            std::int64_t moved = static_cast<std::int64_t>(offset32) + shift;
            if (moved < 0 || moved >= static_cast<std::int64_t>(MARK32)) return false;
            WriteLE32(d + p + 42, static_cast<std::uint32_t>(moved));
        } else {
            // The Zip64 block holds the sizes first when their fields are marked.
            std::size_t e = p + CENTRAL_SIZE + nameLength, end = e + extraLength;
            bool moved = false;
            while (e + 4 <= end) {
                std::uint16_t id = ReadLE16(d + e), size = ReadLE16(d + e + 2);
                if (id == ZIP64_EXTRA) {
                    std::size_t field = e + 4;
                    if (ReadLE32(d + p + 24) == MARK32) field += 8;
                    if (ReadLE32(d + p + 20) == MARK32) field += 8;
                    if (field + 8 > e + 4 + size) return false;
                    WriteLE64(d + field, ReadLE64(d + field) + static_cast<std::uint64_t>(shift));
                    moved = true;
                    break;
                }
                e += 4 + size;
            }
            if (!moved) return false;
        }
        p = next;
    }
    return true;
}

}  // namespace

std::string AppendArchiveAt(OutputFile* out, const std::string& path, std::uint64_t base) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "cannot read " + path + ": " + std::strerror(errno);
    const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    const std::uint64_t tailStart = size > MAX_TAIL ? size - MAX_TAIL : 0;
    std::vector<std::uint8_t> tail;
    if (!ReadAt(in, tailStart, static_cast<std::size_t>(size - tailStart), &tail)) return "cannot read " + path;

    // The last end record with room for itself behind it.
    std::int64_t end = -1;
    for (std::int64_t i = static_cast<std::int64_t>(tail.size()) - static_cast<std::int64_t>(END_SIZE); i >= 0; --i) {
        if (ReadLE32(&tail[static_cast<std::size_t>(i)]) == END_SIGNATURE) {
            end = i;
            break;
        }
    }
    std::uint8_t* e = end >= 0 ? &tail[static_cast<std::size_t>(end)] : nullptr;
    bool split = e && (ReadLE16(e + 4) != 0 || ReadLE16(e + 6) != 0);
    std::uint64_t directoryAt = 0, directorySize = 0, storedDirectory = 0;
    std::uint8_t* zip64End = nullptr;
    std::uint8_t* locator = nullptr;
    if (e && !split) {
        directorySize = ReadLE32(e + 12);
        storedDirectory = ReadLE32(e + 16);
        std::uint64_t recordsAt = tailStart + static_cast<std::uint64_t>(end);
        if (end >= static_cast<std::int64_t>(LOCATOR_SIZE + ZIP64_END_SIZE) &&
            ReadLE32(e - LOCATOR_SIZE) == LOCATOR_SIGNATURE &&
            ReadLE32(e - LOCATOR_SIZE - ZIP64_END_SIZE) == ZIP64_END_SIGNATURE) {
            locator = e - LOCATOR_SIZE;
            zip64End = locator - ZIP64_END_SIZE;  // a version-1 record, as every writer makes it
            split = ReadLE32(zip64End + 16) != 0 || ReadLE32(zip64End + 20) != 0 || ReadLE32(locator + 4) != 0;
            directorySize = ReadLE64(zip64End + 40);
            storedDirectory = ReadLE64(zip64End + 48);
            recordsAt -= LOCATOR_SIZE + ZIP64_END_SIZE;
        }
        directoryAt = recordsAt >= directorySize ? recordsAt - directorySize : 0;
    }
    std::vector<std::uint8_t> directory;
    const std::int64_t shift = static_cast<std::int64_t>(directoryAt) - static_cast<std::int64_t>(storedDirectory) +
                               static_cast<std::int64_t>(base);
    bool movable = e && !split && directoryAt + directorySize <= size &&
                   ReadAt(in, directoryAt, static_cast<std::size_t>(directorySize), &directory) &&
                   MoveDirectory(&directory, directory.size(), shift);
    if (movable) {
        std::uint64_t moved = storedDirectory + static_cast<std::uint64_t>(shift);
        if (zip64End) {
            WriteLE64(zip64End + 48, moved);
            WriteLE64(locator + 8, ReadLE64(locator + 8) + static_cast<std::uint64_t>(shift));
        }
        if (ReadLE32(e + 16) != MARK32) {
            if (moved >= MARK32) movable = false;
            else WriteLE32(e + 16, static_cast<std::uint32_t>(moved));
        }
    }
    // Everything in front of the directory as it is, then the moved records.
    std::uint64_t keep = movable ? directoryAt : size;
    in.clear();
    in.seekg(0);
    std::vector<char> chunk(1 << 20);
    for (std::uint64_t left = keep; left > 0;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        if (!in.read(chunk.data(), static_cast<std::streamsize>(n))) return "cannot read " + path;
        if (!WriteOutput(out, chunk.data(), n)) return "cannot write " + out->finalPath + ": " + std::strerror(errno);
        left -= n;
    }
    if (!movable) return "";
    std::uint64_t recordsFrom = directoryAt + directorySize;
    if (!WriteOutput(out, directory.data(), directory.size()) ||
        !WriteOutput(out, tail.data() + (recordsFrom - tailStart), static_cast<std::size_t>(size - recordsFrom)))
        return "cannot write " + out->finalPath + ": " + std::strerror(errno);
    return "";
}

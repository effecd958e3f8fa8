/*
 * Copies a ZIP archive into the output and corrects its offsets on the way. The end of the file is
 * read into memory and searched for the end records, which tell where the central directory lies;
 * the directory is then read and moved by one common shift. Changes are made only to these copies
 * in memory, never to the input file. If a step finds the records unfit to move, the copies are
 * dropped and the file goes out byte for byte.
 */
#include "tools/pack/offset_shift.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/zip_format.h"
#include "tools/pack/host_files.h"

namespace {

// The end record, the Zip64 locator and end record, and the longest comment.
constexpr std::uint64_t MAX_TAIL = END_RECORD_SIZE + 65535 + ZIP64_LOCATOR_SIZE + ZIP64_END_RECORD_READ_SIZE;

using InputStream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Gives exactly count bytes or fails; a short read is a failure. A count of 0 needs only the seek,
// as for the directory of an empty archive.
bool ReadAt(std::FILE* in, std::uint64_t at, std::size_t count, std::vector<std::uint8_t>* out) {
    out->resize(count);
    return SeekHostFile(in, at) && (count == 0 || std::fread(out->data(), 1, count, in) == count);
}

// Moves the local header offsets of the directory in place; false when one
// does not fit or the directory is not as its records say.
bool MoveDirectory(std::vector<std::uint8_t>* directory, std::size_t length, std::int64_t shift) {
    std::uint8_t* d = directory->data();
    std::size_t p = 0;
    while (p < length) {
        // The whole fixed part must lie inside the directory before its length fields are read,
        // and the signature shows that the last step landed on an entry.
        if (p + CENTRAL_HEADER_SIZE > length || ReadLE32(d + p) != CENTRAL_HEADER_SIGNATURE) return false;
        std::size_t nameLength = ReadLE16(d + p + CH_NAME_LENGTH), extraLength = ReadLE16(d + p + CH_EXTRA_LENGTH),
                    commentLength = ReadLE16(d + p + CH_COMMENT_LENGTH);
        std::size_t next = p + CENTRAL_HEADER_SIZE + nameLength + extraLength + commentLength;
        if (next > length) return false;
        std::uint32_t offset32 = ReadLE32(d + p + CH_LOCAL_HEADER_OFFSET);
        if (offset32 != ZIP64_MARKER_32) {
            std::int64_t moved = static_cast<std::int64_t>(offset32) + shift;
            // The marker value itself is refused as well: written here, it would send readers to a
            // Zip64 block that the entry may not have.
            if (moved < 0 || moved >= static_cast<std::int64_t>(ZIP64_MARKER_32)) return false;
            WriteLE32(d + p + CH_LOCAL_HEADER_OFFSET, static_cast<std::uint32_t>(moved));
        } else {
            // The Zip64 block holds the sizes first when their fields are marked.
            std::size_t e = p + CENTRAL_HEADER_SIZE + nameLength, end = e + extraLength;
            bool moved = false;
            while (e + EXTRA_BLOCK_HEADER_SIZE <= end) {
                std::uint16_t id = ReadLE16(d + e), size = ReadLE16(d + e + 2);
                if (id == EXTRA_ID_ZIP64) {
                    std::size_t field = e + EXTRA_BLOCK_HEADER_SIZE;
                    // Each marked size puts 8 bytes in front of the offset, so with both marked
                    // the offset starts 16 bytes into the block's data, and with neither at its
                    // first byte.
                    if (ReadLE32(d + p + CH_UNCOMPRESSED_SIZE) == ZIP64_MARKER_32) field += 8;
                    if (ReadLE32(d + p + CH_COMPRESSED_SIZE) == ZIP64_MARKER_32) field += 8;
                    if (field + 8 > e + EXTRA_BLOCK_HEADER_SIZE + size) return false;
                    // Unsigned addition wraps around, so a negative shift subtracts as it should.
                    WriteLE64(d + field, ReadLE64(d + field) + static_cast<std::uint64_t>(shift));
                    moved = true;
                    break;
                }
                e += EXTRA_BLOCK_HEADER_SIZE + size;
            }
            // The field was marked but no Zip64 block holds the real offset, so there is nothing
            // to move.
            if (!moved) return false;
        }
        p = next;
    }
    return true;
}

}  // namespace

std::string AppendArchiveAt(OutputFile* out, const std::string& path, std::uint64_t base) {
    InputStream stream(OpenHostFile(path, "rb"), std::fclose);
    std::FILE* in = stream.get();
    if (!in) return "cannot read " + path + ": " + std::strerror(errno);
    if (std::fseek(in, 0, SEEK_END) != 0) return "cannot read " + path;
    const std::int64_t length = TellHostFile(in);
    if (length < 0) return "cannot read " + path;
    const std::uint64_t size = static_cast<std::uint64_t>(length);
    const std::uint64_t tailStart = size > MAX_TAIL ? size - MAX_TAIL : 0;
    std::vector<std::uint8_t> tail;
    if (!ReadAt(in, tailStart, static_cast<std::size_t>(size - tailStart), &tail)) return "cannot read " + path;

    // The last end record with room for itself behind it.
    std::int64_t end = -1;
    // The index is signed because a file shorter than an end record makes it negative at once, and
    // the loop then does not run.
    for (std::int64_t i = static_cast<std::int64_t>(tail.size()) - static_cast<std::int64_t>(END_RECORD_SIZE); i >= 0; --i) {
        if (ReadLE32(&tail[static_cast<std::size_t>(i)]) == END_RECORD_SIGNATURE) {
            end = i;
            break;
        }
    }
    std::uint8_t* e = end >= 0 ? &tail[static_cast<std::size_t>(end)] : nullptr;
    bool split = e && (ReadLE16(e + END_THIS_DISK) != 0 || ReadLE16(e + END_DIRECTORY_DISK) != 0);
    std::uint64_t directoryAt = 0, directorySize = 0, storedDirectory = 0;
    std::uint8_t* zip64End = nullptr;
    std::uint8_t* locator = nullptr;
    if (e && !split) {
        directorySize = ReadLE32(e + END_DIRECTORY_SIZE);
        storedDirectory = ReadLE32(e + END_DIRECTORY_OFFSET);
        std::uint64_t recordsAt = tailStart + static_cast<std::uint64_t>(end);
        // The room in front is checked first, since both Zip64 records are read at fixed distances
        // before the end record.
        if (end >= static_cast<std::int64_t>(ZIP64_LOCATOR_SIZE + ZIP64_END_RECORD_READ_SIZE) &&
            ReadLE32(e - ZIP64_LOCATOR_SIZE) == ZIP64_LOCATOR_SIGNATURE &&
            ReadLE32(e - ZIP64_LOCATOR_SIZE - ZIP64_END_RECORD_READ_SIZE) == ZIP64_END_RECORD_SIGNATURE) {
            locator = e - ZIP64_LOCATOR_SIZE;
            zip64End = locator - ZIP64_END_RECORD_READ_SIZE;  // a version-1 record, as every writer makes it
            split = ReadLE32(zip64End + ZIP64_END_THIS_DISK) != 0 || ReadLE32(zip64End + ZIP64_END_DIRECTORY_DISK) != 0 ||
                    ReadLE32(locator + LOCATOR_END_RECORD_DISK) != 0;
            directorySize = ReadLE64(zip64End + ZIP64_END_DIRECTORY_SIZE);
            storedDirectory = ReadLE64(zip64End + ZIP64_END_DIRECTORY_OFFSET);
            recordsAt -= ZIP64_LOCATOR_SIZE + ZIP64_END_RECORD_READ_SIZE;
        }
        // The directory ends where the end records begin, so its real place follows from its size.
        // The stored offset may be wrong when data lies in front of the archive.
        directoryAt = recordsAt >= directorySize ? recordsAt - directorySize : 0;
    }
    std::vector<std::uint8_t> directory;
    // The first difference is what the archive's own offsets are off by, and base is added to it.
    // With the directory at 1100, a stored offset of 1000 and a base of 5000 the shift is 5100: a
    // local header stored as 0 really lies at 100 and becomes 5100 in the output.
    const std::int64_t shift = static_cast<std::int64_t>(directoryAt) - static_cast<std::int64_t>(storedDirectory) +
                               static_cast<std::int64_t>(base);
    bool movable = e && !split && directoryAt + directorySize <= size &&
                   ReadAt(in, directoryAt, static_cast<std::size_t>(directorySize), &directory) &&
                   MoveDirectory(&directory, directory.size(), shift);
    if (movable) {
        std::uint64_t moved = storedDirectory + static_cast<std::uint64_t>(shift);
        if (zip64End) {
            WriteLE64(zip64End + ZIP64_END_DIRECTORY_OFFSET, moved);
            WriteLE64(locator + LOCATOR_END_RECORD_OFFSET, ReadLE64(locator + LOCATOR_END_RECORD_OFFSET) + static_cast<std::uint64_t>(shift));
        }
        // A marked field stays as it is, because it sends readers to the Zip64 record changed
        // above.
        if (ReadLE32(e + END_DIRECTORY_OFFSET) != ZIP64_MARKER_32) {
            // Giving up this late leaves no trace in the output: nothing has been written yet, and
            // the changed copies are not used.
            if (moved >= ZIP64_MARKER_32) movable = false;
            else WriteLE32(e + END_DIRECTORY_OFFSET, static_cast<std::uint32_t>(moved));
        }
    }
    // Everything in front of the directory as it is, then the moved records.
    std::uint64_t keep = movable ? directoryAt : size;
    if (!SeekHostFile(in, 0)) return "cannot read " + path;
    std::vector<char> chunk(1 << 20);
    for (std::uint64_t left = keep; left > 0;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        if (std::fread(chunk.data(), 1, n, in) != n) return "cannot read " + path;
        if (!WriteOutput(out, chunk.data(), n)) return "cannot write " + out->finalPath + ": " + std::strerror(errno);
        left -= n;
    }
    if (!movable) return "";
    std::uint64_t recordsFrom = directoryAt + directorySize;
    // The rest of the tail holds the Zip64 records, if there are any, the end record and the
    // archive's comment, and it follows the directory directly.
    if (!WriteOutput(out, directory.data(), directory.size()) ||
        !WriteOutput(out, tail.data() + (recordsFrom - tailStart), static_cast<std::size_t>(size - recordsFrom)))
        return "cannot write " + out->finalPath + ": " + std::strerror(errno);
    return "";
}

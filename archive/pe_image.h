// The few fields of a Windows executable's headers that the archive code
// needs: where its certificate table (the signature) lies and where its
// checksum is kept. Pure reading of bytes, no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

// Enough of a file's start to hold the DOS header and, for every usual
// linker, the PE headers up to the data directories.
constexpr std::uint32_t PE_HEADERS_READ_SIZE = 1024;

struct PeLayout {
    std::uint32_t checksumOffset;        // file offset of the optional header's CheckSum
    std::uint32_t securityEntryOffset;   // file offset of the security data directory entry
    std::uint32_t certificateOffset;     // the table's file offset (0: none)
    std::uint32_t certificateSize;       // its size in bytes (0: none)
};

// Reads the layout from the first length bytes of a file. False when they
// do not hold a PE32 or PE32+ image's headers with a security directory.
bool ReadPeLayout(const std::uint8_t* bytes, std::size_t length, PeLayout* layout);

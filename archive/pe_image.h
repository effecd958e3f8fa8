// The fields of a Windows executable's headers that the archive code and the
// builder need, each offset named once (Microsoft's PE/COFF format document):
// where the certificate table (the signature) lies and where the checksum is
// kept, and for the builder the section table and the data directories.
// Pure reading of bytes, no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

// Enough of a file's start to hold the DOS header and, for every usual
// linker, the PE headers up to the data directories.
constexpr std::uint32_t PE_HEADERS_READ_SIZE = 1024;

// The DOS header's e_lfanew: the file offset of the PE signature.
constexpr std::uint32_t DOS_NEW_HEADER_FIELD = 0x3C;
constexpr std::uint32_t PE_SIGNATURE = 0x00004550;  // "PE\0\0"
constexpr std::uint32_t PE_SIGNATURE_SIZE = 4;
// The COFF header, behind the signature.
constexpr std::uint32_t COFF_HEADER_SIZE = 20;
constexpr std::uint32_t COFF_SECTION_COUNT_FIELD = 2;
constexpr std::uint32_t COFF_OPTIONAL_HEADER_SIZE_FIELD = 16;
// The optional header, behind the COFF header; its fields up to CheckSum lie
// at the same offsets in both kinds.
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr std::uint32_t OPTIONAL_INITIALIZED_DATA_SIZE_FIELD = 8;
constexpr std::uint32_t OPTIONAL_SECTION_ALIGNMENT_FIELD = 32;
constexpr std::uint32_t OPTIONAL_FILE_ALIGNMENT_FIELD = 36;
constexpr std::uint32_t OPTIONAL_IMAGE_SIZE_FIELD = 56;
constexpr std::uint32_t OPTIONAL_CHECKSUM_FIELD = 64;
// NumberOfRvaAndSizes; the data directories follow it.
constexpr std::uint32_t PE32_DIRECTORY_COUNT_FIELD = 92;
constexpr std::uint32_t PE32_PLUS_DIRECTORY_COUNT_FIELD = 108;
// A data directory entry: an address (a file offset for the security
// directory) and a size.
constexpr std::uint32_t DIRECTORY_ENTRY_SIZE = 8;
constexpr std::uint32_t RESOURCE_DIRECTORY = 2;
constexpr std::uint32_t SECURITY_DIRECTORY = 4;
// A section header of the section table, behind the optional header.
constexpr std::uint32_t SECTION_HEADER_SIZE = 40;
constexpr std::uint32_t SECTION_VIRTUAL_SIZE_FIELD = 8;
constexpr std::uint32_t SECTION_ADDRESS_FIELD = 12;
constexpr std::uint32_t SECTION_RAW_SIZE_FIELD = 16;
constexpr std::uint32_t SECTION_RAW_POINTER_FIELD = 20;
constexpr std::uint32_t SECTION_CHARACTERISTICS_FIELD = 36;

// Where the headers lie, as file offsets.
struct PeHeaders {
    std::uint32_t coff;            // the COFF header
    std::uint32_t optional;        // the optional header
    std::uint32_t optionalSize;
    std::uint16_t magic;           // PE32_MAGIC or PE32_PLUS_MAGIC
    std::uint32_t sectionCount;
    std::uint32_t sections;        // the section table
    std::uint32_t directoryCount;
    std::uint32_t directories;     // the first data directory entry
};

// Reads the headers from the first length bytes of a file. False when they
// do not hold a PE32 or PE32+ image's headers up to the directory count.
// The section table and the directories themselves are not checked.
bool ReadPeHeaders(const std::uint8_t* bytes, std::size_t length, PeHeaders* headers);

struct PeLayout {
    std::uint32_t checksumOffset;        // file offset of the optional header's CheckSum
    std::uint32_t securityEntryOffset;   // file offset of the security data directory entry
    std::uint32_t certificateOffset;     // the table's file offset (0: none)
    std::uint32_t certificateSize;       // its size in bytes (0: none)
};

// Reads the layout from the first length bytes of a file. False when they
// do not hold a PE32 or PE32+ image's headers with a security directory.
bool ReadPeLayout(const std::uint8_t* bytes, std::size_t length, PeLayout* layout);

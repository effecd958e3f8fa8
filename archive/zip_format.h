// Record layouts of the ZIP format as the reader uses them (ZIP application
// note, APPNOTE.TXT), and little-endian field access.
#pragma once
#include <cstdint>

#include "archive/little_endian.h"

// Signatures (APPNOTE 4.3.7, 4.3.12, 4.3.16, 4.3.14, 4.3.15).
constexpr std::uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50;
constexpr std::uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014B50;
constexpr std::uint32_t END_RECORD_SIGNATURE = 0x06054B50;
constexpr std::uint32_t ZIP64_END_RECORD_SIGNATURE = 0x06064B50;
constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50;
constexpr std::uint32_t SIGNATURE_SIZE = 4;

// End-of-central-directory record (APPNOTE 4.3.16).
constexpr std::uint32_t END_THIS_DISK = 4;
constexpr std::uint32_t END_DIRECTORY_DISK = 6;
constexpr std::uint32_t END_ENTRIES_ON_DISK = 8;
constexpr std::uint32_t END_TOTAL_ENTRIES = 10;
constexpr std::uint32_t END_DIRECTORY_SIZE = 12;
constexpr std::uint32_t END_DIRECTORY_OFFSET = 16;
constexpr std::uint32_t END_COMMENT_LENGTH = 20;
// The end record is looked for in this many bytes at the end of the file.
constexpr std::uint32_t END_RECORD_SEARCH_WINDOW = 16384;
// The comment buffer has this many zero bytes of room behind the comment.
constexpr std::uint32_t COMMENT_SLACK = 255;

// Record sizes (APPNOTE 4.3.16, 4.3.15, 4.3.14: a version-1 Zip64 end record,
// as every writer makes it).
constexpr std::uint32_t END_RECORD_SIZE = 22;
constexpr std::uint32_t ZIP64_LOCATOR_SIZE = 20;
constexpr std::uint32_t ZIP64_END_RECORD_READ_SIZE = 56;

// Zip64 end-of-central-directory locator (APPNOTE 4.3.15).
constexpr std::uint32_t LOCATOR_END_RECORD_DISK = 4;
constexpr std::uint32_t LOCATOR_END_RECORD_OFFSET = 8;
constexpr std::uint32_t LOCATOR_TOTAL_DISKS = 16;
// Zip64 end-of-central-directory record (APPNOTE 4.3.14).
constexpr std::uint32_t ZIP64_END_RECORD_SIZE_FIELD = 4;
constexpr std::uint32_t ZIP64_END_VERSION_MADE_BY = 12;
constexpr std::uint32_t ZIP64_END_VERSION_NEEDED = 14;
constexpr std::uint32_t ZIP64_END_ENTRIES_ON_DISK = 24;
constexpr std::uint32_t ZIP64_END_THIS_DISK = 16;
constexpr std::uint32_t ZIP64_END_DIRECTORY_DISK = 20;
constexpr std::uint32_t ZIP64_END_TOTAL_ENTRIES = 32;
constexpr std::uint32_t ZIP64_END_DIRECTORY_SIZE = 40;
constexpr std::uint32_t ZIP64_END_DIRECTORY_OFFSET = 48;
// The smallest file that can hold a Zip64 end record, its locator and the end record.
constexpr std::uint32_t ZIP64_SMALLEST_FILE = 76;
// The record's size field counts the bytes behind its first 12.
constexpr std::uint32_t ZIP64_END_RECORD_LEADING_BYTES = 12;

// Markers saying a value lives in the Zip64 extra block (APPNOTE 4.4.1.4).
constexpr std::uint16_t ZIP64_MARKER_16 = 0xFFFF;
constexpr std::uint32_t ZIP64_MARKER_32 = 0xFFFFFFFF;

// Local file header (APPNOTE 4.3.7).
constexpr std::uint32_t LOCAL_HEADER_SIZE = 30;
constexpr std::uint32_t LOCAL_HEADER_VERSION_NEEDED_OFFSET = 4;
constexpr std::uint32_t LOCAL_HEADER_FLAGS_OFFSET = 6;
constexpr std::uint32_t LOCAL_HEADER_METHOD_OFFSET = 8;
constexpr std::uint32_t LOCAL_HEADER_DOS_TIME_OFFSET = 10;
constexpr std::uint32_t LOCAL_HEADER_DOS_DATE_OFFSET = 12;
constexpr std::uint32_t LOCAL_HEADER_CRC32_OFFSET = 14;
constexpr std::uint32_t LOCAL_HEADER_COMPRESSED_SIZE_OFFSET = 18;
constexpr std::uint32_t LOCAL_HEADER_UNCOMPRESSED_SIZE_OFFSET = 22;
constexpr std::uint32_t LOCAL_HEADER_NAME_LENGTH_OFFSET = 26;
constexpr std::uint32_t LOCAL_HEADER_EXTRA_LENGTH_OFFSET = 28;

// Central-directory file header (APPNOTE 4.3.12).
constexpr std::uint32_t CENTRAL_HEADER_SIZE = 46;
constexpr std::uint32_t CH_VERSION_MADE_BY = 4;
constexpr std::uint32_t CH_VERSION_NEEDED = 6;
constexpr std::uint32_t CH_FLAGS = 8;
constexpr std::uint32_t CH_METHOD = 10;
constexpr std::uint32_t CH_DOS_TIME = 12;
constexpr std::uint32_t CH_DOS_DATE = 14;
constexpr std::uint32_t CH_CRC32 = 16;
constexpr std::uint32_t CH_COMPRESSED_SIZE = 20;
constexpr std::uint32_t CH_UNCOMPRESSED_SIZE = 24;
constexpr std::uint32_t CH_NAME_LENGTH = 28;
constexpr std::uint32_t CH_EXTRA_LENGTH = 30;
constexpr std::uint32_t CH_COMMENT_LENGTH = 32;
constexpr std::uint32_t CH_DISK_NUMBER = 34;
constexpr std::uint32_t CH_INTERNAL_ATTRIBUTES = 36;
constexpr std::uint32_t CH_EXTERNAL_ATTRIBUTES = 38;
constexpr std::uint32_t CH_LOCAL_HEADER_OFFSET = 42;

// General-purpose flag bits (APPNOTE 4.4.4).
constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr std::uint16_t FLAG_LZMA_END_MARKER = 0x0002;  // bit 1 of an LZMA entry: an end marker ends its stream
constexpr std::uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;  // bit 3
constexpr std::uint16_t FLAG_STRONG_ENCRYPTION = 0x0040;  // bit 6
constexpr std::uint16_t FLAG_UTF8_NAME = 0x0800;  // bit 11, language encoding
// Host system in the high byte of "version made by" (APPNOTE 4.4.2).
constexpr std::uint32_t HOST_MS_DOS = 0;

// Stored names are read up to this many bytes, room for 255 characters of
// up to four UTF-8 bytes; the rest is skipped.
constexpr std::uint32_t STORED_NAME_LIMIT = 255 * 4;

// Extra-field blocks (APPNOTE 4.5, 4.6.9; WinZip AES appendix E.3).
constexpr std::uint32_t EXTRA_BLOCK_HEADER_SIZE = 4;
constexpr std::uint16_t EXTRA_ID_ZIP64 = 0x0001;
constexpr std::uint16_t EXTRA_ID_AES = 0x9901;
constexpr std::uint16_t EXTRA_ID_UNICODE_PATH = 0x7075;  // Info-ZIP Unicode Path
constexpr std::uint16_t EXTRA_ID_EXTENDED_TIMESTAMP = 0x5455;  // Info-ZIP "UT"
// Zip64 extended information: all four values at fixed places from the block start.
constexpr std::uint32_t ZIP64_BLOCK_FULL_SIZE = 32;
constexpr std::uint32_t ZIP64_BLOCK_UNCOMPRESSED = 4;
constexpr std::uint32_t ZIP64_BLOCK_COMPRESSED = 12;
constexpr std::uint32_t ZIP64_BLOCK_OFFSET = 20;
constexpr std::uint32_t ZIP64_BLOCK_DISK = 28;
// WinZip AES: strength at 8 (1, 2, 3), method of the encrypted data at 9.
constexpr std::uint32_t AES_BLOCK_MIN_SIZE = 11;
constexpr std::uint32_t AES_BLOCK_VENDOR_VERSION = 4;  // 2 for AE-2: no CRC stored
constexpr std::uint32_t AES_BLOCK_VENDOR_ID = 6;       // "AE"
constexpr std::uint32_t AES_BLOCK_STRENGTH = 8;
constexpr std::uint32_t AES_BLOCK_METHOD = 9;
// Strengths 1, 2, 3: 128, 192 and 256-bit keys.
constexpr std::uint8_t AES_STRENGTH_FIRST = 1;
constexpr std::uint8_t AES_STRENGTH_LAST = 3;
constexpr std::uint32_t METHOD_WINZIP_AES = 99;
// Compression methods beyond inflate's (APPNOTE 4.4.5).
constexpr std::uint32_t METHOD_BZIP2 = 12;
constexpr std::uint32_t METHOD_LZMA = 14;
// Unicode Path: version (1) at 4, CRC-32 of the stored name at 5, UTF-8 name from 9.
constexpr std::uint32_t UNICODE_PATH_VERSION = 4;
constexpr std::uint32_t UNICODE_PATH_NAME_CRC = 5;
constexpr std::uint32_t UNICODE_PATH_NAME = 9;
constexpr std::uint8_t UNICODE_PATH_VERSION_1 = 1;


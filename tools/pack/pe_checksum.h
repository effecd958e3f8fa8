// The PE checksum of a finished executable, written into its optional
// header. Windows checks it for drivers and some loaders and scanners weigh
// it; the stub's own value no longer fits once the archive is appended.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The checksum of the whole content of stream (opened for reading), with the
// field at checksumOffset counted as zero.
bool ComputePeChecksum(std::FILE* stream, std::uint32_t checksumOffset, std::uint32_t* checksum);

// Computes and writes the checksum into stream (opened for update). A file
// without PE headers is left as it is. Gives the empty text, or the problem.
std::string StampPeChecksum(std::FILE* stream);

// A quick look at whether a file is worth the slow encoders (LZMA, bzip2):
// libdeflate's fastest level over samples spread across the file. Data
// that is already compressed or random gains nothing from any method, and
// LZMA spends as long on it as on text (tens of seconds for a few dozen
// MiB), only for the entry to be stored in the end. The samples depend on
// the file's size alone, so every host decides alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct libdeflate_compressor;

// Where the samples lie: (offset, length) pairs, the whole file when it is small.
std::vector<std::pair<std::uint64_t, std::size_t>> ProbeSamples(std::uint64_t fileSize);
// True when the samples, size bytes one after another, shrink by less than
// 1 % under fast deflate; fast is a level 1 compressor.
bool LooksIncompressible(libdeflate_compressor* fast, const std::uint8_t* samples, std::size_t size);

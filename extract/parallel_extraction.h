// Extraction on every core. In a single-file archive the entries are decoded
// by worker threads, each with its own decoder state, its own handle on the
// archive and its own output file, while the main thread does every step a
// user or caller sees, in entry order and with the same arguments as the
// one-thread walk: each announcement after the previous entry's end, the
// progress reports of each entry's chunks, the questions, the result. A
// question is asked only where the one-thread walk asks it, because the
// entry that needs one (an existing target, a password, any failure) is
// taken by the main thread itself once every earlier entry has ended and
// everything later entries wrote is gone again; so after any failure or
// cancel the files on disk are those of the one-thread walk.
#pragma once
#include <cstdint>

#include "archive/entry_list.h"
#include "extract/data_limits.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"

class ArchiveContext;
struct ArchiveGuard;

// Most worker threads of a run, whatever the machine has.
constexpr std::uint32_t MOST_EXTRACTION_WORKERS = 16;
// What the workers' decoding buffers may take together: at most this, and
// never more than a quarter of the machine's physical memory.
constexpr std::uint64_t WORKER_MEMORY_LIMIT = 256ull << 20;

// Limits the worker threads of later runs: 0 for as many as the processors
// the process may run on, 1 for the one-thread walk. Set by the tests and
// benchmarks (ZELTO_THREADS); the stub itself leaves it at 0.
void LimitExtractionWorkers(std::uint32_t limit);
// The workers a run over entries gets: the processors (or the limit), at
// most MOST_EXTRACTION_WORKERS and the number of entries, fewer where their
// buffers (the largest LZMA window counted for each) would pass the memory
// limit. Below 2: the one-thread walk. Reads the archive at archiveFile for
// the dictionaries of large LZMA entries.
std::uint32_t ExtractionWorkerCount(const ArchiveContext* archive, const EntryList* entries);
// How many walks have run with workers so far, so that a test can tell
// that the threads did run.
std::uint32_t ParallelRunCount();
// The walk over entries with workers threads, for a single-file archive
// with archiveFile open. False when it could not start (no memory, no
// thread): nothing has happened yet, and the caller walks the entries on
// its own.
bool ExtractInParallel(ArchiveContext* archive, const EntryList* entries, const DataLimits* limits,
                       ArchiveGuard* guard, KnownFolder* known, std::uint32_t workers);

// The walk over the entries with worker threads; see parallel_extraction.h.
//
// The main thread hands the entries out in order, a window ahead of the
// one it takes: it creates each target's missing folders (and folder
// entries) itself, in entry order as the one-thread walk does, and queues
// file entries for the workers. A worker creates its entry's file new and
// runs ExtractEntry on its own context, recording the size of every chunk
// it decodes. The main thread takes the entries in order: it announces one,
// calls FileProgress for each of its chunks as the worker decodes them, and
// goes on when the worker is done. An entry the worker could not finish on
// its own (the target exists, a password is needed, any failure) is taken
// by the main thread with the one-thread code, after every later entry has
// been stopped and what it made removed; the calls made already for it are
// not made twice.
#include "extract/parallel_extraction.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/archive_context.h"
#include "cpu/cpu_features.h"
#include "archive/entry_names.h"
#include "archive/little_endian.h"
#include "extract/archive_guard.h"
#include "extract/entry_extraction.h"
#include "extract/extraction_driver.h"
#include "extract/lzma_decoder.h"
#include "extract/record_result.h"
#include "extract/worker_threads.h"
#include "startup/created_items.h"

namespace {

// Jobs handed out ahead of the one being taken, per worker.
constexpr std::uint32_t JOBS_PER_WORKER = 8;
// How often the main thread looks at the progress of the entry it waits for.
constexpr std::uint32_t PROGRESS_LOOK_MS = 15;
// What one worker's decoding takes beyond its context.
constexpr std::uint64_t WORKER_BUFFER_BYTES =
    WORK_BUFFER_SIZE + INFLATE_BUFFER_SIZE + ENTRY_INPUT_BUFFER_SIZE;
// An LZMA entry this small needs no look at its dictionary: its window is
// never larger than the entry.
constexpr std::uint64_t SMALL_LZMA_WINDOW = 1u << 20;

enum class JobState : std::uint8_t {
    IDLE,     // not handed out (again, after an undo)
    QUEUED,   // waits for a worker
    RUNNING,  // a worker has it
    DONE,     // the worker has ended it; or a folder entry, made on hand-out
};

enum class JobOutcome : std::uint8_t {
    WRITTEN,  // the file is complete and verified (folder: made)
    EXISTS,   // the target was there already; nothing was touched
    FAILED,   // what it wrote is deleted again
};

struct Job {
    const EntryRecord* entry;
    char* target;  // resolved when first handed out; owned
    std::uint64_t dataLimit;
    std::uint32_t* chunks;  // the size of each chunk decoded; owned, grows under the pool's lock
    std::uint32_t chunkCount;
    std::uint32_t chunkCapacity;
    // The leading part of the target that names the topmost folder made for
    // it on hand-out; 0 when none was made.
    std::uint32_t madeFolderLength;
    JobState state;
    JobOutcome outcome;
    bool mainOnly;  // never handed out: the main thread takes it itself
    bool chunksLost;  // a chunk could not be recorded, so its report cannot be made
};

struct Pool;

struct Worker {
    Pool* pool;
    ArchiveContext* context;
    Job* job;
    ThreadHandle thread;
};

// Shared between the threads; every field below the lock is read and
// written under it, except by the main thread where no worker runs.
struct Pool {
    ThreadLock* lock;
    ThreadSemaphore* work;  // one post per queued job, and one per worker to end
    ThreadSemaphore* wake;  // the main thread's, posted when mainWaiting
    std::uint32_t jobCount;   // the entries
    std::uint32_t handedOut;  // jobs before it have been handed out
    std::uint32_t next;       // where workers look for a queued job
    std::uint32_t running;
    bool abandon;  // workers stop their entries at the next chunk
    bool quit;
    bool mainWaiting;
    const char* password;  // the main context's, copied by a worker taking a job
    std::uint32_t workerCount;
    Worker workers[MOST_EXTRACTION_WORKERS];
    Job* jobs;  // one per entry
};

// What the main thread keeps for the run.
struct Run {
    ArchiveContext* archive;
    Pool* pool;
    ArchiveGuard* guard;
    KnownFolder* known;
    std::uint32_t head;  // the entry being taken
    bool writing;
};

Job* SlotOf(Pool* pool, std::uint32_t entry) { return &pool->jobs[entry]; }

std::uint32_t workerLimit = 0;
std::uint32_t parallelRuns = 0;
// The workers' progress callback finds its job through the worker number
// it is given as user value.
Pool* activePool = nullptr;

// --- Workers ------------------------------------------------------------------

bool AddChunk(Job* job, std::uint32_t size) {
    if (job->chunkCount == job->chunkCapacity) {
        const std::uint32_t capacity = job->chunkCapacity * 2 + 16;
        // The stub's C library has no realloc.
        auto* grown = static_cast<std::uint32_t*>(std::malloc(capacity * sizeof(std::uint32_t)));
        if (grown == nullptr) return false;
        if (job->chunkCount != 0) std::memcpy(grown, job->chunks, job->chunkCount * sizeof(std::uint32_t));
        std::free(job->chunks);
        job->chunks = grown;
        job->chunkCapacity = capacity;
    }
    job->chunks[job->chunkCount++] = size;
    return true;
}

// A worker's FileProgress: notes the chunk for the main thread, which
// reports it, and stops the entry when the workers are called off.
int RecordWorkerChunk(std::uint32_t worker, std::uint32_t, std::uint32_t chunk) {
    Pool* pool = activePool;
    Job* job = pool->workers[worker].job;
    AcquireThreadLock(pool->lock);
    if (!AddChunk(job, chunk)) job->chunksLost = true;
    const bool goOn = !pool->abandon;
    ReleaseThreadLock(pool->lock);
    return goOn ? 1 : 0;
}

void RunJob(ArchiveContext* context, Job* job) {
    context->result = RC_OK;
    const bool writing = !context->testOnly;
    if (writing) {
        NewFileOutcome created;
        context->outputFile = FileCreateNew(job->target, &created);
        if (created != NewFileOutcome::CREATED) {
            job->outcome = created == NewFileOutcome::EXISTS ? JobOutcome::EXISTS : JobOutcome::FAILED;
            return;
        }
    }
    // Without a password prompt an entry that needs one fails here, and
    // the main thread asks in order.
    ExtractEntry(context, job->entry, job->target, job->dataLimit);
    job->outcome = context->result == RC_OK ? JobOutcome::WRITTEN : JobOutcome::FAILED;
    if (writing && context->result != RC_OK) FileDelete(job->target);
}

std::uint32_t THREAD_ENTRY_CALL WorkerMain(void* argument) {
    Worker* worker = static_cast<Worker*>(argument);
    Pool* pool = worker->pool;
    for (;;) {
        WaitThreadSemaphore(pool->work, WAIT_FOREVER);
        AcquireThreadLock(pool->lock);
        if (pool->quit) {
            ReleaseThreadLock(pool->lock);
            return 0;
        }
        while (pool->next < pool->handedOut && SlotOf(pool, pool->next)->state != JobState::QUEUED) ++pool->next;
        // A post outlives a job taken back by an undo.
        if (pool->abandon || pool->next == pool->handedOut) {
            ReleaseThreadLock(pool->lock);
            continue;
        }
        Job* job = SlotOf(pool, pool->next++);
        job->state = JobState::RUNNING;
        ++pool->running;
        CopyText(worker->context->password, PATH_CAPACITY, pool->password);
        worker->job = job;
        ReleaseThreadLock(pool->lock);

        RunJob(worker->context, job);

        AcquireThreadLock(pool->lock);
        job->state = JobState::DONE;
        --pool->running;
        if (pool->mainWaiting) {
            pool->mainWaiting = false;
            PostThreadSemaphore(pool->wake);
        }
        ReleaseThreadLock(pool->lock);
    }
}

void FreeWorkerContext(ArchiveContext* context) {
    if (context == nullptr) return;
    ReleaseEngine(context);
    context->Close();  // the archive handle, the work buffer and the password
    context->~ArchiveContext();
    std::free(context);
}

// A context of its own: decoder buffers, the archive opened once more, and
// FileProgress alone among the callbacks.
ArchiveContext* NewWorkerContext(const ArchiveContext* archive, std::uint32_t worker) {
    void* memory = std::malloc(sizeof(ArchiveContext));
    if (memory == nullptr) return nullptr;
    auto* context = new (memory) ArchiveContext();
    context->testOnly = archive->testOnly;
    context->callbacks.fileProgress = {RecordWorkerChunk, worker};
    context->archiveFile = FileOpen(archive->archivePath, "rb");
    if (context->archiveFile == INVALID_FILE_HANDLE || !context->Prepare() || !PrepareEngine(context)) {
        FreeWorkerContext(context);
        return nullptr;
    }
    return context;
}

// --- Main thread: handing out -------------------------------------------------

// The length of folder's leading part that names its topmost folder missing
// now; 0 when folder exists.
std::uint32_t MissingFolderLength(const char* folder) {
    char probe[PATH_CAPACITY];
    CopyText(probe, sizeof probe, folder);
    std::uint32_t top = 0;
    while (probe[0] != '\0' && !DirectoryExists(probe)) {
        top = static_cast<std::uint32_t>(std::strlen(probe));
        if (!RemoveLastComponent(probe)) break;
    }
    return top;
}

void FolderOf(const Job* job, char* folder) {
    if (IsFolderEntry(job->entry))
        CopyText(folder, PATH_CAPACITY, job->target);
    else
        GetDirectoryPart(job->target, folder, PATH_CAPACITY);
    StripSeparator(folder);
}

// The target as the one-thread walk builds and checks it; false, with the
// job left to the main thread, when those checks end the run there (a
// target outside the destination, the archive itself) or no memory is left.
bool ResolveJobTarget(Run* run, Job* job) {
    char target[PATH_CAPACITY];
    target[0] = '\0';
    BuildTargetPath(run->archive, job->entry->name, target, sizeof target);
    if (!ResolveEntryTarget(run->archive, job->entry, target, sizeof target) ||
        (run->writing && TargetIsArchive(run->guard, target)))
        return false;
    const std::size_t length = std::strlen(target) + 1;
    job->target = static_cast<char*>(std::malloc(length));
    if (job->target == nullptr) return false;
    std::memcpy(job->target, target, length);
    return true;
}

// Makes what the entry needs before a worker may write it, as the
// one-thread walk would make it: its missing folders, or the folder entry
// itself with its attributes. False when that fails: the main thread then
// takes the entry, and meets the failure again in order.
bool PrepareJob(Run* run, Job* job) {
    job->madeFolderLength = 0;
    if (!run->writing) return true;
    NoteBeforeWrite(run->archive, job->target);
    char folder[PATH_CAPACITY];
    FolderOf(job, folder);
    if (std::strcmp(folder, run->known->path) != 0) job->madeFolderLength = MissingFolderLength(folder);
    if (IsFolderEntry(job->entry)) {
        CreateFolderEntry(run->archive, job->entry, job->target, run->known);
        // Its code belongs to the entry's own turn.
        const bool made = run->archive->result == RC_OK;
        run->archive->result = RC_OK;
        return made;
    }
    if (job->madeFolderLength != 0) return CreateFolderPathFrom(folder, run->known);
    CopyText(run->known->path, sizeof run->known->path, folder);
    return true;
}

// Hands the entries out up to the window ahead of the head. One whose own
// checks end the run (a target outside the destination, the archive
// itself) or whose folders cannot be made is left for the main thread.
void HandOut(Run* run) {
    Pool* pool = run->pool;
    std::uint32_t end = run->head + pool->workerCount * JOBS_PER_WORKER;
    if (end > pool->jobCount) end = pool->jobCount;
    while (pool->handedOut < end) {
        Job* job = SlotOf(pool, pool->handedOut);
        // An existing target kept through an undo is known without a worker.
        const bool known = job->state == JobState::DONE;
        if (job->mainOnly ||
            (!known && ((job->target == nullptr && !ResolveJobTarget(run, job)) || !PrepareJob(run, job)))) {
            job->mainOnly = true;
            return;
        }
        AcquireThreadLock(pool->lock);
        if (!known) {
            job->state = IsFolderEntry(job->entry) ? JobState::DONE : JobState::QUEUED;
            job->outcome = JobOutcome::WRITTEN;
            if (job->state == JobState::QUEUED) PostThreadSemaphore(pool->work);
        }
        if (pool->next < run->head) pool->next = run->head;
        ++pool->handedOut;
        ReleaseThreadLock(pool->lock);
    }
}

// Stops every worker, then takes back the jobs from `from` on: what they
// wrote and the folders made for them go, last first, and they are handed
// out again later. A target found existing stays known.
void Undo(Run* run, std::uint32_t from) {
    Pool* pool = run->pool;
    AcquireThreadLock(pool->lock);
    pool->abandon = true;
    while (pool->running != 0) {
        pool->mainWaiting = true;
        ReleaseThreadLock(pool->lock);
        WaitThreadSemaphore(pool->wake, WAIT_FOREVER);
        AcquireThreadLock(pool->lock);
    }
    pool->abandon = false;
    const std::uint32_t end = pool->handedOut;
    if (from < end) pool->handedOut = from;
    pool->next = pool->handedOut;
    ReleaseThreadLock(pool->lock);
    for (std::uint32_t j = end; j-- > from;) {
        Job* job = SlotOf(pool, j);
        if (job->state == JobState::DONE && job->outcome == JobOutcome::EXISTS) continue;
        if (run->writing) {
            if (job->state == JobState::DONE && job->outcome == JobOutcome::WRITTEN && !IsFolderEntry(job->entry))
                FileDelete(job->target);
            char folder[PATH_CAPACITY];
            FolderOf(job, folder);
            while (job->madeFolderLength != 0 && std::strlen(folder) >= job->madeFolderLength) {
                RemoveEmptyFolder(folder);  // one that holds another entry's file stays
                if (!RemoveLastComponent(folder)) break;
            }
        }
        job->state = JobState::IDLE;
        job->chunkCount = 0;
        job->chunksLost = false;
        job->madeFolderLength = 0;
    }
    run->known->path[0] = '\0';  // it may name a folder just removed
}

// --- Main thread: taking in order -----------------------------------------------

// The main context's callbacks while it takes an entry itself: what was
// called already for the entry is not called again.
struct Resumption {
    UiCallbacks installed;
    bool announced;
    std::uint64_t progressToSkip;
} resumption;

int ResumeFileStarting(std::uint32_t user, const char* name, const char* targetPath) {
    if (resumption.announced) return 1;
    return resumption.installed.fileStarting.function(user, name, targetPath);
}

int ResumeFileProgress(std::uint32_t user, std::uint32_t percent, std::uint32_t chunk) {
    if (resumption.progressToSkip != 0) {
        --resumption.progressToSkip;
        return 1;
    }
    return resumption.installed.fileProgress.function(user, percent, chunk);
}

void TakeOnMainThread(Run* run, const Job* job, bool announced, std::uint64_t progressMade) {
    ArchiveContext* archive = run->archive;
    UiCallbacks& callbacks = archive->callbacks;
    resumption = Resumption{callbacks, announced, progressMade};
    if (callbacks.fileStarting.function != nullptr) callbacks.fileStarting.function = ResumeFileStarting;
    if (callbacks.fileProgress.function != nullptr) callbacks.fileProgress.function = ResumeFileProgress;
    ExtractListedEntry(archive, job->entry, job->dataLimit, run->guard, run->known);
    callbacks = resumption.installed;
}

// Reports each chunk of the job's entry as its worker decodes it, until the
// worker is done; *made counts the reports. False when one answered stop
// (RC_ABORTED recorded).
bool ReportWorkerProgress(Run* run, Job* job, std::uint64_t* made) {
    Pool* pool = run->pool;
    EntryState& state = run->archive->entryState;
    state.bytesProduced = 0;
    state.lastChunk = 0;
    state.uncompressedSize = job->entry->uncompressedSize;
    for (;;) {
        AcquireThreadLock(pool->lock);
        const bool finished = job->state == JobState::DONE;
        const bool pending = *made < job->chunkCount;
        const std::uint32_t size = pending ? job->chunks[*made] : 0;
        if (!pending && !finished) pool->mainWaiting = true;
        ReleaseThreadLock(pool->lock);
        if (pending) {
            state.bytesProduced += size;
            state.lastChunk = size;
            ++*made;
            if (!ReportProgress(run->archive)) return false;
        } else if (finished) {
            return true;
        } else {
            WaitThreadSemaphore(pool->wake, PROGRESS_LOOK_MS);
        }
    }
}

void TakeEntries(Run* run) {
    ArchiveContext* archive = run->archive;
    Pool* pool = run->pool;
    for (std::uint32_t head = 0; head < pool->jobCount && archive->result == RC_OK; ++head) {
        run->head = head;
        HandOut(run);
        Job* job = SlotOf(pool, head);
        if (head == pool->handedOut) {  // not handed out: nothing runs ahead of it
            TakeOnMainThread(run, job, false, 0);
            AcquireThreadLock(pool->lock);
            pool->handedOut = head + 1;
            ReleaseThreadLock(pool->lock);
            continue;
        }
        if (NotifyFileStart(archive, job->entry->name, job->target) != 1) {
            RecordFirstResult(archive, RC_ABORTED);
            Undo(run, head);  // nothing of it may stay
            return;
        }
        if (IsFolderEntry(job->entry)) continue;
        std::uint64_t made = 0;
        if (!ReportWorkerProgress(run, job, &made)) {
            Undo(run, head + 1);
            // Its folders stay, as after a cancel in the one-thread walk.
            if (run->writing && job->outcome == JobOutcome::WRITTEN) FileDelete(job->target);
            return;
        }
        if (job->outcome == JobOutcome::WRITTEN && !job->chunksLost) continue;
        // The one-thread steps for it, with nothing of later entries in the way.
        if (run->writing && job->outcome == JobOutcome::WRITTEN) FileDelete(job->target);
        Undo(run, head + 1);
        TakeOnMainThread(run, job, true, made);
    }
}

// --- Set-up -----------------------------------------------------------------

void FreePool(Pool* pool) {
    for (std::uint32_t i = 0; i < pool->workerCount; ++i) FreeWorkerContext(pool->workers[i].context);
    for (std::uint32_t i = 0; pool->jobs != nullptr && i < pool->jobCount; ++i) {
        std::free(pool->jobs[i].target);
        std::free(pool->jobs[i].chunks);
    }
    std::free(pool->jobs);
    FreeThreadSemaphore(pool->work);
    FreeThreadSemaphore(pool->wake);
    FreeThreadLock(pool->lock);
    std::free(pool);
}

// Starts up to `workers` threads; gives how many run.
std::uint32_t StartWorkers(ArchiveContext* archive, Pool* pool, std::uint32_t workers) {
    // Found once here, so that no worker detects the CPU's features itself.
    DetectedCpuFeatures();
    activePool = pool;
    for (std::uint32_t i = 0; i < workers; ++i) {
        Worker* worker = &pool->workers[pool->workerCount];
        worker->pool = pool;
        worker->context = NewWorkerContext(archive, pool->workerCount);
        if (worker->context == nullptr) break;
        if (!StartThread(WorkerMain, worker, &worker->thread)) {
            FreeWorkerContext(worker->context);
            worker->context = nullptr;
            break;
        }
        ++pool->workerCount;
    }
    return pool->workerCount;
}

void StopWorkers(Pool* pool) {
    AcquireThreadLock(pool->lock);
    pool->quit = true;
    ReleaseThreadLock(pool->lock);
    for (std::uint32_t i = 0; i < pool->workerCount; ++i) PostThreadSemaphore(pool->work);
    for (std::uint32_t i = 0; i < pool->workerCount; ++i) JoinThread(pool->workers[i].thread);
    activePool = nullptr;
}

// The most an LZMA entry's window takes: its dictionary (read from the
// properties at the start of its data), never more than the entry's size.
// Where that cannot be read (encrypted data, a short file) the size stands.
std::uint64_t LzmaWindowBound(FileHandle archive, const EntryRecord* entry) {
    const std::uint64_t size = entry->uncompressedSize;
    if (size <= SMALL_LZMA_WINDOW || entry->encryption != ENCRYPTION_NONE) return size;
    std::uint8_t header[LOCAL_HEADER_SIZE];
    std::uint8_t properties[LZMA_HEADER_SIZE];
    const auto at = static_cast<std::int64_t>(entry->localHeaderOffset);
    if (FileReadAt(archive, at, header, sizeof header) != static_cast<std::int32_t>(sizeof header)) return size;
    const std::int64_t data = at + LOCAL_HEADER_SIZE + ReadLE16(header + LOCAL_HEADER_NAME_LENGTH_OFFSET) +
                              ReadLE16(header + LOCAL_HEADER_EXTRA_LENGTH_OFFSET);
    if (FileReadAt(archive, data, properties, sizeof properties) != static_cast<std::int32_t>(sizeof properties))
        return size;
    const std::uint64_t dictionary = ReadLE32(properties + LZMA_ZIP_HEADER_SIZE + 1);
    return dictionary < size ? dictionary : size;
}

}  // namespace

void LimitExtractionWorkers(std::uint32_t limit) { workerLimit = limit; }

std::uint32_t ParallelRunCount() { return parallelRuns; }

std::uint32_t ExtractionWorkerCount(const ArchiveContext* archive, const EntryList* entries) {
    std::uint32_t workers = workerLimit != 0 ? workerLimit : UsableProcessorCount();
    if (workers > MOST_EXTRACTION_WORKERS) workers = MOST_EXTRACTION_WORKERS;
    if (workers > entries->count) workers = entries->count;
    std::uint64_t budget = WORKER_MEMORY_LIMIT;
    const std::uint64_t physical = PhysicalMemoryBytes();
    if (physical != 0 && physical / 4 < budget) budget = physical / 4;
    // Each worker holds one LZMA window at a time: count the largest.
    std::uint64_t window = 0;
    for (const RecordNode* node = entries->first; workers > 1 && node != nullptr; node = node->next) {
        const auto* entry = static_cast<const EntryRecord*>(node->record);
        if (entry->method != METHOD_LZMA) continue;
        const std::uint64_t bound = LzmaWindowBound(archive->archiveFile, entry);
        if (bound > window) window = bound;
    }
    const std::uint64_t perWorker = sizeof(ArchiveContext) + WORKER_BUFFER_BYTES + window;
    while (workers > 1 && workers * perWorker > budget) --workers;
    return workers;
}

bool ExtractInParallel(ArchiveContext* archive, const EntryList* entries, const DataLimits* limits,
                       ArchiveGuard* guard, KnownFolder* known, std::uint32_t workers) {
    auto* pool = static_cast<Pool*>(std::calloc(1, sizeof(Pool)));
    if (pool == nullptr) return false;
    pool->jobCount = entries->count;
    pool->jobs = static_cast<Job*>(std::calloc(entries->count, sizeof(Job)));
    std::uint32_t index = 0;
    for (RecordNode* node = entries->first; pool->jobs != nullptr && node != nullptr; node = node->next, ++index) {
        pool->jobs[index].entry = static_cast<const EntryRecord*>(node->record);
        pool->jobs[index].dataLimit = limits->limits[index];
    }
    pool->lock = NewThreadLock();
    pool->work = NewThreadSemaphore();
    pool->wake = NewThreadSemaphore();
    pool->password = archive->password;
    const bool ready = pool->jobs != nullptr && pool->lock != nullptr && pool->work != nullptr && pool->wake != nullptr &&
                       StartWorkers(archive, pool, workers) != 0;
    if (ready) {
        ++parallelRuns;
        Run run = {archive, pool, guard, known, 0, !archive->testOnly};
        TakeEntries(&run);
    }
    if (pool->workerCount != 0) StopWorkers(pool);
    FreePool(pool);
    return ready;
}

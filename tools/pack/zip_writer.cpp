// The pipeline: the items become jobs (a folder, a file of at most one
// piece, a piece of a larger file for stored and deflate entries, or a
// larger file whole for the streaming methods), workers take the jobs in
// order and hand their output to the writer (this thread), which writes it
// in job order. Memory stays bounded for any payload and any file size: a
// worker holds one piece read and one compressed at a time, runs at most a
// ring of jobs ahead of the writer, and output waiting for the writer is
// held at its own size and bounded in bytes across all jobs; the LZMA and
// bzip2 encoders share a memory budget. The job the writer waits for never
// waits for the budget or for queue room, so nothing can stall.
//
// A file of one piece is compressed, its method chosen (stored when
// compression would not make it smaller) and encrypted by its worker, and
// its local header is written complete. A larger file's header is written
// first and completed once its data is out: its CRC from the pieces' CRCs,
// its sizes, and, should compression not have made it smaller, its data
// written once more stored over what was there.
#include "tools/pack/zip_writer.h"

#include <libdeflate.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "extract/crc32.h"
#include "extract/worker_threads.h"
#include "tools/console/console_text.h"
#include "tools/pack/compressibility_probe.h"
#include "tools/pack/crc32_combine.h"
#include "tools/pack/deflate_pieces.h"
#include "tools/pack/entry_encryption.h"
#include "tools/pack/host_files.h"
#include "tools/pack/stream_encoder.h"
#include "tools/pack/zip_records.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Files are read, and large ones cut, in pieces of this size.
constexpr std::size_t PIECE_SIZE = DEFLATE_PIECE_SIZE;
// How far the workers may run ahead of the writer, in jobs per worker.
constexpr std::size_t AHEAD_PER_WORKER = 2;
// A streaming encoder hands its output on in pieces of this size.
constexpr std::size_t STREAM_CHUNK = std::size_t(1) << 20;
// Output the workers have handed on and the writer has not yet taken, the
// jobs after the writer's together (its own job may hold as much again):
// enough that pieces finishing out of order rarely wait.
constexpr std::size_t QUEUE_LIMIT = 8 * PIECE_SIZE;
// What the LZMA and bzip2 encoders at work may take together (one alone
// may take more).
constexpr std::uint64_t ENCODER_MEMORY_BUDGET = std::uint64_t(1) << 30;
// Packing that takes longer than this shows a progress line on a terminal.
constexpr auto PROGRESS_AFTER = std::chrono::seconds(2);
constexpr auto PROGRESS_EVERY = std::chrono::milliseconds(250);
// The CRC register's start and end complement.
constexpr std::uint32_t CRC32_START = 0xFFFFFFFFu;
constexpr std::size_t CRC32_CALL_LIMIT = std::size_t(1) << 30;

std::uint32_t CrcUpdate(std::uint32_t reg, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t part = size < CRC32_CALL_LIMIT ? size : CRC32_CALL_LIMIT;
        reg = Crc32Update(reg, data, static_cast<std::uint32_t>(part));
        data += part;
        size -= part;
    }
    return reg;
}

std::uint16_t MethodCode(ZipMethod method) {
    switch (method) {
        case ZipMethod::Store: return pack::ZIP_METHOD_STORE;
        case ZipMethod::Deflate: return pack::ZIP_METHOD_DEFLATE;
        case ZipMethod::Lzma: return pack::ZIP_METHOD_LZMA;
        case ZipMethod::Bzip2: return pack::ZIP_METHOD_BZIP2;
    }
    return pack::ZIP_METHOD_STORE;
}

bool Streams(ZipMethod method) { return method == ZipMethod::Lzma || method == ZipMethod::Bzip2; }

struct Job {
    std::uint32_t item;
    std::uint64_t offset;  // of the piece in the file
    std::uint64_t length;  // of the piece, or the whole file
    bool first;
    bool last;
    bool whole;  // the entry complete in this one job
};

// What a job hands to the writer.
struct Slot {
    std::vector<PieceBytes> chunks;  // not yet taken by the writer, in order
    std::size_t queued = 0;          // their bytes
    bool done = false;
    std::string problem;
    std::uint32_t crc = 0;  // of the job's bytes
    std::uint16_t method = 0;  // whole jobs: the method chosen
};

std::string ChangedProblem(const ZipItem& item) {
    return "the file " + item.path + " changed while it was being packed";
}

std::string ReadProblem(const ZipItem& item) {
    return "cannot read " + item.path + ": " + std::strerror(errno);
}

// One file being read, from an offset on.
class SourceFile {
public:
    ~SourceFile() {
        if (stream_) std::fclose(stream_);
    }
    std::string Open(const ZipItem& item, std::uint64_t offset) {
        item_ = &item;
        stream_ = OpenHostFile(item.path, "rb");
        if (!stream_ || (offset != 0 && !SeekHostFile(stream_, offset))) return ReadProblem(item);
        return "";
    }
    // The next size bytes; with toEnd the file must end right there.
    std::string Read(std::size_t size, bool toEnd, PieceBytes* into) {
        into->resize(size);
        if (std::fread(into->data(), 1, size, stream_) != size)
            return std::ferror(stream_) ? ReadProblem(*item_) : ChangedProblem(*item_);
        if (toEnd && std::fgetc(stream_) != EOF) return ChangedProblem(*item_);
        return "";
    }

private:
    const ZipItem* item_ = nullptr;
    std::FILE* stream_ = nullptr;
};

class Pipeline {
public:
    Pipeline(const std::vector<ZipItem>& items, const ZipOptions& options, std::FILE* out, const std::string& name,
             std::uint64_t base)
        : items_(items), options_(options), out_(out), outputName_(name), pool_(DeflateRoom(PIECE_SIZE)),
          position_(base) {
        level_ = options.level >= 0 ? options.level : LevelsOf(options.method).standard;
        PlanJobs();
    }

    std::string Run(ZipWritten* written);

private:
    struct Worker {
        std::unique_ptr<PieceDeflater> deflater;
        libdeflate_compressor* probe = nullptr;  // level 1, for the slow encoders' probe
        PieceBytes input;  // what was read
        PieceBytes room;   // what the deflater wrote
        ~Worker() { libdeflate_free_compressor(probe); }
    };

    void PlanJobs();
    void Work();
    std::string RunJob(std::size_t j, Worker* worker);
    std::string WholeJob(std::size_t j, const ZipItem& item, Worker* worker);
    std::string PieceJob(std::size_t j, const Job& job, const ZipItem& item, Worker* worker);
    std::string StreamJob(std::size_t j, const Job& job, const ZipItem& item, Worker* worker);
    std::string StoredStream(std::size_t j, const Job& job, const ZipItem& item, Worker* worker);
    std::unique_ptr<StreamEncoder> NewEncoder(std::uint64_t fileSize) const;
    std::uint64_t EncoderMemory(std::uint64_t fileSize) const;
    bool Reserve(std::size_t j, std::uint64_t memory);
    void Release(std::uint64_t memory);
    void Refill(PieceBytes* buffer);
    void Push(std::size_t j, PieceBytes chunk);
    void Finish(std::size_t j, const std::string& problem, std::uint32_t crc, std::uint16_t method);
    std::vector<PieceBytes> TakeChunks(Slot* slot);
    Slot& SlotOf(std::size_t j) { return slots_[j % slots_.size()]; }

    std::string WriteEntries();
    std::string WriteJob(std::size_t j);
    std::string RewriteStored(const ZipItem& item, std::uint64_t dataStart);
    std::string FileCrc(const ZipItem& item, std::uint32_t* crc);
    bool Write(const std::uint8_t* data, std::size_t size);
    bool Write(const Bytes& bytes) { return Write(bytes.data(), bytes.size()); }
    bool Write(const PieceBytes& bytes) { return Write(bytes.data(), bytes.size()); }
    bool Seek(std::uint64_t offset) { return SeekHostFile(out_, offset); }
    std::string WriteProblem() const { return "cannot write " + outputName_ + ": " + std::strerror(errno); }
    void ShowProgress(std::size_t entriesDone);

    const std::vector<ZipItem>& items_;
    const ZipOptions& options_;
    std::FILE* out_;
    const std::string& outputName_;
    int level_ = 0;
    std::vector<Job> jobs_;
    PiecePool pool_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::size_t writerAt_ = 0;  // the job the writer is on
    std::size_t queued_ = 0;    // bytes in every slot's chunks
    std::uint64_t reserved_ = 0;
    bool stop_ = false;
    std::atomic<std::size_t> next_{0};

    // The writer's own.
    std::uint64_t position_;
    Bytes directory_;
    pack::EntryFields entry_;
    EntryEncryption encryption_;
    std::uint64_t dataStart_ = 0;   // where the entry's data begins, after the encryption header
    std::uint64_t dataBytes_ = 0;   // of the data written so far, without the encryption
    std::uint32_t entryCrc_ = 0;
    std::uint32_t expectedCrc_ = 0;  // traditional encryption: taken before the data
    bool terminal_ = false;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point started_, shown_;
};

void Pipeline::PlanJobs() {
    for (std::uint32_t i = 0; i < items_.size(); ++i) {
        const ZipItem& item = items_[i];
        if (item.folder || item.size <= PIECE_SIZE) {
            jobs_.push_back({i, 0, item.size, true, true, true});
        } else if (Streams(options_.method)) {
            jobs_.push_back({i, 0, item.size, true, true, false});
        } else {
            for (std::uint64_t at = 0; at < item.size; at += PIECE_SIZE) {
                const std::uint64_t length = item.size - at < PIECE_SIZE ? item.size - at : PIECE_SIZE;
                jobs_.push_back({i, at, length, at == 0, at + length == item.size, false});
            }
        }
    }
}

std::unique_ptr<StreamEncoder> Pipeline::NewEncoder(std::uint64_t fileSize) const {
    if (options_.method == ZipMethod::Lzma) return NewLzmaEncoder(level_, fileSize);
    return NewBzip2Encoder(level_);
}

std::uint64_t Pipeline::EncoderMemory(std::uint64_t fileSize) const {
    if (options_.method == ZipMethod::Lzma) return LzmaEncoderMemory(level_, fileSize);
    if (options_.method == ZipMethod::Bzip2) return Bzip2EncoderMemory(level_);
    return 0;
}

bool Pipeline::Reserve(std::size_t j, std::uint64_t memory) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return stop_ || j == writerAt_ || reserved_ + memory <= ENCODER_MEMORY_BUDGET; });
    if (stop_) return false;
    reserved_ += memory;
    return true;
}

void Pipeline::Release(std::uint64_t memory) {
    std::lock_guard<std::mutex> guard(lock_);
    reserved_ -= memory;
    changed_.notify_all();
}

// A buffer that was handed on gets a piece's room from the pool again.
void Pipeline::Refill(PieceBytes* buffer) {
    if (buffer->capacity() < pool_.Capacity()) *buffer = pool_.Take();
}

void Pipeline::Push(std::size_t j, PieceBytes chunk) {
    if (chunk.empty()) return;
    std::unique_lock<std::mutex> guard(lock_);
    Slot& slot = SlotOf(j);
    // The writer takes the chunks of the job it is on as they come, a whole
    // job's once it is done: that job waits only for its own chunks to be
    // taken (a whole one not at all), a later one for room among all.
    changed_.wait(guard, [&] {
        if (stop_) return true;
        if (j != writerAt_) return queued_ + chunk.size() <= QUEUE_LIMIT;
        return jobs_[j].whole || slot.queued == 0 || slot.queued + chunk.size() <= QUEUE_LIMIT;
    });
    slot.queued += chunk.size();
    queued_ += chunk.size();
    slot.chunks.push_back(std::move(chunk));
    changed_.notify_all();
}

// The writer's side, with the lock held: the chunks so far, their room freed for the workers.
std::vector<PieceBytes> Pipeline::TakeChunks(Slot* slot) {
    std::vector<PieceBytes> chunks;
    chunks.swap(slot->chunks);
    queued_ -= slot->queued;
    slot->queued = 0;
    changed_.notify_all();
    return chunks;
}

void Pipeline::Finish(std::size_t j, const std::string& problem, std::uint32_t crc, std::uint16_t method) {
    std::lock_guard<std::mutex> guard(lock_);
    Slot& slot = SlotOf(j);
    slot.problem = problem;
    slot.crc = crc;
    slot.method = method;
    slot.done = true;
    changed_.notify_all();
}

void Pipeline::Work() {
    Worker worker;
    for (;;) {
        const std::size_t j = next_.fetch_add(1);
        if (j >= jobs_.size()) return;
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&] { return stop_ || j < writerAt_ + slots_.size(); });
            if (stop_) return;
        }
        std::string problem = RunJob(j, &worker);
        if (!problem.empty()) Finish(j, problem, 0, 0);
    }
}

std::string Pipeline::RunJob(std::size_t j, Worker* worker) {
    const Job& job = jobs_[j];
    const ZipItem& item = items_[job.item];
    if (options_.method == ZipMethod::Deflate && worker->deflater == nullptr && !item.folder) {
        worker->deflater.reset(new PieceDeflater(level_));
        if (!worker->deflater->Ready()) return "out of memory";
    }
    if (Streams(options_.method) && worker->probe == nullptr && !item.folder) {
        worker->probe = libdeflate_alloc_compressor(1);
        if (worker->probe == nullptr) return "out of memory";
    }
    if (job.whole) return WholeJob(j, item, worker);
    if (Streams(options_.method)) return StreamJob(j, job, item, worker);
    return PieceJob(j, job, item, worker);
}

std::string Pipeline::WholeJob(std::size_t j, const ZipItem& item, Worker* worker) {
    if (item.folder) {
        Finish(j, "", 0, pack::ZIP_METHOD_STORE);
        return "";
    }
    PieceBytes& raw = worker->input;
    Refill(&raw);
    SourceFile in;
    std::string problem = in.Open(item, 0);
    if (problem.empty()) problem = in.Read(static_cast<std::size_t>(item.size), true, &raw);
    if (!problem.empty()) return problem;
    const std::uint32_t crc = ~CrcUpdate(CRC32_START, raw.data(), raw.size());

    std::uint16_t method = MethodCode(options_.method);
    PieceBytes* coded = nullptr;  // the compressed data
    PieceBytes encoded;
    if (raw.empty()) {
        method = pack::ZIP_METHOD_STORE;
    } else if (options_.method == ZipMethod::Deflate) {
        Refill(&worker->room);
        if (!worker->deflater->Deflate(raw.data(), raw.size(), true, &worker->room))
            return "cannot compress " + item.name;
        coded = &worker->room;
    } else if (Streams(options_.method) && LooksIncompressible(worker->probe, raw.data(), raw.size())) {
        method = pack::ZIP_METHOD_STORE;
    } else if (Streams(options_.method)) {
        const std::uint64_t memory = EncoderMemory(item.size);
        if (!Reserve(j, memory)) return "";
        std::unique_ptr<StreamEncoder> encoder = NewEncoder(item.size);
        const bool ok = encoder && encoder->Add(raw.data(), raw.size(), true, &encoded);
        encoder.reset();
        Release(memory);
        if (!ok) return "cannot compress " + item.name;
        coded = &encoded;
    }
    if (coded != nullptr && coded->size() >= raw.size()) method = pack::ZIP_METHOD_STORE;
    PieceBytes data = HandOn(method == pack::ZIP_METHOD_STORE ? &raw : coded);

    // Encrypted in place, between its header and trailer, as the writer
    // encrypts a larger file's pieces: the same bytes either way.
    if (options_.encryption != ZipEncryption::None) {
        EntryEncryption encryption;
        Bytes head, trailer;
        if (!encryption.Begin(options_.encryption, options_.password, crc, &head))
            return "cannot encrypt " + item.name + ": the system gave no random bytes";
        encryption.Encrypt(data.data(), data.size());
        encryption.Finish(&trailer);
        Push(j, PieceBytes(head.begin(), head.end()));
        Push(j, std::move(data));
        Push(j, PieceBytes(trailer.begin(), trailer.end()));
    } else {
        Push(j, std::move(data));
    }
    Finish(j, "", crc, method);
    return "";
}

std::string Pipeline::PieceJob(std::size_t j, const Job& job, const ZipItem& item, Worker* worker) {
    PieceBytes& raw = worker->input;
    Refill(&raw);
    SourceFile in;
    std::string problem = in.Open(item, job.offset);
    if (problem.empty()) problem = in.Read(static_cast<std::size_t>(job.length), job.last, &raw);
    if (!problem.empty()) return problem;
    const std::uint32_t crc = ~CrcUpdate(CRC32_START, raw.data(), raw.size());
    if (options_.method == ZipMethod::Deflate) {
        Refill(&worker->room);
        if (!worker->deflater->Deflate(raw.data(), raw.size(), job.last, &worker->room))
            return "cannot compress " + item.name;
        Push(j, HandOn(&worker->room));
    } else {
        Push(j, HandOn(&raw));
    }
    Finish(j, "", crc, MethodCode(options_.method));
    return "";
}

// Stored pieces of a file the probe found not worth encoding.
std::string Pipeline::StoredStream(std::size_t j, const Job& job, const ZipItem& item, Worker* worker) {
    SourceFile in;
    std::string problem = in.Open(item, 0);
    std::uint32_t crc = CRC32_START;
    for (std::uint64_t at = 0; problem.empty() && at < job.length;) {
        const std::size_t size = static_cast<std::size_t>(job.length - at < PIECE_SIZE ? job.length - at : PIECE_SIZE);
        at += size;
        Refill(&worker->input);
        problem = in.Read(size, at == job.length, &worker->input);
        if (!problem.empty()) break;
        crc = CrcUpdate(crc, worker->input.data(), size);
        Push(j, HandOn(&worker->input));
    }
    if (problem.empty()) Finish(j, "", ~crc, pack::ZIP_METHOD_STORE);
    return problem;
}

std::string Pipeline::StreamJob(std::size_t j, const Job& job, const ZipItem& item, Worker* worker) {
    PieceBytes samples;
    for (const auto& sample : ProbeSamples(item.size)) {
        SourceFile in;
        PieceBytes piece;
        std::string problem = in.Open(item, sample.first);
        if (problem.empty()) problem = in.Read(sample.second, false, &piece);
        if (!problem.empty()) return problem;
        samples.insert(samples.end(), piece.begin(), piece.end());
    }
    if (LooksIncompressible(worker->probe, samples.data(), samples.size())) return StoredStream(j, job, item, worker);
    const std::uint64_t memory = EncoderMemory(item.size);
    if (!Reserve(j, memory)) return "";
    std::unique_ptr<StreamEncoder> encoder = NewEncoder(item.size);
    SourceFile in;
    std::string problem = encoder ? in.Open(item, 0) : "out of memory";
    std::uint32_t crc = CRC32_START;
    PieceBytes pending;
    Refill(&worker->input);
    for (std::uint64_t at = 0; problem.empty() && at < job.length;) {
        const std::size_t size = static_cast<std::size_t>(job.length - at < PIECE_SIZE ? job.length - at : PIECE_SIZE);
        at += size;
        const bool last = at == job.length;
        problem = in.Read(size, last, &worker->input);
        if (!problem.empty()) break;
        crc = CrcUpdate(crc, worker->input.data(), size);
        if (!encoder->Add(worker->input.data(), size, last, &pending)) {
            problem = "cannot compress " + item.name;
            break;
        }
        if (pending.size() >= STREAM_CHUNK || last) {
            Push(j, HandOn(&pending));
            pending.clear();
        }
    }
    encoder.reset();
    Release(memory);
    if (problem.empty()) Finish(j, "", ~crc, MethodCode(options_.method));
    return problem;
}

bool Pipeline::Write(const std::uint8_t* data, std::size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, out_) != size) return false;
    position_ += size;
    return true;
}

std::string Pipeline::FileCrc(const ZipItem& item, std::uint32_t* crc) {
    SourceFile in;
    std::string problem = in.Open(item, 0);
    PieceBytes buffer = pool_.Take();
    std::uint32_t reg = CRC32_START;
    for (std::uint64_t at = 0; problem.empty() && at < item.size;) {
        const std::size_t size = static_cast<std::size_t>(item.size - at < PIECE_SIZE ? item.size - at : PIECE_SIZE);
        at += size;
        problem = in.Read(size, at == item.size, &buffer);
        if (problem.empty()) reg = CrcUpdate(reg, buffer.data(), size);
    }
    pool_.Give(std::move(buffer));
    *crc = ~reg;
    return problem;
}

// The data once more, stored, over the compressed data that turned out no smaller.
std::string Pipeline::RewriteStored(const ZipItem& item, std::uint64_t dataStart) {
    if (!Seek(dataStart)) return WriteProblem();
    position_ = dataStart;
    encryption_.Restart();
    SourceFile in;
    std::string problem = in.Open(item, 0);
    PieceBytes buffer = pool_.Take();
    for (std::uint64_t at = 0; problem.empty() && at < item.size;) {
        const std::size_t size = static_cast<std::size_t>(item.size - at < PIECE_SIZE ? item.size - at : PIECE_SIZE);
        at += size;
        problem = in.Read(size, at == item.size, &buffer);
        if (!problem.empty()) break;
        encryption_.Encrypt(buffer.data(), size);
        if (!Write(buffer)) problem = WriteProblem();
    }
    pool_.Give(std::move(buffer));
    dataBytes_ = item.size;
    return problem;
}

std::string Pipeline::WriteJob(std::size_t j) {
    const Job& job = jobs_[j];
    const ZipItem& item = items_[job.item];
    Slot& slot = SlotOf(j);
    if (job.first) {
        entry_ = pack::EntryFields();
        entry_.name = item.name;
        entry_.folder = item.folder;
        entry_.modified = pack::StoredTime(item.modified);
        entry_.dosTime = pack::DosTime(entry_.modified);
        entry_.size = item.size;
        entry_.localHeaderOffset = position_;
        if (!item.folder) {
            entry_.traditionalEncryption = options_.encryption == ZipEncryption::ZipCrypto;
            entry_.aesStrength = AesStrength(options_.encryption);
        }
    }
    if (!job.whole && job.first) {
        // The largest the data can come to: stored, with the encryption's bytes.
        entry_.method = MethodCode(options_.method);
        entry_.localZip64 = pack::NeedsZip64(item.size + EncryptionOverhead(options_.encryption));
        if (entry_.traditionalEncryption) {
            std::string problem = FileCrc(item, &expectedCrc_);
            if (!problem.empty()) return problem;
        }
        Bytes head;
        if (!Write(pack::LocalHeader(entry_))) return WriteProblem();
        if (options_.encryption != ZipEncryption::None &&
            !encryption_.Begin(options_.encryption, options_.password, expectedCrc_, &head))
            return "cannot encrypt " + item.name + ": the system gave no random bytes";
        if (!Write(head)) return WriteProblem();
        dataStart_ = position_;
        dataBytes_ = 0;
    }
    if (job.whole) {
        // Complete: header and data go out as they are.
        std::vector<PieceBytes> chunks;
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&] { return slot.done; });
            chunks = TakeChunks(&slot);
        }
        if (!slot.problem.empty()) return slot.problem;
        entry_.method = slot.method;
        entry_.crc = slot.crc;
        entry_.compressedSize = 0;
        for (const PieceBytes& chunk : chunks) entry_.compressedSize += chunk.size();
        entry_.localZip64 = pack::NeedsZip64(entry_.size) || pack::NeedsZip64(entry_.compressedSize);
        if (!Write(pack::LocalHeader(entry_))) return WriteProblem();
        for (PieceBytes& chunk : chunks) {
            if (!Write(chunk)) return WriteProblem();
            pool_.Give(std::move(chunk));
        }
    } else {
        for (bool done = false; !done;) {
            std::vector<PieceBytes> chunks;
            {
                std::unique_lock<std::mutex> guard(lock_);
                changed_.wait(guard, [&] { return slot.done || !slot.chunks.empty(); });
                done = slot.done;
                chunks = TakeChunks(&slot);
            }
            for (PieceBytes& chunk : chunks) {
                encryption_.Encrypt(chunk.data(), chunk.size());
                dataBytes_ += chunk.size();
                if (!Write(chunk)) return WriteProblem();
                pool_.Give(std::move(chunk));
            }
        }
        if (!slot.problem.empty()) return slot.problem;
        entryCrc_ = job.first ? slot.crc : Crc32Combine(entryCrc_, slot.crc, job.length);
        if (!job.last) return "";
        if (entry_.traditionalEncryption && entryCrc_ != expectedCrc_) return ChangedProblem(item);
        if (slot.method == pack::ZIP_METHOD_STORE) entry_.method = pack::ZIP_METHOD_STORE;  // stored as read
        if (entry_.method != pack::ZIP_METHOD_STORE && dataBytes_ >= item.size) {
            std::string problem = RewriteStored(item, dataStart_);
            if (!problem.empty()) return problem;
            entry_.method = pack::ZIP_METHOD_STORE;
        }
        Bytes trailer;
        encryption_.Finish(&trailer);
        if (!Write(trailer)) return WriteProblem();
        entry_.crc = entryCrc_;
        const Bytes provisional = pack::LocalHeader(entry_);
        entry_.compressedSize = position_ - entry_.localHeaderOffset - provisional.size();
        const Bytes complete = pack::LocalHeader(entry_);
        if (!Seek(entry_.localHeaderOffset) || std::fwrite(complete.data(), 1, complete.size(), out_) != complete.size() ||
            !Seek(position_))
            return WriteProblem();
    }
    const Bytes central = pack::CentralHeader(entry_);
    directory_.insert(directory_.end(), central.begin(), central.end());
    return "";
}

void Pipeline::ShowProgress(std::size_t entriesDone) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - started_ > PROGRESS_AFTER && now - shown_ > PROGRESS_EVERY) {
        PrintTo(stderr, "\rzelto-pack: %zu of %zu entries (%zu%%)", entriesDone, items_.size(),
                     entriesDone * 100 / items_.size());
        shown_ = now;
        progressShown_ = true;
    }
}

std::string Pipeline::WriteEntries() {
    std::size_t entriesDone = 0;
    for (std::size_t j = 0; j < jobs_.size(); ++j) {
        std::string problem = WriteJob(j);
        if (!problem.empty()) return problem;
        {
            std::lock_guard<std::mutex> guard(lock_);
            SlotOf(j) = Slot();
            writerAt_ = j + 1;
            changed_.notify_all();
        }
        if (jobs_[j].last) ShowProgress(++entriesDone);
    }
    return "";
}

std::string Pipeline::Run(ZipWritten* written) {
    if (std::string problem = PasswordProblem(options_.encryption, options_.password); !problem.empty())
        return problem;
    const std::uint32_t cores = UsableProcessorCount();
    const std::size_t workers = std::min<std::size_t>(cores, jobs_.size());
    slots_.resize(std::max<std::size_t>(2, workers * AHEAD_PER_WORKER));
    terminal_ = StreamIsTerminal(stderr);
    started_ = shown_ = std::chrono::steady_clock::now();

    std::vector<std::thread> pool;
    for (std::size_t i = 0; i < workers; ++i) pool.emplace_back([this] { Work(); });
    std::string problem = WriteEntries();
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
        changed_.notify_all();
    }
    for (std::thread& t : pool) t.join();
    if (progressShown_) ClearTerminalLine(stderr);
    if (!problem.empty()) return problem;

    const std::uint64_t directoryOffset = position_;
    if (!Write(directory_) || !Write(pack::EndRecords(items_.size(), directoryOffset, directory_.size())))
        return WriteProblem();
    written->end = position_;
    return "";
}

}  // namespace

std::string WriteZip(const std::vector<ZipItem>& items, const ZipOptions& options, std::FILE* out,
                     const std::string& outputName, std::uint64_t base, ZipWritten* written) {
    Pipeline pipeline(items, options, out, outputName, base);
    return pipeline.Run(written);
}

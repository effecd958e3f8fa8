// Workers take the next file by index and compress it whole into memory;
// the writer appends the results in index order. Workers stay at most a few
// files ahead of the writer, which bounds the memory to that many files.
#include "tools/pack/deflate_zip.h"

#include <libdeflate.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "archive/zip_format.h"
#include "tools/console/console_text.h"
#include "tools/pack/host_files.h"

namespace {

// Readers compare this with the version they support and refuse an entry that asks for more.
constexpr std::uint16_t VERSION_NEEDED = 20;       // 2.0: deflate and folders
constexpr std::uint16_t VERSION_MADE_BY = 20;      // 2.0 on MS-DOS: the attributes are DOS ones
constexpr std::uint32_t DOS_ATTRIBUTE_FOLDER = 0x10;
constexpr std::uint32_t DOS_ATTRIBUTE_ARCHIVE = 0x20;
// The year since 1980 sits in bits 25 to 31, the month in 21 to 24 and the day in 16 to 20. Month
// and day count from 1, so a plain zero would not be a date.
constexpr std::uint32_t DOS_TIME_EARLIEST = (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00
// The value with all 32 bits set marks a field whose real value is in a Zip64 record, so sizes and
// offsets must stay below it.
constexpr std::uint64_t CLASSIC_LIMIT = 0xFFFFFFFFull;
// 0xFFFF in the entry count is the Zip64 mark in the same way, which leaves 65,534 as the largest
// count.
constexpr std::size_t MAX_CLASSIC_ENTRIES = 0xFFFE;
// How far the workers may run ahead of the writer, per worker.
constexpr std::size_t AHEAD_PER_WORKER = 2;
// Packing that takes longer than this shows a progress line on a terminal.
constexpr auto PROGRESS_AFTER = std::chrono::seconds(2);

// What a worker hands to the writer for one item. The slots in results are read and written under
// the lock, and a text in problem means the other fields must not be written out. A folder keeps
// the defaults, apart from its time: no data, CRC 0, method 0 (stored).
struct Packed {
    std::vector<std::uint8_t> data;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint16_t method = 0;
    std::uint32_t dosTime = DOS_TIME_EARLIEST;
    std::string problem;
    bool ready = false;
};

void Put16(std::vector<std::uint8_t>* out, std::uint16_t v) {
    out->push_back(static_cast<std::uint8_t>(v));
    out->push_back(static_cast<std::uint8_t>(v >> 8));
}
// ZIP numbers are little-endian whatever the host: 0x04034B50 goes out as 50 4B 03 04.
void Put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The whole file, whatever its size now; sizeHint is its size at the walk.
bool ReadFile(const std::string& path, std::uint64_t sizeHint, std::vector<std::uint8_t>* out) {
    std::FILE* in = OpenHostFile(path, "rb");
    if (!in) return false;
    out->resize(static_cast<std::size_t>(sizeHint) + 1);  // one more byte sees a file that grew
    std::size_t used = 0;
    // With a hint of 10 the buffer is 11 bytes, and a file still 10 long ends the loop after one
    // short read. If it grew to 30, the buffer fills at 11, then at 22, and the read into 44 stops
    // short at 30.
    for (;;) {
        std::size_t got = std::fread(out->data() + used, 1, out->size() - used, in);
        used += got;
        if (used < out->size()) break;
        out->resize(out->size() * 2);
    }
    out->resize(used);
    // A short read means either the end or an error, and the stream can tell which only until it
    // is closed.
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

// Fills *p for one item without touching shared state, so workers run it outside the lock. The
// compressor must belong to the calling thread.
void Compress(const ZipItem& item, const ZipOptions& options, libdeflate_compressor* compressor, Packed* p) {
    p->dosTime = EntryDosTime(item.modified);
    if (item.folder) return;
    std::vector<std::uint8_t> raw;
    if (!ReadFile(item.path, item.size, &raw)) {
        p->problem = "cannot read " + item.path + ": " + std::strerror(errno);
        return;
    }
    // The size comes from the bytes read, not from the walk, so header, CRC and data agree even if
    // the file changed in between.
    p->size = raw.size();
    p->crc = libdeflate_crc32(0, raw.data(), raw.size());
    // An empty file stays stored, as even an empty deflate stream takes some bytes.
    if (!options.store && !raw.empty()) {
        std::vector<std::uint8_t> packed(libdeflate_deflate_compress_bound(compressor, raw.size()));
        std::size_t n = libdeflate_deflate_compress(compressor, raw.data(), raw.size(), packed.data(), packed.size());
        // Zero means the result did not fit. An equal size is stored too: 100 bytes that deflate
        // to 100 gain nothing.
        if (n > 0 && n < raw.size()) {
            packed.resize(n);
            p->data.swap(packed);
            p->method = 8;
            return;
        }
    }
    p->data.swap(raw);  // stored: compression would not make it smaller
}

// Builds both headers from one field list, so they cannot disagree: 30 bytes plus the name for the
// local one, 46 plus the name for the central one. offset is used in the central header alone.
std::vector<std::uint8_t> Header(bool central, const std::string& name, const Packed& p, bool folder,
                                 std::uint32_t offset) {
    bool utf8 = false;
    // ZipFolder has already refused names that are not valid UTF-8, so just the flag matters here.
    EntryNameIsUtf8(name, &utf8);
    std::vector<std::uint8_t> h;
    Put32(&h, central ? CENTRAL_HEADER_SIGNATURE : LOCAL_HEADER_SIGNATURE);
    if (central) Put16(&h, VERSION_MADE_BY);
    Put16(&h, VERSION_NEEDED);
    Put16(&h, utf8 ? FLAG_UTF8_NAME : 0);
    Put16(&h, p.method);
    // The low half is the time and the high half the date; the format wants the time first.
    Put16(&h, static_cast<std::uint16_t>(p.dosTime));
    Put16(&h, static_cast<std::uint16_t>(p.dosTime >> 16));
    Put32(&h, p.crc);
    // The compressed size precedes the raw one. Both are known before the header is written, so no
    // data descriptor has to follow the data.
    Put32(&h, static_cast<std::uint32_t>(p.data.size()));
    Put32(&h, static_cast<std::uint32_t>(p.size));
    Put16(&h, static_cast<std::uint16_t>(name.size()));
    Put16(&h, 0);  // no extra field: nothing that differs from run to run
    if (central) {
        Put16(&h, 0);  // comment
        Put16(&h, 0);  // disk
        Put16(&h, 0);  // internal attributes
        Put32(&h, folder ? DOS_ATTRIBUTE_FOLDER : DOS_ATTRIBUTE_ARCHIVE);
        Put32(&h, offset);
    }
    h.insert(h.end(), name.begin(), name.end());
    return h;
}

}  // namespace

long long SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return -1;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // Text after the digits, as in "12x", or a negative number counts as not set.
    return (*end == '\0' && value >= 0) ? value : -1;
}

std::uint32_t EntryDosTime(std::int64_t modified) {
    long long seconds = modified;
    long long epoch = SourceDateEpoch();
    // The clamp can only lower a time: with an epoch of 1000, 1500 becomes 1000 and 500 stays.
    if (epoch >= 0 && seconds > epoch) seconds = epoch;
    std::tm local;
    if (!HostLocalTime(seconds, &local) || local.tm_year < 80) return DOS_TIME_EARLIEST;
    if (local.tm_year > 207) local.tm_year = 207;  // the last year DOS dates hold
    // tm_mon counts from 0 and DOS months from 1. Seconds are kept in steps of two to fit five
    // bits, so 45 becomes 22 and reads back as 44.
    return (static_cast<std::uint32_t>(local.tm_year - 80) << 25) | (static_cast<std::uint32_t>(local.tm_mon + 1) << 21) |
           (static_cast<std::uint32_t>(local.tm_mday) << 16) | (static_cast<std::uint32_t>(local.tm_hour) << 11) |
           (static_cast<std::uint32_t>(local.tm_min) << 5) | static_cast<std::uint32_t>(local.tm_sec / 2);
}

bool FitsClassicZip(const std::vector<ZipItem>& items) {
    if (items.size() > MAX_CLASSIC_ENTRIES) return false;
    std::uint64_t total = 0;
    for (const ZipItem& item : items) {
        // The raw size is the upper bound, as Compress stores what deflate cannot shrink. The name
        // counts twice, once per header: 100 bytes named a.txt take 100 + 30 + 46 + 10 = 186.
        std::uint64_t size = item.folder ? 0 : item.size;
        // Stored data can outgrow nothing; headers add their own bytes.
        total += size + 30 + 46 + 2 * item.name.size();
        // The test on size alone also catches a value so large that adding it would wrap total.
        if (size >= CLASSIC_LIMIT || total >= CLASSIC_LIMIT) return false;
    }
    return true;
}

std::string WriteDeflateZip(const std::vector<ZipItem>& items, const std::string& zipPath, const ZipOptions& options) {
    std::FILE* out = OpenHostFile(zipPath, "wb");
    if (!out) return "cannot write " + zipPath + ": " + std::strerror(errno);

    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t workers = std::min<std::size_t>(cores, std::max<std::size_t>(items.size(), 1));
    // Sized before the threads start, so no slot moves while they run.
    std::vector<Packed> results(items.size());
    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock, unlike next, which workers advance without it.
    std::size_t written = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    const int level = options.level;

    auto work = [&]() {
        // A compressor holds working memory that two threads must not use at once, so each worker
        // has its own.
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
        for (;;) {
            std::size_t index = next.fetch_add(1);
            if (index >= items.size()) break;
            {
                std::unique_lock<std::mutex> guard(lock);
                // With 4 workers the window is 8: indexes 0 to 7 may start at once, and 8 waits
                // until one entry is written. The index the writer waits for equals written, so it
                // passes and the two sides cannot block each other.
                changed.wait(guard, [&] { return stop || index < written + workers * AHEAD_PER_WORKER; });
                if (stop) break;
            }
            Packed packed;
            if (compressor)
                Compress(items[index], options, compressor, &packed);
            else
                packed.problem = "out of memory";
            std::lock_guard<std::mutex> guard(lock);
            results[index] = std::move(packed);
            // Set after the move, which copies the false in packed.ready over the slot.
            results[index].ready = true;
            // Writer and workers wait on the same condition, so waking just one could wake the
            // wrong one.
            changed.notify_all();
        }
        libdeflate_free_compressor(compressor);
    };
    std::vector<std::thread> pool;
    for (std::size_t i = 0; i < workers; ++i) pool.emplace_back(work);

    const bool terminal = StreamIsTerminal(stderr);
    const auto started = std::chrono::steady_clock::now();
    auto shown = started;
    std::vector<std::uint8_t> directory;
    std::uint64_t offset = 0;
    std::string problem;
    bool progressShown = false;
    for (std::size_t i = 0; i < items.size() && problem.empty(); ++i) {
        Packed p;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return results[i].ready; });
            // Moving the data out frees it at the end of this round instead of keeping it in
            // results.
            p = std::move(results[i]);
        }
        if (!p.problem.empty()) {
            problem = p.problem;
            break;
        }
        std::vector<std::uint8_t> local = Header(false, items[i].name, p, items[i].folder, 0);
        // offset does not yet include this entry, so it is where the local header begins.
        std::vector<std::uint8_t> central = Header(true, items[i].name, p, items[i].folder,
                                                   static_cast<std::uint32_t>(offset));
        directory.insert(directory.end(), central.begin(), central.end());
        if (std::fwrite(local.data(), 1, local.size(), out) != local.size() ||
            (!p.data.empty() && std::fwrite(p.data.data(), 1, p.data.size(), out) != p.data.size()))
            problem = "cannot write " + zipPath + ": " + std::strerror(errno);
        // A folder named "a/" adds 30 + 2 bytes, so an entry after it at the start of the archive
        // begins at 32.
        offset += local.size() + p.data.size();
        {
            std::lock_guard<std::mutex> guard(lock);
            written = i + 1;
            changed.notify_all();
        }
        auto now = std::chrono::steady_clock::now();
        if (terminal && now - started > PROGRESS_AFTER && now - shown > std::chrono::milliseconds(250)) {
            PrintTo(stderr, "\rzelto-pack: %zu of %zu entries (%zu%%)", i + 1, items.size(),
                    (i + 1) * 100 / items.size());
            shown = now;
            progressShown = true;
        }
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock so that a worker between its test and its sleep cannot miss the
        // wake-up. Without it, after a problem, workers waiting for the window would hang the join
        // below.
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : pool) t.join();
    if (progressShown) PrintTo(stderr, "\r\033[K");

    if (problem.empty()) {
        std::vector<std::uint8_t> end;
        Put32(&end, END_RECORD_SIGNATURE);
        Put16(&end, 0);
        Put16(&end, 0);
        // The count on this disk, then the count in all; with one disk they are equal.
        Put16(&end, static_cast<std::uint16_t>(items.size()));
        Put16(&end, static_cast<std::uint16_t>(items.size()));
        Put32(&end, static_cast<std::uint32_t>(directory.size()));
        // After the last entry, offset is where the central directory starts.
        Put32(&end, static_cast<std::uint32_t>(offset));
        Put16(&end, 0);
        if (std::fwrite(directory.data(), 1, directory.size(), out) != directory.size() ||
            std::fwrite(end.data(), 1, end.size(), out) != end.size())
            problem = "cannot write " + zipPath + ": " + std::strerror(errno);
    }
    // Closing flushes buffered bytes, so a full disk may show up only here. An earlier problem is
    // kept, being the first cause.
    if (std::fclose(out) != 0 && problem.empty()) problem = "cannot write " + zipPath + ": " + std::strerror(errno);
    return problem;
}

#include "support/bzip2_writer.h"

#include <algorithm>
#include <numeric>

#include "extract/bzip2_tables.h"

namespace bzip2_writer {

Bytes RunLengthEncode(const Bytes& data) {
    Bytes out;
    for (std::size_t i = 0; i < data.size();) {
        std::size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i] && run < 255 + 4) ++run;
        if (run >= 4) {
            out.insert(out.end(), 4, data[i]);
            out.push_back(static_cast<std::uint8_t>(run - 4));
        } else {
            out.insert(out.end(), run, data[i]);
        }
        i += run;
    }
    return out;
}

Bytes RunLengthDecode(const Bytes& block) {
    Bytes out;
    for (std::size_t i = 0; i < block.size();) {
        std::size_t run = 1;
        while (run < 4 && i + run < block.size() && block[i + run] == block[i]) ++run;
        out.insert(out.end(), run, block[i]);
        if (run == 4 && i + 4 < block.size()) {
            out.insert(out.end(), block[i + 4], block[i]);
            ++run;
        }
        i += run;
    }
    return out;
}

std::uint32_t ReferenceBlockCrc(const Bytes& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : data) {
        crc ^= static_cast<std::uint32_t>(b) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ ((crc & 0x80000000u) ? 0x04C11DB7u : 0);
    }
    return ~crc;
}

StreamWriter::StreamWriter(char level) {
    for (char c : {'B', 'Z', 'h', level}) Bits(static_cast<std::uint8_t>(c), 8);
}

void StreamWriter::Bits(std::uint64_t value, std::uint32_t count) {
    for (std::uint32_t i = count; i-- > 0;) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (7 - used_));
        used_ = (used_ + 1) & 7;
    }
}

void StreamWriter::RawBlock(const Bytes& raw, const BlockOptions& options) {
    const std::uint32_t crc = ReferenceBlockCrc(RunLengthDecode(raw));
    combinedCrc_ = ((combinedCrc_ << 1) | (combinedCrc_ >> 31)) ^ crc;
    const std::size_t n = raw.size();

    // A randomised block is sorted with the decoder's flips applied first.
    Bytes block = raw;
    if (options.randomised) {
        std::size_t gap = 0;
        for (std::size_t at = BZIP2_RANDOM_GAPS[0] - 2; at < n;) {
            block[at] ^= 1;
            gap = (gap + 1) % BZIP2_RANDOM_TABLE_SIZE;
            at += BZIP2_RANDOM_GAPS[gap];
        }
    }

    // The transform: rotations sorted; the last column, and the row of the
    // block itself.
    std::vector<std::size_t> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint8_t x = block[(a + k) % n], y = block[(b + k) % n];
            if (x != y) return x < y;
        }
        return false;
    });
    Bytes last(n);
    std::size_t origin = 0;
    for (std::size_t i = 0; i < n; ++i) {
        last[i] = block[(rows[i] + n - 1) % n];
        if (rows[i] == 0) origin = i;
    }
    if (!options.lastColumn.empty()) last = options.lastColumn;

    // Move-to-front over the bytes in use, zero runs as RUNA/RUNB digits.
    bool inUse[256] = {};
    for (std::uint8_t b : last) inUse[b] = true;
    if (options.noBytesInUse) std::fill(inUse, inUse + 256, false);
    std::vector<std::uint8_t> order;
    for (int b = 0; b < 256; ++b)
        if (inUse[b]) order.push_back(static_cast<std::uint8_t>(b));
    const std::uint32_t alphabet = static_cast<std::uint32_t>(order.size()) + 2;
    std::vector<std::uint32_t> symbols;
    std::uint32_t zeros = 0;
    auto flushZeros = [&] {
        for (std::uint32_t r = zeros; r > 0;) {
            if (r & 1) {
                symbols.push_back(BZIP2_RUNA);
                r = (r - 1) / 2;
            } else {
                symbols.push_back(BZIP2_RUNB);
                r = (r - 2) / 2;
            }
        }
        zeros = 0;
    };
    for (std::uint8_t b : last) {
        const auto at = static_cast<std::uint32_t>(std::find(order.begin(), order.end(), b) - order.begin());
        if (at == order.size()) continue;  // only with noBytesInUse
        if (at == 0) {
            ++zeros;
            continue;
        }
        flushZeros();
        symbols.push_back(at + 1);
        order.erase(order.begin() + at);
        order.insert(order.begin(), b);
    }
    flushZeros();
    symbols.push_back(alphabet - 1);

    // One complete code for every table: the first 2^k - alphabet symbols
    // one bit shorter than the rest.
    std::uint32_t k = 1;
    while ((1u << k) < alphabet) ++k;
    std::vector<std::uint32_t> lengths(alphabet, k);
    for (std::uint32_t s = 0; s < (1u << k) - alphabet; ++s) lengths[s] = k - 1;
    std::vector<std::uint32_t> codes(alphabet);
    std::uint32_t next = 0;
    for (std::uint32_t length = 1; length <= BZIP2_MAX_CODE_LENGTH; ++length) {
        for (std::uint32_t s = 0; s < alphabet; ++s)
            if (lengths[s] == length) codes[s] = next++;
        next <<= 1;
    }

    Bits(BZIP2_BLOCK_MAGIC, 48);
    Bits(crc ^ options.crcFlip, 32);
    Bits(options.randomised ? 1 : 0, 1);
    Bits(options.origin >= 0 ? static_cast<std::uint64_t>(options.origin) : origin, 24);
    std::uint32_t ranges = 0;
    for (int r = 0; r < 16; ++r)
        for (int j = 0; j < 16; ++j)
            if (inUse[r * 16 + j]) ranges |= 0x8000u >> r;
    Bits(ranges, 16);
    for (int r = 0; r < 16; ++r) {
        if (!(ranges & (0x8000u >> r))) continue;
        std::uint32_t used = 0;
        for (int j = 0; j < 16; ++j)
            if (inUse[r * 16 + j]) used |= 0x8000u >> j;
        Bits(used, 16);
    }
    if (options.noBytesInUse) return;  // the decoder stops here

    const std::uint32_t tables = options.tables;
    const std::uint32_t written = std::min<std::uint32_t>(std::max<std::uint32_t>(tables, 2), 6);
    Bits(tables, 3);
    const auto needed = static_cast<std::uint32_t>((symbols.size() + BZIP2_GROUP_SIZE - 1) / BZIP2_GROUP_SIZE);
    const std::uint32_t selectors = options.selectors >= 0 ? static_cast<std::uint32_t>(options.selectors) : needed;
    Bits(selectors, 15);
    // Selector g uses table g % tables; written as move-to-front positions.
    std::vector<std::uint32_t> tableOrder(written);
    std::iota(tableOrder.begin(), tableOrder.end(), 0);
    std::vector<std::uint32_t> used(selectors);
    for (std::uint32_t g = 0; g < selectors; ++g) {
        const std::uint32_t table = g % written;
        used[g] = table;
        auto at = static_cast<std::uint32_t>(std::find(tableOrder.begin(), tableOrder.end(), table) - tableOrder.begin());
        tableOrder.erase(tableOrder.begin() + at);
        tableOrder.insert(tableOrder.begin(), table);
        if (static_cast<std::int32_t>(g) == options.badSelector) at = tables;
        for (std::uint32_t i = 0; i < at; ++i) Bits(1, 1);
        Bits(0, 1);
    }
    for (std::uint32_t t = 0; t < written; ++t) {
        std::uint32_t current = options.firstLength >= 0 ? static_cast<std::uint32_t>(options.firstLength) : lengths[0];
        Bits(current, 5);
        for (std::uint32_t s = 0; s < alphabet; ++s) {
            for (; current < lengths[s]; ++current) Bits(2, 2);
            for (; current > lengths[s]; --current) Bits(3, 2);
            Bits(0, 1);
        }
    }
    for (std::uint32_t s : symbols) Bits(codes[s], lengths[s]);
}

Bytes StreamWriter::Finish(std::uint32_t crcFlip) {
    Bits(BZIP2_END_MAGIC, 48);
    Bits(combinedCrc_ ^ crcFlip, 32);
    used_ = 0;
    return bytes_;
}

}  // namespace bzip2_writer

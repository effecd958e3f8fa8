// Writes LZMA streams symbol by symbol, for tests that need exact streams:
// valid ones with chosen literals, matches and repeats, and damaged ones (a
// distance before the first byte, an end marker early, output past the
// size). A range encoder over the same adaptive model as the decoder
// (Igor Pavlov's LZMA format description), kept plain: no match finder, no price tables.
#pragma once
#include <cstdint>
#include <vector>

namespace lzma_stream {

class Writer {
public:
    // Properties lc, lp, pb and the dictionary size written into the header.
    Writer(std::uint32_t lc = 3, std::uint32_t lp = 0, std::uint32_t pb = 2, std::uint32_t dictionary = 1u << 16)
        : lc_(lc), lp_(lp), pb_(pb), dictionary_(dictionary), literals_(0x300u << (lc + lp), HALF) {
        for (auto* group : {&isMatch_, &isRep0Long_}) group->assign(12 * 16, HALF);
        for (auto* group : {&isRep_, &isRepG0_, &isRepG1_, &isRepG2_}) group->assign(12, HALF);
        posSlot_.assign(4 * 64, HALF);
        specPos_.assign(115, HALF);  // element 0 unused, as in the decoder
        align_.assign(16, HALF);
        for (auto* l : {&length_, &repLength_}) l->assign(2 + 16 * 8 * 2 + 256, HALF);
    }

    void Literal(std::uint8_t byte) {
        const std::uint32_t posState = PosState();
        Bit(isMatch_[state_ * 16 + posState], 0);
        const std::uint32_t previous = output_.empty() ? 0 : output_.back();
        const std::uint32_t context = ((Position() & ((1u << lp_) - 1)) << lc_) + (previous >> (8 - lc_));
        std::uint16_t* probs = &literals_[0x300 * context];
        std::uint32_t symbol = 1;
        if (state_ < 7) {
            for (int i = 7; i >= 0; --i) {
                const std::uint32_t b = (byte >> i) & 1;
                Bit(probs[symbol], b);
                symbol = symbol << 1 | b;
            }
        } else {
            // Against the byte at the last distance until the first bit
            // that differs from it.
            std::uint32_t matchByte = ByteBack(reps_[0] + 1);
            bool same = true;
            for (int i = 7; i >= 0; --i) {
                const std::uint32_t b = (byte >> i) & 1;
                if (same) {
                    const std::uint32_t matchBit = (matchByte >> i) & 1;
                    Bit(probs[0x100 + (matchBit << 8) + symbol], b);
                    same = matchBit == b;
                } else {
                    Bit(probs[symbol], b);
                }
                symbol = symbol << 1 | b;
            }
        }
        state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
        output_.push_back(byte);
    }

    // A new match: length 2 to 273 bytes from distance (1 = the last byte) back.
    void Match(std::uint32_t distance, std::uint32_t length) {
        const std::uint32_t posState = PosState();
        Bit(isMatch_[state_ * 16 + posState], 1);
        Bit(isRep_[state_], 0);
        EncodeLength(length_, length - 2, posState);
        state_ = state_ < 7 ? 7 : 10;
        EncodeDistance(distance - 1, length - 2);
        reps_[3] = reps_[2];
        reps_[2] = reps_[1];
        reps_[1] = reps_[0];
        reps_[0] = distance - 1;
        Repeat(distance, length);
    }

    // A match at the index-th last distance (0 to 3).
    void Rep(std::uint32_t index, std::uint32_t length) {
        const std::uint32_t posState = PosState();
        Bit(isMatch_[state_ * 16 + posState], 1);
        Bit(isRep_[state_], 1);
        if (index == 0) {
            Bit(isRepG0_[state_], 0);
            Bit(isRep0Long_[state_ * 16 + posState], 1);
        } else {
            Bit(isRepG0_[state_], 1);
            Bit(isRepG1_[state_], index == 1 ? 0 : 1);
            if (index > 1) Bit(isRepG2_[state_], index == 2 ? 0 : 1);
            const std::uint32_t distance = reps_[index];
            for (std::uint32_t i = index; i > 0; --i) reps_[i] = reps_[i - 1];
            reps_[0] = distance;
        }
        EncodeLength(repLength_, length - 2, posState);
        state_ = state_ < 7 ? 8 : 11;
        Repeat(reps_[0] + 1, length);
    }

    // One byte at the last distance.
    void ShortRep() {
        const std::uint32_t posState = PosState();
        Bit(isMatch_[state_ * 16 + posState], 1);
        Bit(isRep_[state_], 1);
        Bit(isRepG0_[state_], 0);
        Bit(isRep0Long_[state_ * 16 + posState], 0);
        state_ = state_ < 7 ? 9 : 11;
        Repeat(reps_[0] + 1, 1);
    }

    // A match of length 2 with distance 2^32: the end marker.
    void EndMarker() {
        const std::uint32_t posState = PosState();
        Bit(isMatch_[state_ * 16 + posState], 1);
        Bit(isRep_[state_], 0);
        EncodeLength(length_, 0, posState);
        EncodeDistance(0xFFFFFFFFu, 0);
    }

    // The entry's data: the ZIP LZMA header, the properties, the flushed stream.
    std::vector<std::uint8_t> Finish() {
        for (int i = 0; i < 5; ++i) ShiftLow();
        std::vector<std::uint8_t> data = {9, 20, 5, 0, static_cast<std::uint8_t>((pb_ * 5 + lp_) * 9 + lc_)};
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(dictionary_ >> (8 * i)));
        data.insert(data.end(), stream_.begin(), stream_.end());
        return data;
    }

    // What a decoder gives for the symbols so far (where they are valid).
    const std::vector<std::uint8_t>& output() const { return output_; }

private:
    static constexpr std::uint16_t HALF = 1024;

    std::uint32_t Position() const { return static_cast<std::uint32_t>(output_.size()); }
    std::uint32_t PosState() const { return Position() & ((1u << pb_) - 1); }
    std::uint8_t ByteBack(std::uint32_t distance) const {
        return distance <= output_.size() ? output_[output_.size() - distance] : 0;
    }
    void Repeat(std::uint32_t distance, std::uint32_t length) {
        for (std::uint32_t i = 0; i < length; ++i) output_.push_back(ByteBack(distance));
    }

    void Bit(std::uint16_t& p, std::uint32_t bit) {
        const std::uint32_t bound = (range_ >> 11) * p;
        if (bit == 0) {
            range_ = bound;
            p = static_cast<std::uint16_t>(p + ((2048 - p) >> 5));
        } else {
            low_ += bound;
            range_ -= bound;
            p = static_cast<std::uint16_t>(p - (p >> 5));
        }
        Normalize();
    }
    void DirectBits(std::uint32_t value, std::uint32_t count) {
        while (count-- > 0) {
            range_ >>= 1;
            if ((value >> count) & 1) low_ += range_;
            Normalize();
        }
    }
    void Normalize() {
        while (range_ < (1u << 24)) {
            range_ <<= 8;
            ShiftLow();
        }
    }
    // The carry of low propagates into the bytes held back (cache and the
    // 0xFF bytes after it).
    void ShiftLow() {
        if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const auto carry = static_cast<std::uint8_t>(low_ >> 32);
            std::uint8_t temp = cache_;
            do {
                stream_.push_back(static_cast<std::uint8_t>(temp + carry));
                temp = 0xFF;
            } while (--cacheSize_ != 0);
            cache_ = static_cast<std::uint8_t>(low_ >> 24);
        }
        ++cacheSize_;
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }
    void Tree(std::uint16_t* probs, std::uint32_t bits, std::uint32_t value) {
        std::uint32_t i = 1;
        for (std::uint32_t k = bits; k-- > 0;) {
            const std::uint32_t b = (value >> k) & 1;
            Bit(probs[i], b);
            i = i << 1 | b;
        }
    }
    void ReverseTree(std::uint16_t* probs, std::uint32_t bits, std::uint32_t value) {
        std::uint32_t i = 1;
        for (std::uint32_t k = 0; k < bits; ++k) {
            const std::uint32_t b = (value >> k) & 1;
            Bit(probs[i], b);
            i = i << 1 | b;
        }
    }
    // Layout: choice, choice2, low[16][8], mid[16][8], high[256].
    void EncodeLength(std::vector<std::uint16_t>& l, std::uint32_t length, std::uint32_t posState) {
        if (length < 8) {
            Bit(l[0], 0);
            Tree(&l[2 + posState * 8], 3, length);
        } else if (length < 16) {
            Bit(l[0], 1);
            Bit(l[1], 0);
            Tree(&l[2 + 128 + posState * 8], 3, length - 8);
        } else {
            Bit(l[0], 1);
            Bit(l[1], 1);
            Tree(&l[2 + 256], 8, length - 16);
        }
    }
    void EncodeDistance(std::uint32_t rep, std::uint32_t length) {
        std::uint32_t slot = rep;
        if (rep >= 4) {
            std::uint32_t top = 31;
            while ((rep >> top) == 0) --top;
            slot = 2 * top + ((rep >> (top - 1)) & 1);
        }
        const std::uint32_t lengthState = length < 3 ? length : 3;
        Tree(&posSlot_[lengthState * 64], 6, slot);
        if (slot < 4) return;
        const std::uint32_t directBits = (slot >> 1) - 1;
        const std::uint32_t base = (2 | (slot & 1)) << directBits;
        const std::uint32_t reduced = rep - base;
        if (slot < 14) {
            ReverseTree(&specPos_[base - slot], directBits, reduced);
        } else {
            DirectBits(reduced >> 4, directBits - 4);
            ReverseTree(align_.data(), 4, reduced & 15);
        }
    }

    std::uint32_t lc_, lp_, pb_, dictionary_;
    std::vector<std::uint16_t> literals_, isMatch_, isRep_, isRepG0_, isRepG1_, isRepG2_, isRep0Long_, posSlot_,
        specPos_, align_, length_, repLength_;
    std::uint32_t state_ = 0;
    std::uint32_t reps_[4] = {};
    std::vector<std::uint8_t> output_;
    // Range encoder: the first byte out is the initial cache, 0.
    std::uint64_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint8_t cache_ = 0;
    std::uint64_t cacheSize_ = 1;
    std::vector<std::uint8_t> stream_;
};

}  // namespace lzma_stream

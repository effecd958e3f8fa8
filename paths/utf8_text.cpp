// UTF-8 stepping, cutting and the UTF-16 conversions (RFC 3629, RFC 2781).
#include "paths/utf8_text.h"

namespace {

// The largest code points that one, two and three bytes hold, with 7, 11 and 16 payload bits. The
// encoder picks its length by them, and the decoder derives its overlong test from them.
constexpr std::uint32_t UTF8_MAX_ONE_BYTE = 0x7F;
constexpr std::uint32_t UTF8_MAX_TWO_BYTES = 0x7FF;
constexpr std::uint32_t UTF8_MAX_THREE_BYTES = 0xFFFF;
constexpr std::uint32_t UNICODE_MAX = 0x10FFFF;
// High surrogates run from 0xD800 to 0xDBFF, low ones from 0xDC00 to 0xDFFF; a pair is one of
// each, in that order.
constexpr std::uint32_t SURROGATE_FIRST = 0xD800;
constexpr std::uint32_t LOW_SURROGATE_FIRST = 0xDC00;
constexpr std::uint32_t SURROGATE_LAST = 0xDFFF;
constexpr std::uint32_t FIRST_SUPPLEMENTARY = 0x10000;
// One byte in UTF-8 and one unit in UTF-16, so a replacement never needs more room than what it
// stands for.
constexpr char REPLACEMENT = '_';

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// Checks nothing: the caller keeps cp within U+10FFFF and away from surrogates, which would be
// encoded as they are.
std::size_t EncodeUtf8(std::uint32_t cp, unsigned char bytes[UTF8_MAX_CHARACTER_BYTES]) {
    if (cp <= UTF8_MAX_ONE_BYTE) {
        bytes[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp <= UTF8_MAX_TWO_BYTES) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp <= UTF8_MAX_THREE_BYTES) {
        // U+20AC: 0x20AC >> 12 is 2, giving E2; the middle six bits are 2, giving 82; the low six
        // are 0x2C, giving AC.
        bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// Writes *cp only when the whole sequence has passed every test, so a caller's preset survives a
// failure.
std::size_t DecodeUtf8(const unsigned char* in, std::size_t left, std::uint32_t* cp) {
    if (left == 0) return 0;
    unsigned char lead = in[0];
    std::size_t n;
    std::uint32_t value;
    if (lead <= UTF8_MAX_ONE_BYTE) {
        n = 1;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        n = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4;
        value = lead & 0x07;
    } else {
        // A continuation byte without a lead, or a byte from F8 up.
        return 0;
    }
    if (n > left) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (!IsContinuation(in[i])) return 0;
        // Each continuation byte adds six bits: C3 BC starts with 3, and 3 << 6 | 0x3C is U+00FC.
        value = (value << 6) | (in[i] & 0x3F);
    }
    // Indexed by the byte count. C0 AF would give 0x2F, below the 0x80 that two bytes must reach,
    // so it is refused; otherwise one character could have several spellings.
    static constexpr std::uint32_t smallest[5] = {0, 0, UTF8_MAX_ONE_BYTE + 1, UTF8_MAX_TWO_BYTES + 1,
                                       UTF8_MAX_THREE_BYTES + 1};
    if (value < smallest[n] || value > UNICODE_MAX) return 0;  // overlong or out of range
    if (value >= SURROGATE_FIRST && value <= SURROGATE_LAST) return 0;
    if (cp != nullptr) *cp = value;
    return n;
}

const char* NextCharacter(const char* position) {
    if (*position == '\0') return position;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(position);
    // Counts up to four bytes, stopping once the terminator is included, so the decoder never
    // reads past the end of the text. The terminator is no continuation byte and makes a cut
    // sequence fail.
    std::size_t left = 1;
    while (left < UTF8_MAX_CHARACTER_BYTES && bytes[left - 1] != 0) ++left;
    std::size_t n = DecodeUtf8(bytes, left, nullptr);
    // A malformed byte still moves the position by one, so loops over the text always end.
    return position + (n == 0 ? 1 : n);
}

const char* PreviousCharacter(const char* start, const char* position) {
    if (position <= start) return start;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(start);
    std::size_t end = static_cast<std::size_t>(position - start);
    // A character is at most four bytes: try the widest well-formed one that ends here.
    for (std::size_t back = UTF8_MAX_CHARACTER_BYTES; back > 1; --back) {
        if (back > end) continue;
        // The length must equal back: with 'a' before C3 BC, three bytes back decodes only the 'a'
        // and is passed over, while two bytes back matches.
        if (DecodeUtf8(bytes + end - back, back, nullptr) == back) return position - back;
    }
    return position - 1;
}

std::size_t CharactersLength(const char* text, std::size_t characters) {
    const char* end = text;
    // Stops at the terminator, so a count larger than the text gives its whole length.
    for (; characters > 0 && *end != '\0'; --characters) end = NextCharacter(end);
    return static_cast<std::size_t>(end - text);
}

std::size_t CharacterBoundary(const char* text, std::size_t length) {
    if (length == 0) return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // Back over at most three continuation bytes to the last lead byte.
    std::size_t lead = length - 1;
    for (std::size_t steps = 0; lead > 0 && steps + 1 < UTF8_MAX_CHARACTER_BYTES && IsContinuation(bytes[lead]);
         ++steps)
        --lead;
    // An ASCII byte is complete by itself, and a continuation byte found here has no lead within
    // reach, so there is no character to keep together.
    if (bytes[lead] <= UTF8_MAX_ONE_BYTE || IsContinuation(bytes[lead])) return length;
    // For 61 C3 BC, length 2 finds the lead C3 with one byte left, which fails, and gives 1.
    // Length 3 steps back to the same lead, decodes it whole and gives 3.
    std::size_t n = DecodeUtf8(bytes + lead, length - lead, nullptr);
    // Whole, or followed by stray continuation bytes (each one character):
    // nothing is cut. Otherwise the character runs past length.
    return n != 0 ? length : lead;
}

void UpperCaseUtf8(char* text) {
    if (text == nullptr) return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(text);
    while (*bytes != 0) {
        std::size_t left = 1;
        while (left < UTF8_MAX_CHARACTER_BYTES && bytes[left - 1] != 0) ++left;
        std::uint32_t cp = 0;
        std::size_t n = DecodeUtf8(bytes, left, &cp);
        if (n == 0) {
            // A malformed byte stays as it is, and the next one is tried as a lead.
            ++bytes;
            continue;
        }
        unsigned char upper[UTF8_MAX_CHARACTER_BYTES];
        // The byte counts must be equal: a longer form would overwrite the next character, a
        // shorter one would leave old bytes behind it.
        if (EncodeUtf8(UpperCaseCharacter(cp), upper) == n)
            for (std::size_t i = 0; i < n; ++i) bytes[i] = upper[i];
        bytes += n;
    }
}

bool Utf8ToUtf16(const char* in, char16_t* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    // A null text converts like an empty one and counts as fitting.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in == nullptr ? "" : in);
    std::size_t used = 0;
    bool whole = true;
    while (*bytes != 0) {
        std::size_t left = 1;
        while (left < UTF8_MAX_CHARACTER_BYTES && bytes[left - 1] != 0) ++left;
        std::uint32_t cp = REPLACEMENT;
        std::size_t n = DecodeUtf8(bytes, left, &cp);
        if (n == 0) {
            // The whole bad run becomes one '_': E2 82 followed by 'x' gives '_x'. The terminator
            // is no continuation byte, so the run ends there at the latest.
            cp = REPLACEMENT;
            n = 1;
            while (IsContinuation(bytes[n])) ++n;  // the rest of the bad sequence
        }
        std::size_t units = cp >= FIRST_SUPPLEMENTARY ? 2 : 1;
        // The extra unit is kept for the terminator, and a pair is tested as a whole, so it is
        // never split.
        if (used + units + 1 > capacity) {
            whole = false;
            break;
        }
        if (units == 2) {
            cp -= FIRST_SUPPLEMENTARY;
            // The 20 bits left are halved: U+1F600 leaves 0xF600, whose upper ten bits are 0x3D
            // and lower ten 0x200, giving D83D DE00.
            out[used++] = static_cast<char16_t>(SURROGATE_FIRST + (cp >> 10));
            out[used++] = static_cast<char16_t>(LOW_SURROGATE_FIRST + (cp & 0x3FF));
        } else {
            out[used++] = static_cast<char16_t>(cp);
        }
        bytes += n;
    }
    // The room test above keeps used below capacity, so a cut text is terminated too.
    out[used] = 0;
    return whole;
}

bool Utf16ToUtf8(const char16_t* in, std::size_t units, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    std::size_t used = 0;
    bool whole = true;
    // With UTF16_TERMINATED the units limit is never reached, and the zero unit ends the loop.
    for (std::size_t i = 0; in != nullptr && i < units && in[i] != 0;) {
        std::uint32_t cp = in[i++];
        if (cp >= SURROGATE_FIRST && cp <= SURROGATE_LAST) {
            // The second unit is consumed only when it completes a pair. After a lone D83D, an 'A'
            // is still read by itself, giving '_A'.
            bool paired = cp < LOW_SURROGATE_FIRST && i < units && in[i] >= LOW_SURROGATE_FIRST &&
                          in[i] <= SURROGATE_LAST;
            if (paired) {
                // D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 makes U+1F600.
                cp = FIRST_SUPPLEMENTARY + ((cp - SURROGATE_FIRST) << 10) + (in[i++] - LOW_SURROGATE_FIRST);
            } else {
                cp = REPLACEMENT;
            }
        }
        unsigned char bytes[UTF8_MAX_CHARACTER_BYTES];
        std::size_t n = EncodeUtf8(cp, bytes);
        // A character goes in whole or not at all: U+20AC needs three bytes and the terminator, so
        // a capacity of 3 gives an empty text and false.
        if (used + n + 1 > capacity) {
            whole = false;
            break;
        }
        for (std::size_t k = 0; k < n; ++k) out[used++] = static_cast<char>(bytes[k]);
    }
    out[used] = '\0';
    return whole;
}

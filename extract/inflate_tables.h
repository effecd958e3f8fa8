// Constant tables of the deflate (RFC 1951) and deflate64 decoders. The two
// methods share everything here except the length code 285.
#pragma once
#include <cstdint>

// Code lengths (RFC 1951, 3.2.2): 0 to 15.
constexpr std::uint32_t MAX_CODE_LENGTH = 15;
constexpr std::uint32_t END_OF_BLOCK_SYMBOL = 256;
constexpr std::uint32_t LITERAL_SYMBOLS = 256;
// Symbols below 257 are literals or the end of block (RFC 1951, 3.2.5).
constexpr std::uint32_t LITERAL_LENGTH_SIMPLE_VALUES = 257;
// The literal/length alphabet has 288 symbols; 286 and 287 never occur in
// valid data (RFC 1951, 3.2.5), and a dynamic block may define at most 286.
constexpr std::uint32_t LITERAL_LENGTH_SYMBOLS = 288;
constexpr std::uint32_t MAX_DYNAMIC_LITERAL_LENGTH_CODES = 286;
constexpr std::uint32_t LENGTH_CODES = LITERAL_LENGTH_SYMBOLS - LITERAL_LENGTH_SIMPLE_VALUES;
// 32 distance codes; 30 and 31 (32769 to 65536) exist only in deflate64.
constexpr std::uint32_t DISTANCE_SYMBOLS = 32;
constexpr std::uint32_t DEFLATE_DISTANCE_CODES = 30;
constexpr std::uint32_t CODE_LENGTH_SYMBOLS = 19;

// Block header fields (RFC 1951, 3.2.3 and 3.2.7).
constexpr std::uint32_t BLOCK_FINAL_BITS = 1;
constexpr std::uint32_t BLOCK_TYPE_BITS = 2;
constexpr std::uint32_t BLOCK_TYPE_STORED = 0;
constexpr std::uint32_t BLOCK_TYPE_FIXED = 1;
constexpr std::uint32_t BLOCK_TYPE_DYNAMIC = 2;
constexpr std::uint32_t STORED_LENGTH_BITS = 16;  // LEN and NLEN (RFC 1951, 3.2.4)
constexpr std::uint32_t HLIT_BITS = 5;
constexpr std::uint32_t HLIT_BASE = 257;
constexpr std::uint32_t HDIST_BITS = 5;
constexpr std::uint32_t HDIST_BASE = 1;
constexpr std::uint32_t HCLEN_BITS = 4;
constexpr std::uint32_t HCLEN_BASE = 4;
constexpr std::uint32_t CODE_LENGTH_LENGTH_BITS = 3;

// The code length alphabet's repeat symbols (RFC 1951, 3.2.7).
constexpr std::uint32_t REPEAT_PREVIOUS_SYMBOL = 16;  // 3 to 6 times, 2 extra bits
constexpr std::uint32_t REPEAT_PREVIOUS_BITS = 2;
constexpr std::uint32_t REPEAT_PREVIOUS_BASE = 3;
constexpr std::uint32_t SHORT_ZERO_RUN_SYMBOL = 17;   // 3 to 10 zeros, 3 extra bits
constexpr std::uint32_t SHORT_ZERO_RUN_BITS = 3;
constexpr std::uint32_t SHORT_ZERO_RUN_BASE = 3;
constexpr std::uint32_t LONG_ZERO_RUN_BITS = 7;       // symbol 18: 11 to 138 zeros
constexpr std::uint32_t LONG_ZERO_RUN_BASE = 11;

// Order in which the code length code lengths are sent (RFC 1951, 3.2.7).
constexpr std::uint8_t CODE_LENGTH_ORDER[CODE_LENGTH_SYMBOLS] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Fixed Huffman code lengths (RFC 1951, 3.2.6): each row is the first symbol
// after the range and the code length of the range.
struct FixedLengthRange {
    std::uint16_t end;
    std::uint8_t length;
};
constexpr FixedLengthRange FIXED_LITERAL_LENGTHS[] = {{144, 8}, {256, 9}, {280, 7}, {288, 8}};
constexpr std::uint8_t FIXED_DISTANCE_LENGTH = 5;

// The "extra bits" value marking a symbol that valid data never uses.
constexpr std::uint8_t INVALID_SYMBOL_EXTRA_BITS = 99;

// Length codes 257 to 287: base lengths and extra bits (RFC 1951, 3.2.5);
// 286 and 287 are invalid.
constexpr std::uint16_t DEFLATE_LENGTH_BASES[LENGTH_CODES] = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,  27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,   0};
constexpr std::uint8_t DEFLATE_LENGTH_EXTRA_BITS[LENGTH_CODES] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, INVALID_SYMBOL_EXTRA_BITS, INVALID_SYMBOL_EXTRA_BITS};

// Deflate64 differs in code 285 only: base 3 with 16 extra bits, lengths 3 to
// 65538 (the enhanced deflating method of the ZIP application note).
constexpr std::uint16_t DEFLATE64_LENGTH_BASES[LENGTH_CODES] = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,  27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3,   0,   0};
constexpr std::uint8_t DEFLATE64_LENGTH_EXTRA_BITS[LENGTH_CODES] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, INVALID_SYMBOL_EXTRA_BITS, INVALID_SYMBOL_EXTRA_BITS};

// Distance codes 0 to 29 (RFC 1951, 3.2.5), then deflate64's 30 and 31 with
// 14 extra bits each (distances 32769 to 65536).
constexpr std::uint16_t DISTANCE_BASES[DISTANCE_SYMBOLS] = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025,  1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t DISTANCE_EXTRA_BITS[DISTANCE_SYMBOLS] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

static_assert(DISTANCE_BASES[DISTANCE_SYMBOLS - 1] + (1u << DISTANCE_EXTRA_BITS[DISTANCE_SYMBOLS - 1]) - 1 ==
                  65536,
              "the longest distance spans the whole window");

// WinZip AES entries: known answers made by 7-Zip for the three strengths,
// the counter's carry, and the set-up's refusals. Counter mode runs once
// block by block on the tables, once on AES-NI and once on SSSE3 where the
// CPU has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/aes_entry.h"
#include "crypto/hex.h"
#include "support/cpu_paths.h"

namespace {

// Checks decryption and authentication of WinZip AES entries against fixed archive data, then
// takes the parts separately. The entry tests follow the order the interface needs: AesEntryInit
// derives keys and verifier from password and salt, AesEntryDecrypt is called over the data in
// sequence, and AesEntryFinish yields the code. The counter tests bypass Init and fill an
// AesEntryContext by hand, so that AesCtrXor starts from a chosen counter. The parameterised tests
// depend on the process-wide CPU feature limit, which one of them changes and puts back.
const char KNOWN_TEXT[] = "Zelto known answer text, 37 bytes.\n";

// The mode fixes the salt length and so the offset of the parts after it; the tests cut the data
// up with AesSaltLength and the size constants instead of storing offsets here.
struct SevenZipEntry {
    std::uint32_t mode;
    const char* data;  // salt, verifier, encrypted text, authentication code
};
// `7z a -tzip -mx=0 -mem=AES128|AES192|AES256 -psecret aesN.zip a.txt`
// (p7zip 16.02, a.txt holding KNOWN_TEXT): each entry's data.
const SevenZipEntry SEVEN_ZIP_ENTRIES[] = {
    {1, "8d74f5aead9916811a2dda5dcb5f5930b09c1fb8b21e36f48ae58919cdd5f786521e19eb08fca5bbbec4b901dba4"
        "8c12743d374a5f2812"},
    {2, "600610455268cb372653c94cc8cf316160d40485cc5ab16676915298e9968025b5b073a7f211f618ac8dedcd114a"
        "4a5330bf9a4c9a8879797c42dc"},
    {3, "8f01b7ab98983bad26a4af9e605ec06fa487f88be436d9e0fc3227c0eb1e9619b33cc27c372b4381b9e98de62164"
        "56ca0c8a59fa9241865463d05525c91101"},
};

// Adds nothing to the base; a class of its own gives these tests a suite name that can be
// instantiated with the AES paths.
class AesEntryPaths : public CpuPathTest {};

TEST_P(AesEntryPaths, DecryptsAndAuthenticatesEntriesOf7Zip) {
    for (const SevenZipEntry& e : SEVEN_ZIP_ENTRIES) {
        const auto bytes = FromHex(e.data);
        const std::uint32_t salt = AesSaltLength(e.mode);
        ASSERT_EQ(bytes.size(), AesEntryOverhead(e.mode) + std::strlen(KNOWN_TEXT));
        // The sizes sit around the 16-byte block: 15 and 17 make calls start and stop inside a
        // block, 16 keeps to block borders, and 1000 exceeds the text, so it is a single call.
        for (std::uint32_t piece : {1u, 15u, 16u, 17u, 1000u}) {
            SCOPED_TRACE(testing::Message() << "mode " << e.mode << ", pieces of " << piece);
            // A fresh context is needed for each piece size, because decrypting moves the counter,
            // the key stream position and the running authentication code forward.
            AesEntryContext context{};
            std::uint8_t verifier[AES_VERIFIER_SIZE];
            ASSERT_EQ(AesEntryInit(e.mode, reinterpret_cast<const std::uint8_t*>("secret"), 6,
                                   bytes.data(), verifier, &context),
                      0);
            EXPECT_EQ(std::memcmp(verifier, bytes.data() + salt, AES_VERIFIER_SIZE), 0);
            // Decryption works in place, so the encrypted text is copied out from between the
            // verifier and the trailing code, and the original bytes stay intact for the next
            // piece size.
            std::vector<std::uint8_t> data(bytes.begin() + salt + AES_VERIFIER_SIZE,
                                           bytes.end() - AES_AUTH_CODE_SIZE);
            for (std::uint32_t at = 0; at < data.size(); at += piece) {
                const std::uint32_t n = static_cast<std::uint32_t>(data.size()) - at;
                AesEntryDecrypt(&context, data.data() + at, n < piece ? n : piece);
            }
            EXPECT_EQ(std::string(data.begin(), data.end()), KNOWN_TEXT);
            // The code in this format covers the encrypted bytes, not the plain text.
            // AesEntryDecrypt therefore has to hash a piece before overwriting it; the other order
            // would still give the right text but a different code.
            std::uint8_t code[AES_AUTH_CODE_SIZE];
            EXPECT_EQ(AesEntryFinish(&context, code), AES_AUTH_CODE_SIZE);
            EXPECT_EQ(ToHex(code, sizeof(code)),
                      ToHex(bytes.data() + bytes.size() - AES_AUTH_CODE_SIZE, AES_AUTH_CODE_SIZE));
        }
        // A wrong password derives another verifier (this pair happens not to collide).
        AesEntryContext other{};
        std::uint8_t verifier[AES_VERIFIER_SIZE];
        // One letter differs in case. The verifier has just 2 bytes, so about one wrong password
        // in 65536 would pass it; inequality is a property of these fixed salts, not a general
        // promise.
        ASSERT_EQ(AesEntryInit(e.mode, reinterpret_cast<const std::uint8_t*>("Secret"), 6,
                               bytes.data(), verifier, &other),
                  0);
        EXPECT_NE(std::memcmp(verifier, bytes.data() + salt, AES_VERIFIER_SIZE), 0);
    }
}

// One call over many kilobytes (the size of a read buffer) hashes and
// decrypts as calls a piece at a time do.
TEST_P(AesEntryPaths, OneLongCallIsThePiecesInOrder) {
    const SevenZipEntry& e = SEVEN_ZIP_ENTRIES[2];
    // This decodes the whole entry, but Init reads just the salt at its front, so the remaining
    // bytes play no part.
    const auto salt = FromHex(e.data);
    // 25593 bytes: 1599 whole blocks and 9 bytes over. In pieces of 1000 that is 25 full calls and
    // one of 593, and since 1000 is 62 blocks and 8 bytes, every second call begins in the middle
    // of a block.
    std::vector<std::uint8_t> data(3 * 8192 + 1000 + 17);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 5);
    std::vector<std::uint8_t> oneCall = data, pieces = data;
    std::uint8_t codes[2][AES_AUTH_CODE_SIZE];
    for (int way = 0; way < 2; ++way) {
        AesEntryContext context{};
        std::uint8_t verifier[AES_VERIFIER_SIZE];
        ASSERT_EQ(AesEntryInit(e.mode, reinterpret_cast<const std::uint8_t*>("secret"), 6, salt.data(), verifier,
                               &context),
                  0);
        std::vector<std::uint8_t>& bytes = way == 0 ? oneCall : pieces;
        const std::uint32_t piece = way == 0 ? static_cast<std::uint32_t>(bytes.size()) : 1000;
        for (std::uint32_t at = 0; at < bytes.size(); at += piece) {
            const std::uint32_t n = static_cast<std::uint32_t>(bytes.size()) - at;
            AesEntryDecrypt(&context, bytes.data() + at, n < piece ? n : piece);
        }
        AesEntryFinish(&context, codes[way]);
    }
    // Guards the comparison below, which would also hold if decryption left both buffers
    // unchanged.
    EXPECT_NE(oneCall, data);
    EXPECT_EQ(oneCall, pieces);
    EXPECT_EQ(ToHex(codes[0], AES_AUTH_CODE_SIZE), ToHex(codes[1], AES_AUTH_CODE_SIZE));
}

TEST(AesEntry, SetUpRefusesLongPasswordsAndUnknownModes) {
    const std::uint8_t salt[AES_MAX_SALT_SIZE] = {};
    // One byte longer than the limit, so that the over-long cases still point at real memory.
    std::uint8_t password[AES_PASSWORD_MAX_LENGTH + 1];
    std::memset(password, 'p', sizeof(password));
    struct Case {
        std::uint32_t mode;
        std::uint32_t passwordLength;
        int result;
    };
    const Case cases[] = {
        {1, 0, 0},  // the empty password is derived like any other
        {3, AES_PASSWORD_MAX_LENGTH, 0},
        {3, AES_PASSWORD_MAX_LENGTH + 1, AES_ENTRY_PASSWORD_TOO_LONG},
        {0, 4, AES_ENTRY_BAD_MODE},
        {4, 4, AES_ENTRY_BAD_MODE},
        {4, AES_PASSWORD_MAX_LENGTH + 1, AES_ENTRY_PASSWORD_TOO_LONG},  // length is checked first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", length " << c.passwordLength);
        AesEntryContext context;
        // The pattern makes a write visible: after a refusal the mode must still read 0x5A5A5A5A
        // and the verifier must keep its 0xEE, which shows that neither was touched before the
        // arguments were checked.
        std::memset(&context, 0x5A, sizeof(context));
        std::uint8_t verifier[AES_VERIFIER_SIZE] = {0xEE, 0xEE};
        EXPECT_EQ(AesEntryInit(c.mode, password, c.passwordLength, salt, verifier, &context), c.result);
        if (c.result != 0) {
            EXPECT_EQ(verifier[0], 0xEE);
            EXPECT_EQ(context.mode, 0x5A5A5A5Au);
            continue;
        }
        EXPECT_EQ(context.mode, c.mode);
        EXPECT_EQ(context.passwordLength, c.passwordLength);
        // A position equal to the block size means that no key stream is left over, so the first
        // byte processed makes a new block.
        EXPECT_EQ(context.keyStreamPosition, AES_BLOCK_SIZE);
        // The verifier is the last 2 of the derived bytes.
        std::uint8_t derived[AES_MAX_DERIVED_SIZE];
        // Derives the bytes a second time, directly. For mode 3 there are 66 of them, two 32-byte
        // keys and then the verifier at offset 64.
        Pbkdf2Sha1(password, c.passwordLength, salt, AesSaltLength(c.mode),
                   AES_KEY_DERIVATION_ITERATIONS, derived, AesDerivedLength(c.mode));
        EXPECT_EQ(std::memcmp(verifier, derived + AesDerivedLength(c.mode) - 2, 2), 0);
    }
}

TEST_P(AesEntryPaths, CounterIsLittleEndianAndCarriesThroughByteSeven) {
    struct Case {
        const char* counterBefore;  // bytes 0..7
        const char* counterUsed;    // the block the key stream comes from
    };
    const Case cases[] = {
        {"0000000000000000", "01000000000000000000000000000000"},
        {"ff00000000000000", "00010000000000000000000000000000"},
        {"ffff010000000000", "00000200000000000000000000000000"},
        {"ffffffffffffffff", "00000000000000000000000000000000"},  // wraps, byte 8 untouched
    };
    const std::uint8_t key[16] = {1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counterBefore);
        // The counter is stepped before a block is encrypted, so a context holding 0 takes its
        // first key stream from 1. In the third case the little-endian value 0x01FFFF becomes
        // 0x020000, stored as 00 00 02.
        AesEntryContext context{};
        ASSERT_TRUE(AesExpandKey(key, 16, &context.keySchedule));
        const auto before = FromHex(c.counterBefore);
        std::memcpy(context.counterBlock, before.data(), before.size());
        context.keyStreamPosition = AES_BLOCK_SIZE;
        // XOR over zeros leaves the bare key stream in the buffer, which can then be compared with
        // a directly encrypted counter block.
        std::uint8_t stream[20] = {};
        AesCtrXor(&context, stream, 20);  // 16 bytes of one block, 4 of the next
        std::uint8_t expected[AES_BLOCK_SIZE];
        ASSERT_TRUE(AesEncryptBlock(FromHex(c.counterUsed).data(), expected, &context.keySchedule));
        EXPECT_EQ(ToHex(stream, AES_BLOCK_SIZE), ToHex(expected, AES_BLOCK_SIZE));
        EXPECT_EQ(context.keyStreamPosition, 4u);
        // The second block has stepped the counter once more by now; in the wrapping case it went
        // from all ones to 0 and then to 1, still without a carry into byte 8.
        EXPECT_EQ(context.counterBlock[8], 0);
    }
}

// Any split of the data into calls gives the bytes and the context of the
// block-at-a-time code on the tables, with the counter wrapping inside a
// run of whole blocks.
TEST_P(AesEntryPaths, KeyStreamInAnyPiecesIsThatOfTheTables) {
    std::vector<std::uint8_t> data(1000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const std::uint8_t key[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (std::uint32_t keyLength : {16u, 24u, 32u}) {
        // 127, 128 and 129 lie around eight whole blocks, where code that handles several blocks
        // at once may change over to its remainder handling.
        for (std::size_t piece : {1, 15, 16, 17, 100, 127, 128, 129, 1000}) {
            SCOPED_TRACE(testing::Message() << keyLength << "-byte key, pieces of " << piece);
            AesEntryContext start{};
            ASSERT_TRUE(AesExpandKey(key, keyLength, &start.keySchedule));
            std::memset(start.counterBlock, 0xFF, AES_COUNTER_SIZE);
            start.counterBlock[0] = 0xFA;  // wraps to 0 after six blocks
            start.keyStreamPosition = AES_BLOCK_SIZE;

            // Both runs start from copies of one context and one buffer, so a difference can come
            // only from the code that processed them.
            AesEntryContext path = start, tables = start;
            std::vector<std::uint8_t> pathBytes = data, tableBytes = data;
            for (std::size_t at = 0; at < data.size(); at += piece) {
                const auto n = static_cast<std::uint32_t>(std::min(piece, data.size() - at));
                AesCtrXor(&path, pathBytes.data() + at, n);
            }
            // The path under test has already run; a limit of 0 now sends the same calls through
            // the tables.
            LimitCpuFeatures(0);
            for (std::size_t at = 0; at < data.size(); at += piece) {
                const auto n = static_cast<std::uint32_t>(std::min(piece, data.size() - at));
                AesCtrXor(&tables, tableBytes.data() + at, n);
            }
            // The limit outlives the call, so it is set back before the next round. Otherwise
            // later rounds would compare the tables with themselves and prove nothing.
            LimitCpuFeatures(GetParam().features);
            EXPECT_EQ(pathBytes, tableBytes);
            // Comparing the whole context checks more than the output: the counter and key stream
            // position must match too, so a later call could continue on another path.
            EXPECT_EQ(std::memcmp(&path, &tables, sizeof(path)), 0);
        }
    }
}

// The TEST_P bodies run once for each of these values. The set-up test is a plain TEST and runs
// outside this list, under whatever limit is in force.
INSTANTIATE_TEST_SUITE_P(Paths, AesEntryPaths,
                         testing::Values(CpuPath{"Tables", 0}, CpuPath{"AesNi", CPU_AES_NI},
                                         CpuPath{"VectorPermute", CPU_AES_VPERM}),
                         CpuPathName);

}  // namespace

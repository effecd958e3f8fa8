// Known answers from the standards: FIPS-197 appendices B and C, FIPS 180 /
// RFC 3174, RFC 2202 and RFC 6070, plus the interface behaviours the
// standards leave open (keys in pieces, bit-count key lengths, failures).
// Everything built on SHA-1 runs once on each of its paths (plain, SSSE3
// schedule, SHA extensions) that the CPU has.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/cipher_primitives.h"
#include "crypto/cipher_paths.h"
#include "crypto/hex.h"
#include "support/cpu_paths.h"

namespace {

// Checks AES block encryption, SHA-1, HMAC-SHA1 and PBKDF2 against published answers, and then the
// behaviour of their interfaces. The layers build on one another: PBKDF2 iterates HMAC, HMAC
// hashes with SHA-1, and SHA-1 feeds its blocks to a compression function that is also compared
// alone with the portable code. Helpers turn a whole message into a hex digest by the start, add,
// finish sequence, and later tests use them as the reference for less usual call orders. The SHA-1
// based suites share one list of CPU paths, while the AES tests are not parameterised.
struct AesVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

const AesVector AES_VECTORS[] = {
    // FIPS-197 appendix B
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    // FIPS-197 appendix C.1, C.2, C.3
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(Aes, AgreesWithFips197Vectors) {
    for (const AesVector& v : AES_VECTORS) {
        SCOPED_TRACE(v.key);
        const auto key = FromHex(v.key);
        const auto plain = FromHex(v.plain);
        // The length may be given in bytes or in bits: a 16-byte key is tried as 16 and as 128,
        // and both must be accepted with the same result.
        for (std::uint32_t length : {static_cast<std::uint32_t>(key.size()),
                                     static_cast<std::uint32_t>(key.size() * 8)}) {
            AesKeySchedule schedule;
            ASSERT_TRUE(AesExpandKey(key.data(), length, &schedule));
            // The round count follows from the key size: 16 bytes give 16 / 4 + 6 = 10 rounds, 24
            // give 12 and 32 give 14.
            EXPECT_EQ(schedule.rounds, key.size() / 4 + 6);
            std::uint8_t out[AES_BLOCK_SIZE];
            ASSERT_TRUE(AesEncryptBlock(plain.data(), out, &schedule));
            EXPECT_EQ(ToHex(out, sizeof(out)), v.cipher);
        }
    }
}

TEST(Aes, KeyLengthInBitsGivesTheSameSchedule) {
    const auto key = FromHex("000102030405060708090a0b0c0d0e0f");
    AesKeySchedule bytes, bits;
    // The two schedules start with different fill, so a byte that expansion failed to write would
    // differ between them. The comparison thus also requires the whole structure to be set,
    // including what a 16-byte key has no use for.
    std::memset(&bytes, 0xAA, sizeof(bytes));
    std::memset(&bits, 0x55, sizeof(bits));
    ASSERT_TRUE(AesExpandKey(key.data(), 16, &bytes));
    ASSERT_TRUE(AesExpandKey(key.data(), 128, &bits));
    EXPECT_EQ(std::memcmp(&bytes, &bits, sizeof(bytes)), 0);
}

TEST(Aes, FailedExpansionLeavesScheduleUnusable) {
    const std::uint8_t key[64] = {};
    const std::uint8_t plain[AES_BLOCK_SIZE] = {};
    // Neighbours of valid sizes in both units, such as 15 and 17 or 127 and 129, and sizes that
    // fit neither. The key buffer has 64 bytes, so the larger values must be refused before that
    // many bytes are read.
    for (std::uint32_t length : {0u, 15u, 17u, 20u, 33u, 64u, 127u, 129u, 255u}) {
        SCOPED_TRACE(length);
        AesKeySchedule schedule;
        ASSERT_TRUE(AesExpandKey(key, 16, &schedule));  // a ready schedule must not stay ready
        EXPECT_FALSE(AesExpandKey(key, length, &schedule));
        std::uint8_t out[AES_BLOCK_SIZE];
        // The fill shows that a refused encryption writes no output, not even part of a block.
        std::memset(out, 0xC3, sizeof(out));
        EXPECT_FALSE(AesEncryptBlock(plain, out, &schedule));
        for (std::uint8_t b : out) EXPECT_EQ(b, 0xC3);
    }
}

TEST(Aes, EncryptsInPlace) {
    const auto key = FromHex("000102030405060708090a0b0c0d0e0f");
    auto block = FromHex("00112233445566778899aabbccddeeff");
    AesKeySchedule schedule;
    ASSERT_TRUE(AesExpandKey(key.data(), 16, &schedule));
    // Input and output are the same buffer, so the block must be taken in completely before the
    // result is stored.
    ASSERT_TRUE(AesEncryptBlock(block.data(), block.data(), &schedule));
    EXPECT_EQ(ToHex(block.data(), block.size()), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

// The fixtures are empty and exist to give hash, MAC and key derivation separate suite names; each
// name needs its own instantiation at the end, or its tests do not run.
class Sha1Test : public CpuPathTest {};
class HmacSha1Test : public CpuPathTest {};
class Pbkdf2Sha1Test : public CpuPathTest {};

// Hashes the message in calls of at most piece bytes. The piece must not be 0, since the loop
// would then stand still. An empty message skips the loop, so its digest comes from start and
// finish alone.
std::string Sha1Hex(const std::vector<std::uint8_t>& message, std::size_t piece) {
    Sha1Context context;
    Sha1Start(&context);
    for (std::size_t at = 0; at < message.size(); at += piece) {
        const std::size_t n = message.size() - at < piece ? message.size() - at : piece;
        Sha1Add(&context, message.data() + at, n);
        Sha1Add(&context, message.data(), 0);  // empty additions change nothing
    }
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    Sha1Finish(&context, digest);
    return ToHex(digest, sizeof(digest));
}

TEST_P(Sha1Test, AgreesWithPublishedVectorsInAnyPieces) {
    struct Case {
        std::vector<std::uint8_t> message;
        const char* digest;
    };
    std::string ten;
    // Ten times 64 characters are 640 bytes, exactly ten blocks, so the padding falls into a block
    // of its own.
    for (int i = 0; i < 10; ++i) ten += "0123456701234567012345670123456701234567012345670123456701234567";
    const Case cases[] = {
        {Bytes(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {Bytes("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the padding needs a second block
        {Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {Bytes(ten), "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
        {std::vector<std::uint8_t>(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        // The sizes around 64 fill the block buffer just short of, exactly to and just past its
        // end. 4099 is 64 blocks and 3 bytes, so the start of each further call shifts by 3 within
        // the block. The first size takes each message in one call.
        for (std::size_t piece : {static_cast<std::size_t>(1000000), static_cast<std::size_t>(1),
                                  static_cast<std::size_t>(63), static_cast<std::size_t>(64),
                                  static_cast<std::size_t>(65), static_cast<std::size_t>(4099)}) {
            if (piece < 64 && c.message.size() > 10000) continue;  // the million is slow byte by byte
            SCOPED_TRACE(testing::Message() << c.message.size() << " bytes in pieces of " << piece);
            EXPECT_EQ(Sha1Hex(c.message, piece), c.digest);
        }
    }
}

// The one-call form of the MAC: start, whole key, whole data, finish. outputLength may be at most
// SHA1_DIGEST_SIZE, the size of the local buffer. The key check is an EXPECT because gtest's
// ASSERT macros need a function that returns void.
std::string HmacHex(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& data,
                    std::size_t outputLength = SHA1_DIGEST_SIZE) {
    HmacSha1Context context;
    HmacStart(&context);
    EXPECT_TRUE(HmacAddKey(&context, key.data(), key.size()));
    HmacAddData(&context, data.data(), data.size());
    std::uint8_t mac[SHA1_DIGEST_SIZE] = {};
    HmacFinish(&context, mac, outputLength);
    return ToHex(mac, outputLength);
}

TEST_P(HmacSha1Test, AgreesWithRfc2202) {
    struct Case {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> data;
        const char* mac;
    };
    // The RFC's fourth key, the bytes 0x01 to 0x19 in rising order.
    std::vector<std::uint8_t> key25;
    for (int i = 1; i <= 25; ++i) key25.push_back(static_cast<std::uint8_t>(i));
    const Case cases[] = {
        {std::vector<std::uint8_t>(20, 0x0b), Bytes("Hi There"),
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {Bytes("Jefe"), Bytes("what do ya want for nothing?"),
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {key25, std::vector<std::uint8_t>(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::vector<std::uint8_t>(20, 0x0c), Bytes("Test With Truncation"),
         "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::vector<std::uint8_t>(80, 0xaa),
         Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::vector<std::uint8_t>(80, 0xaa),
         Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(HmacHex(c.key, c.data), c.mac);
    }
    // RFC 2202 case 5 truncated to 96 bits, and a shorter cut still
    EXPECT_EQ(HmacHex(cases[4].key, cases[4].data, 12), "4c1a03424b55e07fe7f27be1");
    // A shortened MAC is the front of the full one: 10 bytes give the first 20 hex digits of the
    // second case.
    EXPECT_EQ(HmacHex(cases[1].key, cases[1].data, 10), "effcdf6ae5eb2fa2d274");
}

TEST_P(HmacSha1Test, KeyInPiecesPastTheBlockIsReplacedByItsDigest) {
    // 65 bytes, one more than the SHA-1 block, is the shortest key that HMAC must replace by its
    // digest.
    std::vector<std::uint8_t> key(65);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const auto data = Bytes("message");

    HmacSha1Context pieces;
    HmacStart(&pieces);
    // The first 40 bytes still fit into the block; the next 25 go past it. The switch to hashing
    // thus happens in the middle of the key and has to include the bytes that were already taken
    // in.
    ASSERT_TRUE(HmacAddKey(&pieces, key.data(), 40));
    ASSERT_TRUE(HmacAddKey(&pieces, key.data() + 40, 25));
    HmacAddData(&pieces, data.data(), data.size());
    std::uint8_t mac[SHA1_DIGEST_SIZE];
    HmacFinish(&pieces, mac, sizeof(mac));

    // The expected value uses HMAC's own rule: the 20-byte digest of the long key, given as an
    // ordinary short key, must lead to the same MAC.
    Sha1Context sha;
    Sha1Start(&sha);
    Sha1Add(&sha, key.data(), key.size());
    std::vector<std::uint8_t> digestKey(SHA1_DIGEST_SIZE);
    Sha1Finish(&sha, digestKey.data());
    EXPECT_EQ(ToHex(mac, sizeof(mac)), HmacHex(digestKey, data));

    // a key of exactly 64 bytes given in pieces stays a key, not a digest
    std::vector<std::uint8_t> key64(key.begin(), key.begin() + 64);
    HmacSha1Context exact;
    HmacStart(&exact);
    ASSERT_TRUE(HmacAddKey(&exact, key64.data(), 1));
    ASSERT_TRUE(HmacAddKey(&exact, key64.data() + 1, 63));
    // The block is exactly full here, so an empty addition must not be taken as the step past 64
    // bytes that turns the key into its digest.
    ASSERT_TRUE(HmacAddKey(&exact, key64.data(), 0));
    HmacAddData(&exact, data.data(), data.size());
    HmacFinish(&exact, mac, sizeof(mac));
    EXPECT_EQ(ToHex(mac, sizeof(mac)), HmacHex(key64, data));
}

TEST_P(HmacSha1Test, PhasesAndZeroFilledStart) {
    const auto key = Bytes("Jefe");
    const auto data = Bytes("what do ya want for nothing?");

    // no data call at all is the MAC of the empty message (value
    // computed independently with Python's hmac module)
    HmacSha1Context empty;
    HmacStart(&empty);
    ASSERT_TRUE(HmacAddKey(&empty, key.data(), key.size()));
    std::uint8_t mac[SHA1_DIGEST_SIZE];
    // Finishing straight after the key has to close the key phase itself, as no data call has done
    // so. The helper on the next line does make a data call, of length 0, and must agree.
    HmacFinish(&empty, mac, sizeof(mac));
    EXPECT_EQ(ToHex(mac, sizeof(mac)), HmacHex(key, {}));
    EXPECT_EQ(ToHex(mac, sizeof(mac)), "09d9e59d72239e62a8155c583d52743de9b7231a");

    // zero-filling is starting; data in pieces; the key is refused once data began
    HmacSha1Context context;
    // Replaces HmacStart, so the starting state of the context has to be expressible as zeros
    // throughout.
    std::memset(&context, 0, sizeof(context));
    ASSERT_TRUE(HmacAddKey(&context, key.data(), 2));
    ASSERT_TRUE(HmacAddKey(&context, key.data() + 2, 2));
    HmacAddData(&context, data.data(), 5);
    // The refusal must also leave the context as it was: the remaining data is added afterwards
    // and the MAC still has to be the published one for the key given in two halves.
    EXPECT_FALSE(HmacAddKey(&context, key.data(), key.size()));
    HmacAddData(&context, data.data() + 5, data.size() - 5);
    HmacFinish(&context, mac, sizeof(mac));
    EXPECT_EQ(ToHex(mac, sizeof(mac)), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

TEST_P(Pbkdf2Sha1Test, AgreesWithRfc6070) {
    struct Case {
        // Strings with a stored length are needed because the last case has zero bytes inside
        // password and salt; its explicit lengths 9 and 5 keep a C string from ending early.
        std::string password;
        std::string salt;
        std::uint32_t iterations;
        const char* key;
    };
    const Case cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        // 25 bytes: block 2 gives the last 5
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Two hex digits stand for one byte, and one guard byte is added: a 50-digit key asks for
        // 25 bytes in a buffer of 26.
        std::vector<std::uint8_t> out(std::strlen(c.key) / 2 + 1, 0xEE);
        Pbkdf2Sha1(c.password.data(), c.password.size(), c.salt.data(), c.salt.size(),
                   c.iterations, out.data(), out.size() - 1);
        EXPECT_EQ(ToHex(out.data(), out.size() - 1), c.key);
        EXPECT_EQ(out.back(), 0xEE);  // nothing written past the requested length
    }
}

TEST_P(Pbkdf2Sha1Test, LongOutputIsTheBlocksInOrder) {
    // 25 bytes are block 1 followed by the first 5 bytes of block 2, as a 40-byte run shows
    const std::string password = "passwordPASSWORDpassword";
    const std::string salt = "saltSALTsaltSALTsaltSALTsaltSALTsalt";
    // Output is made in blocks of 20 bytes that do not depend on the requested length, so 40 bytes
    // are two full blocks and 25 must be their beginning.
    std::uint8_t out25[25], out40[40];
    Pbkdf2Sha1(password.data(), password.size(), salt.data(), salt.size(), 4096, out25, 25);
    Pbkdf2Sha1(password.data(), password.size(), salt.data(), salt.size(), 4096, out40, 40);
    EXPECT_EQ(ToHex(out25, 25), ToHex(out40, 25));
    // the 66 bytes of an AES-256 entry: four blocks, the last cut to 6
    std::uint8_t out66[66], out80[80];
    Pbkdf2Sha1("pw", 2, "0123456789abcdef", 16, 1000, out66, 66);
    // 80 bytes are four full blocks. The 66-byte result needs three of them and 6 bytes of the
    // fourth, and must match the front of this run.
    Pbkdf2Sha1("pw", 2, "0123456789abcdef", 16, 1000, out80, 80);
    EXPECT_EQ(ToHex(out66, 66), ToHex(out80, 66));
}

// The compression alone on random blocks and chaining values, against the
// plain code: every message word and every state word reaches the result.
TEST_P(Sha1Test, CompressionAgreesWithPlainCodeOnRandomBlocks) {
    // A fixed seed makes the sequence the same on every run, so a failing trial can be repeated.
    // The arithmetic is unsigned and wraps at 32 bits by definition.
    std::uint32_t x = 20261218;
    auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    std::vector<std::uint8_t> blocks(64 * 64);
    for (int trial = 0; trial < 20; ++trial) {
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        for (auto& b : blocks) b = static_cast<std::uint8_t>(next() >> 24);
        std::uint32_t ours[5], plain[5];
        // Both sides begin from the same random chaining value, and compression updates it in
        // place, so equal arrays afterwards mean equal results over the whole run.
        for (int i = 0; i < 5; ++i) ours[i] = plain[i] = next();
        // Between 1 and 64 blocks, which the 4096-byte buffer can always supply; odd and even
        // counts both occur, for code that takes blocks in groups.
        const std::size_t count = 1 + next() % 64;
        Sha1Compress(ours, blocks.data(), count);
        Sha1CompressPortable(plain, blocks.data(), count);
        ASSERT_EQ(std::memcmp(ours, plain, sizeof(ours)), 0) << "trial " << trial << ", " << count << " blocks";
    }
    // To the buffer's last byte: a path that works ahead must not read past it.
    std::uint32_t ours[5] = {1, 2, 3, 4, 5}, plain[5] = {1, 2, 3, 4, 5};
    // 4096 / 64 = 64 blocks, so this run ends exactly where the buffer does, which the random
    // counts above need not reach.
    Sha1Compress(ours, blocks.data(), blocks.size() / 64);
    Sha1CompressPortable(plain, blocks.data(), blocks.size() / 64);
    EXPECT_EQ(std::memcmp(ours, plain, sizeof(ours)), 0);
}

// Shared by the three suites below, so a path added here is tested for hash, MAC and key
// derivation together. The entry with 0 requires no CPU feature.
const CpuPath SHA1_PATHS[] = {
    {"Plain", 0}, {"Ssse3", CPU_SHA1_SSSE3}, {"ShaNi", CPU_SHA1_SHANI}};
INSTANTIATE_TEST_SUITE_P(Paths, Sha1Test, testing::ValuesIn(SHA1_PATHS), CpuPathName);
INSTANTIATE_TEST_SUITE_P(Paths, HmacSha1Test, testing::ValuesIn(SHA1_PATHS), CpuPathName);
INSTANTIATE_TEST_SUITE_P(Paths, Pbkdf2Sha1Test, testing::ValuesIn(SHA1_PATHS), CpuPathName);

// RFC 6070's 16777216-iteration vector; slow, run on demand with --gtest_also_run_disabled_tests.
TEST(Pbkdf2Sha1, DISABLED_SixteenMillionIterations) {
    std::uint8_t out[20];
    // 20 bytes are a single output block, so the iterations are run through once. Being a plain
    // TEST, it uses the path that the current feature limit allows.
    Pbkdf2Sha1("password", 8, "salt", 4, 16777216, out, 20);
    EXPECT_EQ(ToHex(out, 20), "eefe3d61cd4da4e4e9945b3d6ba2158c2634e984");
}

}  // namespace

// The password flow of whole extraction runs over archives built here:
// traditional and WinZip AES entries encrypted by writers made from the
// application note and the AES format description (on top of primitives
// checked against the standards), and a password prompt that answers from a
// script and records what the engine showed it.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "archive/code_page.h"
#include "crypto/aes_entry.h"
#include "crypto/traditional_encryption.h"
#include "extract/extract_fixture.h"

namespace crypto_test {
namespace {

using namespace extract_test;

constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;       // APPNOTE 4.4.4 bit 0
constexpr std::uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;  // bit 3
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t METHOD_DEFLATE = 8;
constexpr std::uint16_t METHOD_AES = 99;

// An entry as the archive holds it: local and central fields plus the data.
struct Built {
    std::string name;
    ByteVector data;
    std::uint16_t flags = FLAG_ENCRYPTED;
    std::uint16_t method = METHOD_STORED;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    ByteVector extra;
};

Built Traditional(const std::string& name, const std::string& plain, const char* password,
                  std::uint16_t flags = FLAG_ENCRYPTED) {
    Built b;
    b.name = name;
    b.flags = flags;
    b.crc = ReferenceCrc32(plain);
    b.size = static_cast<std::uint32_t>(plain.size());
    ByteVector clear = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
    clear.push_back(static_cast<std::uint8_t>(b.crc >> 24));  // the check byte
    clear.insert(clear.end(), plain.begin(), plain.end());
    DecryptState keys{};
    InitKeys(&keys, password);
    for (std::uint8_t p : clear) {
        b.data.push_back(static_cast<std::uint8_t>(p ^ DecryptByte(&keys)));
        UpdateKeys(&keys, p);
    }
    return b;
}

// payload is what lies under the encryption (stored text, or a deflate stream).
Built Aes(const std::string& name, const ByteVector& payload, const std::string& plain,
          const std::string& password, std::uint8_t strength, std::uint16_t innerMethod = METHOD_STORED,
          std::uint8_t saltSeed = 1) {
    Built b;
    b.name = name;
    b.method = METHOD_AES;
    b.crc = 0;  // AE-2 stores no CRC
    b.size = static_cast<std::uint32_t>(plain.size());
    b.extra = AesBlock(strength, innerMethod);
    const std::uint32_t mode = strength;
    ByteVector salt(AesSaltLength(mode));
    for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(saltSeed * 31 + i);
    AesEntryContext context{};
    std::uint8_t verifier[AES_VERIFIER_SIZE];
    EXPECT_EQ(0, AesEntryInit(mode, reinterpret_cast<const std::uint8_t*>(password.data()),
                              static_cast<std::uint32_t>(password.size()), salt.data(), verifier,
                              &context));
    ByteVector encrypted = payload;
    AesCtrXor(&context, encrypted.data(), static_cast<std::uint32_t>(encrypted.size()));
    HmacAddData(&context.macState, encrypted.data(), encrypted.size());
    std::uint8_t code[AES_AUTH_CODE_SIZE];
    AesEntryFinish(&context, code);
    b.data = salt;
    b.data.insert(b.data.end(), verifier, verifier + AES_VERIFIER_SIZE);
    b.data.insert(b.data.end(), encrypted.begin(), encrypted.end());
    b.data.insert(b.data.end(), code, code + AES_AUTH_CODE_SIZE);
    return b;
}

Built Aes(const std::string& name, const std::string& plain, const std::string& password,
          std::uint8_t strength) {
    return Aes(name, ByteVector(plain.begin(), plain.end()), plain, password, strength);
}

struct Layout {
    ByteVector bytes;
    std::vector<std::size_t> dataStarts;  // where each entry's data begins
};

// The local records of every entry (all on disk 0) and their central headers.
Layout LocalRecords(const std::vector<Built>& entries, std::vector<CentralHeaderFields>* headers) {
    ZipWriter w;
    Layout layout;
    for (const Built& e : entries) {
        LocalHeaderFields local;
        local.flags = e.flags;
        local.method = e.method;
        local.crc32 = e.crc;
        local.compressedSize = static_cast<std::uint32_t>(e.data.size());
        local.uncompressedSize = e.size;
        local.name = e.name;
        local.extra = e.extra;
        CentralHeaderFields central;
        central.flags = e.flags;
        central.method = e.method;
        central.crc32 = e.crc;
        central.compressedSize = local.compressedSize;
        central.uncompressedSize = e.size;
        central.name = e.name;
        central.extra = e.extra;
        central.localHeaderOffset = static_cast<std::uint32_t>(w.AddLocalHeader(local, e.data));
        layout.dataStarts.push_back(w.Size() - e.data.size());
        headers->push_back(central);
    }
    layout.bytes = w.bytes;
    return layout;
}

void AddDirectoryAndEnd(ZipWriter& w, const std::vector<CentralHeaderFields>& headers,
                        std::uint16_t disk) {
    const std::size_t start = w.Size();
    for (const CentralHeaderFields& h : headers) w.AddCentralHeader(h);
    EndRecordFields end;
    end.thisDisk = end.directoryDisk = disk;
    end.entriesOnDisk = end.totalEntries = static_cast<std::uint16_t>(headers.size());
    end.directorySize = static_cast<std::uint32_t>(w.Size() - start);
    end.directoryOffset = static_cast<std::uint32_t>(start);
    w.AddEndRecord(end);
}

ByteVector BuildArchive(const std::vector<Built>& entries) {
    std::vector<CentralHeaderFields> headers;
    ZipWriter w;
    w.bytes = LocalRecords(entries, &headers).bytes;
    AddDirectoryAndEnd(w, headers, 0);
    return w.bytes;
}

// The prompt: answers from the script in order, cancels when it runs out.
struct Prompt {
    std::deque<std::string> answers;
    std::vector<std::string> previous;  // previous answer shown with each request
    std::vector<std::string> names;
};

Prompt*& CurrentPrompt() {
    static Prompt* prompt = nullptr;
    return prompt;
}

int AnswerPassword(std::uint32_t, const char* previousAnswer, char* answer, const char* name) {
    Prompt* prompt = CurrentPrompt();
    prompt->previous.push_back(previousAnswer);
    prompt->names.push_back(name);
    if (prompt->answers.empty()) return 0;
    CopyText(answer, PATH_CAPACITY, prompt->answers.front().c_str());
    prompt->answers.pop_front();
    return 1;
}

class PasswordFlowTest : public ExtractTest {
protected:
    void SetUp() override {
        ExtractTest::SetUp();
        CurrentPrompt() = &prompt_;
    }
    void TearDown() override {
        CurrentPrompt() = nullptr;
        ExtractTest::TearDown();
    }
    ResultCode RunWith(const std::vector<Built>& entries, std::deque<std::string> answers) {
        prompt_.answers = std::move(answers);
        UiCallbacks table = RecordingCallbacks();
        table.askForPassword.function = AnswerPassword;
        return Run(WriteArchive(BuildArchive(entries)), table);
    }
    Prompt prompt_;
};

const std::string TEXT_A = "first entry, traditionally encrypted";
const std::string TEXT_B = "second entry\r\nwith two lines";

TEST_F(PasswordFlowTest, OnePasswordServesEveryEntryAndAnotherIsAskedFor) {
    // asked once for two entries; the name shown has backslashes
    EXPECT_EQ(RC_OK, RunWith({Traditional("dir/a.txt", TEXT_A, "pw"),
                              Aes("b.txt", TEXT_B, "pw", 1), Aes("c.txt", TEXT_A, "pw", 3)},
                             {"pw"}));
    EXPECT_EQ(TEXT_A, ReadHostFile(out_ / "dir" / "a.txt"));
    EXPECT_EQ(TEXT_B, ReadHostFile(out_ / "b.txt"));
    EXPECT_EQ(TEXT_A, ReadHostFile(out_ / "c.txt"));
    EXPECT_EQ((std::vector<std::string>{""}), prompt_.previous);
    ASSERT_EQ(1u, prompt_.names.size());
    EXPECT_EQ(std::string::npos, prompt_.names[0].find('/'));
    EXPECT_NE(std::string::npos, prompt_.names[0].find("dir\\a.txt"));

    // the stored password fails on the second entry: asked again, shown the one that failed
    prompt_ = Prompt();
    EXPECT_EQ(RC_OK, RunWith({Traditional("a.txt", TEXT_A, "one"), Aes("b.txt", TEXT_B, "two", 2),
                              Traditional("c.txt", TEXT_B, "two")},
                             {"one", "wrong", "two"}));
    EXPECT_EQ(TEXT_B, ReadHostFile(out_ / "b.txt"));
    EXPECT_EQ(TEXT_B, ReadHostFile(out_ / "c.txt"));
    EXPECT_EQ((std::vector<std::string>{"", "one", "wrong"}), prompt_.previous);
}

// Archives encrypted with the ANSI bytes of a password open with the same
// typed text, asked once, also beside entries encrypted with its UTF-8 bytes.
TEST_F(PasswordFlowTest, AnsiBytesOfTheTypedPassword) {
    const std::string typed = "Gr\xC3\xBC\xC3\x9F" "e";  // "Grüße"
    char ansi[PATH_CAPACITY];
    ASSERT_TRUE(ConvertUtf8ToAnsi(typed.c_str(), ansi, sizeof ansi));
    ASSERT_NE(typed, std::string(ansi));
    EXPECT_EQ(RC_OK, RunWith({Traditional("a.txt", TEXT_A, ansi), Aes("b.txt", TEXT_B, ansi, 3),
                              Traditional("c.txt", TEXT_A, typed.c_str()), Aes("d.txt", TEXT_B, ansi, 1)},
                             {typed}));
    for (const char* name : {"a.txt", "c.txt"}) EXPECT_EQ(TEXT_A, ReadHostFile(out_ / name)) << name;
    for (const char* name : {"b.txt", "d.txt"}) EXPECT_EQ(TEXT_B, ReadHostFile(out_ / name)) << name;
    EXPECT_EQ(1u, prompt_.previous.size());

    // neither form: asked again, shown the text as typed
    prompt_ = Prompt();
    fs::remove_all(out_);
    EXPECT_EQ(RC_ABORTED, RunWith({Aes("a.txt", TEXT_A, "other", 3)}, {typed}));
    EXPECT_EQ((std::vector<std::string>{"", typed}), prompt_.previous);
    EXPECT_FALSE(fs::exists(out_ / "a.txt"));
}

TEST_F(PasswordFlowTest, EmptyAnswers) {
    struct Case {
        const char* what;
        Built entry;
        std::deque<std::string> answers;
        ResultCode result;
        std::size_t prompts;
    };
    const Case cases[] = {
        {"traditional: an empty first answer is tested", Traditional("a", TEXT_A, ""), {""}, RC_OK, 1},
        // after a failure an empty answer is not tested: the prompt comes again until cancelled
        {"traditional: empty after a failure is asked again", Traditional("a", TEXT_A, ""),
         {"wrong", "", ""}, RC_ABORTED, 4},
        {"AES: every answer is tested", Aes("a", TEXT_A, "", 1), {"wrong", ""}, RC_OK, 2},
        {"AES: empty first answer", Aes("a", TEXT_A, "", 3), {""}, RC_OK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt_ = Prompt();
        fs::remove_all(out_);  // a failed entry would leave an earlier case's file as it was
        EXPECT_EQ(c.result, RunWith({c.entry}, c.answers));
        EXPECT_EQ(c.prompts, prompt_.previous.size());
        EXPECT_EQ(c.result == RC_OK, fs::exists(out_ / "a"));
    }
}

TEST_F(PasswordFlowTest, CancelOnTheSecondEntryKeepsTheFirst) {
    EXPECT_EQ(RC_ABORTED, RunWith({Traditional("a.txt", TEXT_A, "one"),
                                   Aes("b.txt", TEXT_B, "two", 3)},
                                  {"one"}));
    EXPECT_EQ(TEXT_A, ReadHostFile(out_ / "a.txt"));
    EXPECT_FALSE(fs::exists(out_ / "b.txt"));
    EXPECT_EQ(2u, prompt_.previous.size());
}

// A wrong password that passes the set-up (no check byte, or a chance match of the check
// byte or of the AES verifier) is caught at the end, and the file is not left behind.
TEST_F(PasswordFlowTest, WrongPasswordsThatPassTheSetUp) {
    // A wrong password whose decrypted check byte happens to match the CRC's high byte.
    const Built reference = Traditional("a.txt", TEXT_A, "pw");
    std::string lucky;
    for (int i = 0; i < 100000 && lucky.empty(); ++i) {
        const std::string candidate = "guess" + std::to_string(i);
        DecryptState state{};
        if (CheckEncryptionHeader(&state, reference.data.data(), candidate.c_str(), reference.crc)) {
            lucky = candidate;
        }
    }
    ASSERT_FALSE(lucky.empty());
    // A wrong password whose AES verifier matches (1 in 65536): the entry is made with the
    // verifier that "wrong" derives, over data encrypted for "pw".
    Built aesLucky = Aes("a.txt", TEXT_A, "pw", 1);
    {
        AesEntryContext context{};
        ASSERT_EQ(0, AesEntryInit(1, reinterpret_cast<const std::uint8_t*>("wrong"), 5,
                                  aesLucky.data.data(), aesLucky.data.data() + AesSaltLength(1),
                                  &context));
    }

    struct Case {
        const char* what;
        Built entry;
        std::string answer;
        ResultCode result;
    };
    const Case cases[] = {
        {"flag bit 3: any password passes, the CRC fails as a bad password",
         Traditional("a.txt", TEXT_A, "pw", FLAG_ENCRYPTED | FLAG_DATA_DESCRIPTOR), "wrong",
         RC_BAD_PASSWORD},
        {"check byte matches by chance: a CRC error", reference, lucky, RC_CRC_ERROR},
        {"AES verifier matches by chance: the code fails", aesLucky, "wrong", RC_BAD_PASSWORD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt_ = Prompt();
        EXPECT_EQ(c.result, RunWith({c.entry}, {c.answer}));
        EXPECT_EQ(1u, prompt_.previous.size());
        EXPECT_FALSE(fs::exists(out_ / "a.txt"));
    }
}

TEST_F(PasswordFlowTest, AesAuthenticationAndRefusals) {
    Built tampered = Aes("a.txt", TEXT_A, "pw", 2);
    tampered.data[AesSaltLength(2) + AES_VERIFIER_SIZE + 3] ^= 0x01;  // one bit of the data
    Built badCode = Aes("a.txt", TEXT_A, "pw", 3);
    badCode.data.back() ^= 0x80;
    Built strength4 = Aes("a.txt", TEXT_A, "pw", 3);
    strength4.extra = AesBlock(4, METHOD_STORED);
    Built tooShort = Aes("a.txt", "", "pw", 1);
    tooShort.data.resize(AesEntryOverhead(1) - 1);  // sizes cannot hold salt, verifier and code
    const std::string longPassword(AES_PASSWORD_MAX_LENGTH + 1, 'x');

    struct Case {
        const char* what;
        Built entry;
        std::deque<std::string> answers;
        ResultCode result;
        std::size_t prompts;
    };
    const Case cases[] = {
        {"changed data fails authentication", tampered, {"pw"}, RC_BAD_PASSWORD, 1},
        {"changed code fails authentication", badCode, {"pw"}, RC_BAD_PASSWORD, 1},
        {"strength 4 is refused before any prompt", strength4, {"pw"}, RC_UNSUPPORTED_METHOD, 0},
        {"a password over 128 bytes is not asked again", Aes("a.txt", TEXT_A, "pw", 1),
         {longPassword, "pw"}, RC_UNSUPPORTED_METHOD, 1},
        {"a password of 128 bytes is fine", Aes("a.txt", TEXT_A, longPassword.substr(1), 1),
         {longPassword.substr(1)}, RC_OK, 1},
        {"an entry too short for its framing", tooShort, {"pw"}, RC_BAD_DATA, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt_ = Prompt();
        fs::remove_all(out_);
        EXPECT_EQ(c.result, RunWith({c.entry}, c.answers));
        EXPECT_EQ(c.prompts, prompt_.previous.size());
        EXPECT_EQ(c.result == RC_OK, fs::exists(out_ / "a.txt"));
    }
}

// A deflate stream that ends well before the entry's data does: the bytes behind it are
// still covered by the authentication code, which follows all of them.
TEST_F(PasswordFlowTest, AesCodeCoversDataTheDecoderLeftUnread) {
    const std::string plain = "deflate stored block";
    ByteVector payload = {0x01, static_cast<std::uint8_t>(plain.size()), 0x00,
                          static_cast<std::uint8_t>(~plain.size()), 0xFF};  // RFC 1951 3.2.4
    payload.insert(payload.end(), plain.begin(), plain.end());
    payload.resize(payload.size() + 40000, 0x5A);  // more than one input buffer of trailing bytes
    EXPECT_EQ(RC_OK, RunWith({Aes("a.txt", payload, plain, "pw", 3, METHOD_DEFLATE)}, {"pw"}));
    EXPECT_EQ(plain, ReadHostFile(out_ / "a.txt"));
}

// Split sets whose second volume begins inside an encrypted entry's framing or data: the
// framing is read on across the boundary, the key stream and the MAC run on unbroken.
TEST_F(PasswordFlowTest, EntriesAcrossTwoVolumes) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i * 7 % 26);
    struct Case {
        const char* what;
        Built entry;
        std::size_t cut;  // bytes of the entry's data on the first volume
    };
    const Built traditional = Traditional("b.txt", text, "pw");
    const Built aes = Aes("b.txt", text, "pw", 3);
    const std::size_t aesSize = aes.data.size();
    const Case cases[] = {
        {"traditional: inside the encryption header", traditional, 5},
        {"traditional: inside the data", traditional, 1000},
        {"AES: inside the salt", aes, 7},
        {"AES: inside the verifier", aes, AesSaltLength(3) + 1},
        {"AES: inside the data, off a block boundary", aes, 1000},
        {"AES: inside the authentication code", aes, aesSize - 4},
        {"AES: right before the code", aes, aesSize - AES_AUTH_CODE_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CentralHeaderFields> headers;
        const Layout whole = LocalRecords({Traditional("a.txt", TEXT_A, "pw"), c.entry}, &headers);
        const std::size_t cut = whole.dataStarts[1] + c.cut;
        WriteArchive(ByteVector(whole.bytes.begin(), whole.bytes.begin() + cut), "split.z01");
        ZipWriter last;
        last.PutBytes(whole.bytes.data() + cut, whole.bytes.size() - cut);
        AddDirectoryAndEnd(last, headers, 1);
        prompt_ = Prompt();
        prompt_.answers = {"pw"};
        UiCallbacks table = RecordingCallbacks();
        table.askForPassword.function = AnswerPassword;
        ASSERT_EQ(RC_OK, Run(WriteArchive(last.bytes, "split.zip"), table));
        EXPECT_EQ(TEXT_A, ReadHostFile(out_ / "a.txt"));
        EXPECT_EQ(text, ReadHostFile(out_ / "b.txt"));
        EXPECT_EQ(1u, prompt_.previous.size());
        fs::remove_all(out_);
    }
}

TEST_F(PasswordFlowTest, WithoutAPromptAnEncryptedEntryFails) {
    UiCallbacks table = RecordingCallbacks();  // no password entry
    EXPECT_EQ(RC_BAD_PASSWORD,
              Run(WriteArchive(BuildArchive({Traditional("a.txt", TEXT_A, "pw")})), table));
    EXPECT_FALSE(fs::exists(out_ / "a.txt"));
}

TEST_F(PasswordFlowTest, ClosingTheArchiveForgetsThePassword) {
    ASSERT_EQ(RC_OK, RunWith({Aes("a.txt", TEXT_A, "pw", 1)}, {"pw"}));
    const ArchiveContext& archive = TheArchive();
    for (std::size_t i = 0; i < PATH_CAPACITY; ++i) {
        ASSERT_EQ(0, archive.password[i]);
        ASSERT_EQ(0, archive.passwordAnswer[i]);
    }
    // and the next run asks again
    prompt_ = Prompt();
    EXPECT_EQ(RC_OK, RunWith({Aes("a.txt", TEXT_A, "pw", 1)}, {"pw"}));
    EXPECT_EQ(1u, prompt_.previous.size());
}

}  // namespace
}  // namespace crypto_test

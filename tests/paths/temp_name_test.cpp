// Temporary names: each is created new, never opened over a file that is
// there, and comes from a seed of the process id and a fine clock. The
// sources are fixed here, so the names each call tries are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/file_access.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"
#include "paths/temp_name.h"
#include "support/temp_folder.h"

namespace {

constexpr std::uint32_t FIXED_PROCESS_ID = 4242;
constexpr std::uint64_t FIXED_CLOCK = 0x0000001234567890ULL;
std::uint32_t FixedProcessId() { return FIXED_PROCESS_ID; }
std::uint64_t FixedClock() { return FIXED_CLOCK; }

// The names a call tries with the fixed sources, in order.
std::vector<std::string> Candidates(const std::string& folder, const char* suffix, std::uint32_t count) {
    std::uint32_t state = TempNameSeed(FIXED_PROCESS_ID, FIXED_CLOCK);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(folder + std::to_string(NextRandomNumber(&state)) + suffix);
    return names;
}

void WriteFile(const std::string& path, const std::string& text) {
    FileHandle file = FileOpen(path.c_str(), "wb");
    ASSERT_NE(file, INVALID_FILE_HANDLE) << path;
    FileWrite(file, text.data(), static_cast<std::uint32_t>(text.size()));
    FileClose(file);
}

// Known answers of the C runtime's classic rand(): srand(0), srand(1) and
// srand(2) give 38, 41 and 45 first; srand(1) goes on 18467, 6334, 26500.
TEST(TempNameGenerator, GivesTheClassicNumbers) {
    for (auto [seed, first] : {std::pair<std::uint32_t, std::uint32_t>{0, 38}, {1, 41}, {2, 45}}) {
        std::uint32_t state = seed;
        EXPECT_EQ(NextRandomNumber(&state), first) << seed;
    }
    std::uint32_t state = 1;
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < 4; ++i) numbers.push_back(NextRandomNumber(&state));
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{41, 18467, 6334, 26500}));
    for (std::uint32_t seed : {12345u, 1700000000u, 0xFFFFFFFFu}) EXPECT_LE(NextRandomNumber(&seed), TEMP_NAME_RANDOM_MAX);
}

// Sixteen processes started in the same tick, and one process a tick later,
// seed sixteen and two different sequences.
TEST(TempNameGenerator, SeedDiffersPerProcessAndPerTick) {
    std::vector<std::uint32_t> seeds;
    for (std::uint32_t id = 1000; id < 1016; ++id) seeds.push_back(TempNameSeed(id, FIXED_CLOCK));
    seeds.push_back(TempNameSeed(1000, FIXED_CLOCK + 1));
    seeds.push_back(TempNameSeed(1000, FIXED_CLOCK + (1ULL << 32)));  // the clock's high half counts too
    for (std::size_t i = 0; i < seeds.size(); ++i)
        for (std::size_t j = i + 1; j < seeds.size(); ++j) EXPECT_NE(seeds[i], seeds[j]) << i << " " << j;
}

class TempNames : public ::testing::Test {
protected:
    void SetUp() override {
        folder = temp.Join("");
        SetTempNameSources(FixedProcessId, FixedClock);
    }
    void TearDown() override { SetTempNameSources(nullptr, nullptr); }
    TempFolder temp;
    std::string folder;  // with its trailing backslash
};

// The clock stands still, as for two runs started in one second: the second
// caller meets the first one's file, leaves it alone and takes the next number.
TEST_F(TempNames, TwoCallersInOneTickGetTwoFiles) {
    std::vector<std::string> names = Candidates(folder, ".~cx", 2);
    ASSERT_NE(names[0], names[1]);
    char first[PATH_CAPACITY];
    FileHandle file = CreateTempFile(folder.c_str(), ".~cx", first, sizeof first);
    ASSERT_NE(file, INVALID_FILE_HANDLE);
    EXPECT_EQ(first, names[0]);
    FileWrite(file, "first", 5);
    FileClose(file);

    char second[PATH_CAPACITY];
    CopyText(second, sizeof second, folder.c_str());
    EXPECT_TRUE(MakeTempName(second, ".~cx", second, sizeof second));  // out is base's own buffer
    EXPECT_EQ(second, names[1]);
    EXPECT_EQ(ReadEngineText(names[0]), "first");  // never opened, never emptied
    EXPECT_EQ(ReadEngineText(names[1]), "");  // made, empty, holding the name
}

// A file path as base gives its folder; a missing folder is made.
TEST_F(TempNames, NameIsFolderDigitsSuffix) {
    char out[PATH_CAPACITY];
    std::string base = folder + "setup.exe";
    ASSERT_TRUE(MakeTempName(base.c_str(), ".~zt", out, sizeof out));
    EXPECT_EQ(out, Candidates(folder, ".~zt", 1)[0]);
    std::string missing = folder + "new\\deeper\\";
    ASSERT_TRUE(MakeTempName(missing.c_str(), ".~cx", out, sizeof out));
    EXPECT_EQ(out, Candidates(missing, ".~cx", 1)[0]);
    EXPECT_TRUE(FileExists(out));
}

// A folder of the name is taken too; every try taken ends the call with
// nothing made or changed.
TEST_F(TempNames, TakenNamesAreSteppedOverAndTheTriesBounded) {
    std::vector<std::string> names = Candidates(folder, ".~cx", TEMP_NAME_ATTEMPTS + 1);
    ASSERT_TRUE(CreateOneDirectory(names[0].c_str()));
    char out[PATH_CAPACITY];
    ASSERT_TRUE(MakeTempName(folder.c_str(), ".~cx", out, sizeof out));
    EXPECT_EQ(out, names[1]);
    for (std::uint32_t i = 2; i < TEMP_NAME_ATTEMPTS; ++i) WriteFile(names[i], "old");
    CopyText(out, sizeof out, "untouched");
    EXPECT_EQ(CreateTempFile(folder.c_str(), ".~cx", out, sizeof out), INVALID_FILE_HANDLE);
    EXPECT_FALSE(MakeTempName(folder.c_str(), ".~cx", out, sizeof out));
    EXPECT_FALSE(FileExists(names[TEMP_NAME_ATTEMPTS].c_str()));  // the tries stopped before it
    EXPECT_EQ(ReadEngineText(names[2]), "old");
}

// A name cut to the buffer would be another file's: refused, nothing made.
TEST_F(TempNames, NameThatDoesNotFitIsRefused) {
    std::string longFolder = folder + std::string(PATH_CAPACITY - folder.size() - 6, 'd') + "\\";
    char out[PATH_CAPACITY];
    EXPECT_FALSE(MakeTempName(longFolder.c_str(), ".~cx", out, sizeof out));
    char small[12];
    EXPECT_FALSE(MakeTempName(folder.c_str(), ".~cx", small, sizeof small));
    FileInfo info;
    EXPECT_EQ(FindFileInfo((folder + "*.~cx").c_str(), &info), 0) << info.name;
}

}  // namespace

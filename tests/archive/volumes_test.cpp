// Split and spanned volumes: extensions, labels, the file search with and
// without prompts, the last-volume search of Open, and a directory spread
// over three volume files. Spanned media need a removable drive with a
// label, which only the wine run prepares (tests/e2e/test_volumes.py).
#include <cstdlib>
#include <cstring>

#include "archive/volumes.h"
#include "archive_fixture.h"

namespace archive_test {
namespace {

TEST(Volumes, Extensions) {
    struct Case {
        std::uint32_t n, last;
        const char* path;
        const char* extension;
    } cases[] = {
        {0, 2, "C:\\d\\data.zip", ".z01"},   {8, 20, "C:\\d\\data.zip", ".z09"},
        {9, 20, "C:\\d\\data.zip", ".z10"},  {98, 200, "C:\\d\\data.zip", ".z99"},
        {99, 200, "C:\\d\\data.zip", ".100"}, {2, 2, "C:\\d\\data.zip", ".zip"},
        {2, 2, "C:\\d\\setup.exe", ".exe"},  {1, 1, "C:\\d\\noext", ""},
    };
    for (const Case& c : cases) {
        char out[PATH_CAPACITY];
        VolumeExtension(c.path, c.n, c.last, out, sizeof out);
        EXPECT_STREQ(out, c.extension) << c.n;
    }
}

TEST(Volumes, LabelNumbers) {
    struct Case {
        const char* label;
        std::uint32_t number;
    } cases[] = {
        {"PKBACK# 001", 1}, {"PKBACK# 12", 12},  {"PKBACK#003", 3},   {"PKBACK# 0 7", 7},
        {"pkback# 001", 0},  // the mark is case-sensitive
        {"XPKBACK# 001", 0},  // the number is read from the eighth character: '#'
        {"PKBACK# ", 0},     {"PKBACK# -2", 0},  {"PKBACK# 5x", 5},   {"DATA", 0},
        {"PKBACK# 99999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LabelVolumeNumber(c.label), c.number) << c.label;
}

// What the engine passed to AskForVolume, and the answers to give.
struct VolumePrompts {
    std::vector<std::string> buffers;
    std::vector<std::int32_t> volumes;
    std::vector<std::string> answers;  // folders to answer with; past the end: cancel
    int zeroArgument = 0;
};
VolumePrompts* g_prompts = nullptr;

int RecordingAskForVolume(std::uint32_t, char* buffer, std::uint32_t zero, std::int32_t a,
                          std::int32_t b) {
    VolumePrompts* p = g_prompts;
    p->buffers.push_back(buffer);
    p->volumes.push_back(a);
    EXPECT_EQ(a, b);
    p->zeroArgument |= static_cast<int>(zero);
    std::size_t i = p->buffers.size() - 1;
    if (i >= p->answers.size()) return 0;
    CopyText(buffer, PATH_CAPACITY, p->answers[i].c_str());
    return 1;
}

class VolumeSearch : public ::testing::Test {
protected:
    void SetUp() override {
        g_prompts = &prompts;
        std::memset(&table, 0, sizeof table);
        table.askForVolume.function = RecordingAskForVolume;
    }
    void TearDown() override {
        g_prompts = nullptr;
        archive.Close();
    }
    void UsePrompt() { archive.SetUiCallbacks(&table); }
    void Touch(const std::string& name) { folder.Write(name, ByteVector(3, 'v')); }
    std::string Locate(std::uint32_t n, std::uint32_t last) {
        char out[PATH_CAPACITY] = "";
        if (!LocateVolume(&archive, n, last, out, sizeof out)) return "<failed>";
        return out;
    }

    TempFolder folder;
    ArchiveContext archive;
    UiCallbacks table;
    VolumePrompts prompts;
};

TEST_F(VolumeSearch, SplitSetInOneFolder) {
    Touch("data.z01");
    Touch("data.z02");
    Touch("data.zip");
    CopyText(archive.archivePath, PATH_CAPACITY, folder.Engine("data.zip").c_str());
    EXPECT_EQ(Locate(0, 2), folder.Engine("data.z01"));
    EXPECT_EQ(Locate(1, 2), folder.Engine("data.z02"));
    EXPECT_EQ(Locate(2, 2), folder.Engine("data.zip"));
    EXPECT_EQ(archive.GetResult(), RC_OK);
}

TEST_F(VolumeSearch, AppendedExtensionAndTheExecutableAsVolumeZero) {
    Touch("setup.exe");
    Touch("setup.zip.z02");
    Touch("setup.zip");
    CopyText(archive.archivePath, PATH_CAPACITY, folder.Engine("setup.zip").c_str());
    EXPECT_EQ(Locate(0, 2), folder.Engine("setup.exe"));  // no setup.z01
    EXPECT_EQ(Locate(1, 2), folder.Engine("setup.zip.z02"));
    Touch("setup.z01");
    EXPECT_EQ(Locate(0, 2), folder.Engine("setup.z01"));
}

TEST_F(VolumeSearch, MissingVolumeWithoutPromptOrCancelled) {
    Touch("data.zip");
    CopyText(archive.archivePath, PATH_CAPACITY, folder.Engine("data.zip").c_str());
    EXPECT_EQ(Locate(0, 1), "<failed>");
    EXPECT_EQ(archive.GetResult(), RC_VOLUME_MISSING);
    archive.result = RC_OK;
    UsePrompt();
    EXPECT_EQ(Locate(0, 1), "<failed>");
    EXPECT_EQ(archive.GetResult(), RC_ABORTED);
    ASSERT_EQ(prompts.buffers.size(), 1u);
    EXPECT_EQ(prompts.buffers[0], folder.Engine("data.z01"));
    EXPECT_EQ(prompts.volumes[0], 1);
    EXPECT_EQ(prompts.zeroArgument, 0);
}

TEST_F(VolumeSearch, PromptAnswersWithAnotherFolder) {
    Touch("setup.zip");
    fs::create_directories(folder.Host("other"));
    fs::create_directories(folder.Host("empty"));
    Touch("other/setup.z02");
    CopyText(archive.archivePath, PATH_CAPACITY, folder.Engine("setup.zip").c_str());
    UsePrompt();
    // The first answer names a folder without the file: the prompt comes again.
    prompts.answers = {folder.Engine("empty"), folder.Engine("other")};
    EXPECT_EQ(Locate(1, 2), folder.Engine("other") + "\\setup.z02");
    ASSERT_EQ(prompts.buffers.size(), 2u);
    EXPECT_EQ(prompts.buffers[1], folder.Engine("empty") + "\\setup.z02");
    EXPECT_EQ(prompts.volumes[1], 2);
}

TEST_F(VolumeSearch, OpenFindsTheZipBesideTheExecutable) {
    folder.Write("setup.exe", ByteVector(60000, 'M'));
    folder.Write("setup.zip", BuildStoredZip({{"a.txt", "abc"}}));
    UsePrompt();
    EXPECT_EQ(archive.Open(folder.Engine("setup.exe").c_str()), RC_OK);
    EXPECT_STREQ(archive.archivePath, folder.Engine("setup.zip").c_str());
    EXPECT_TRUE(prompts.buffers.empty());
    // Without a prompt, Open gives up on the executable.
    ArchiveContext plain;
    EXPECT_EQ(plain.Open(folder.Engine("setup.exe").c_str()), RC_NOT_AN_ARCHIVE);
    plain.Close();
}

TEST_F(VolumeSearch, OpenAsksForTheLastMedium) {
    folder.Write("setup.exe", ByteVector(60000, 'M'));
    fs::create_directories(folder.Host("media"));
    folder.Write("media/setup.zip", BuildStoredZip({{"a.txt", "abc"}}));
    UsePrompt();
    prompts.answers = {folder.Engine("media")};
    EXPECT_EQ(archive.Open(folder.Engine("setup.exe").c_str()), RC_OK);
    EXPECT_STREQ(archive.archivePath, (folder.Engine("media") + "\\setup.zip").c_str());
    ASSERT_EQ(prompts.buffers.size(), 1u);
    EXPECT_EQ(prompts.buffers[0], folder.Engine("setup.zip"));
    EXPECT_EQ(prompts.volumes[0], ASK_LAST_VOLUME);
    archive.Close();

    // Cancelling the prompt for the last medium.
    ArchiveContext other;
    other.SetUiCallbacks(&table);
    prompts.answers.clear();
    EXPECT_EQ(other.Open(folder.Engine("setup.exe").c_str()), RC_ABORTED);
    other.Close();
}

// Volume 0: the local headers; volume 1: the first central header; volume 2
// (the .zip): the second header and the end record.
TEST_F(VolumeSearch, DirectoryOverThreeVolumes) {
    ZipWriter v0, v1, v2;
    std::vector<CentralHeaderFields> headers;
    for (const char* name : {"first.txt", "second.txt"}) {
        std::string data = std::string("contents of ") + name;
        LocalHeaderFields local;
        local.name = name;
        local.crc32 = ReferenceCrc32(data);
        local.compressedSize = local.uncompressedSize = static_cast<std::uint32_t>(data.size());
        CentralHeaderFields c;
        c.name = name;
        c.crc32 = local.crc32;
        c.compressedSize = c.uncompressedSize = local.uncompressedSize;
        c.localHeaderOffset = static_cast<std::uint32_t>(v0.AddLocalHeader(local, ByteVector(data.begin(), data.end())));
        headers.push_back(c);
    }
    v1.AddCentralHeader(headers[0]);
    v2.AddCentralHeader(headers[1]);
    EndRecordFields end;
    end.thisDisk = 2;
    end.directoryDisk = 1;
    end.entriesOnDisk = 1;
    end.totalEntries = 2;
    end.directorySize = static_cast<std::uint32_t>(v1.Size() + v2.Size());
    end.directoryOffset = 0;
    v2.AddEndRecord(end);
    folder.Write("multi.z01", v0.bytes);
    folder.Write("multi.z02", v1.bytes);
    std::string last = folder.Write("multi.zip", v2.bytes);

    Listing l = ListArchive(archive, last);
    ASSERT_EQ(l.result, RC_OK);
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[1].name, "second.txt");
    EXPECT_EQ(l.entries[1].localHeaderOffset, headers[1].localHeaderOffset);

    ArchiveContext again;
    ASSERT_EQ(again.Open(last.c_str()), RC_OK);
    EXPECT_EQ(again.multiVolume, 1u);
    PatternList* include = NewList(&again, LIST_KIND_PATTERN);
    AddPattern(&again, include, "*.*");
    EntryList* entries = NewList(&again, LIST_KIND_ENTRY);
    EXPECT_EQ(again.ReadDirectory(include, nullptr, nullptr, entries, nullptr), 1);
    EXPECT_EQ(again.lastVolume, 2u);
    EXPECT_EQ(again.currentVolume, 2u);
    EXPECT_EQ(again.archiveFile, INVALID_FILE_HANDLE);
    // The driver then opens the volume of each entry.
    EXPECT_TRUE(OpenVolume(&again, 0));
    EXPECT_EQ(again.currentVolume, 0u);
    EXPECT_NE(again.archiveFile, INVALID_FILE_HANDLE);
    FreeList(&again, entries);
    FreeList(&again, include);
    again.Close();

    // A missing middle volume ends the reading.
    fs::remove(folder.Host("multi.z02"));
    ArchiveContext missing;
    Listing gone = ListArchive(missing, last);
    EXPECT_EQ(gone.result, RC_VOLUME_MISSING);
}

// The executable as the last volume: a stub in front of the last file moves
// the entries on that volume only.
TEST_F(VolumeSearch, StubInFrontOfTheLastVolumeMovesOnlyItsEntries) {
    const std::size_t stub = 5000;
    ZipWriter v0, v1;
    v1.PutFill(stub);
    CentralHeaderFields headers[2];
    const char* names[] = {"on-first.txt", "on-last.txt"};
    ZipWriter* files[] = {&v0, &v1};
    for (int i = 0; i < 2; ++i) {
        std::string data = std::string("data of ") + names[i];
        LocalHeaderFields local;
        local.name = names[i];
        local.compressedSize = local.uncompressedSize = static_cast<std::uint32_t>(data.size());
        std::size_t at = files[i]->AddLocalHeader(local, ByteVector(data.begin(), data.end()));
        headers[i].name = names[i];
        headers[i].compressedSize = headers[i].uncompressedSize = local.uncompressedSize;
        headers[i].diskNumberStart = static_cast<std::uint16_t>(i);
        headers[i].localHeaderOffset = static_cast<std::uint32_t>(i == 1 ? at - stub : at);
    }
    std::size_t directory = v1.Size();
    for (const CentralHeaderFields& h : headers) v1.AddCentralHeader(h);
    EndRecordFields end;
    end.thisDisk = end.directoryDisk = 1;
    end.entriesOnDisk = end.totalEntries = 2;
    end.directorySize = static_cast<std::uint32_t>(v1.Size() - directory);
    end.directoryOffset = static_cast<std::uint32_t>(directory - stub);
    v1.AddEndRecord(end);
    folder.Write("setup.z01", v0.bytes);
    Listing l = ListArchive(archive, folder.Write("setup.exe", v1.bytes));
    ASSERT_EQ(l.result, RC_OK);
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].localHeaderOffset, 0u);
    EXPECT_EQ(l.entries[1].localHeaderOffset, stub + headers[1].localHeaderOffset);
}

// Spanned media: a removable drive whose label is "PKBACK# 001", holding
// setup.zip and setup.z02. Prepared by tests/e2e/test_volumes.py, which
// names the drive in ZELTO_SPANNED_DRIVE ('R:').
TEST_F(VolumeSearch, SpannedMediumByLabel) {
    const char* drive = std::getenv("ZELTO_SPANNED_DRIVE");
    if (drive == nullptr || drive[0] == '\0') GTEST_SKIP() << "needs a labelled removable drive";
    std::string root = std::string(drive) + "\\";
    std::string onMedium = root + "setup.zip";
    EXPECT_EQ(VolumeLabelMatches(onMedium.c_str(), 0), 1);
    EXPECT_EQ(VolumeLabelMatches(onMedium.c_str(), 1), 0);
    CopyText(archive.archivePath, PATH_CAPACITY, onMedium.c_str());

    // The labelled medium is taken for volume 0 without a prompt.
    UsePrompt();
    EXPECT_EQ(Locate(0, 2), onMedium);
    EXPECT_TRUE(prompts.buffers.empty());

    // Volume 1: the label names volume 0, so the user is asked for medium 2
    // in the drive; cancelling gives RC_ABORTED.
    EXPECT_EQ(Locate(1, 2), "<failed>");
    EXPECT_EQ(archive.GetResult(), RC_ABORTED);
    ASSERT_EQ(prompts.buffers.size(), 1u);
    EXPECT_EQ(prompts.buffers[0], std::string(drive));
    EXPECT_EQ(prompts.volumes[0], 2);

    // Confirming the drive: setup.z02 is taken by name after the label tests.
    archive.result = RC_OK;
    prompts = VolumePrompts();
    prompts.answers = {root};
    EXPECT_EQ(Locate(1, 2), root + "setup.z02");
    EXPECT_EQ(prompts.buffers.size(), 1u);

    // Without a prompt a wrong medium means the volume is missing.
    ArchiveContext quiet;
    CopyText(quiet.archivePath, PATH_CAPACITY, onMedium.c_str());
    char out[PATH_CAPACITY];
    EXPECT_EQ(LocateVolume(&quiet, 1, 2, out, sizeof out), 0);
    EXPECT_EQ(quiet.GetResult(), RC_VOLUME_MISSING);
}

}  // namespace
}  // namespace archive_test

// Host files: reads that refuse folders, FIFOs and devices without waiting on them, reads bounded
// by a size, and the atomic writer (permissions, links, what it never replaces, leftovers of
// killed saves).
// SPDX-License-Identifier: MIT
#include "kit/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/system_files.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "stage/stage_record.h"
#include "tests/support.h"

namespace {

class HostFilesTest : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
    }
    void TearDown() override { dir.Leave(); }
};

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Everything that is not a regular file where a file is read: each is refused at once with its
// one-line reason, and nothing that reads it changes what it would have filled.
TEST_F(HostFilesTest, FoldersFifosAndDevicesAreRefusedWithoutWaiting) {
    mkdir("folder", 0755);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);  // no writer ever comes: opening it could wait for ever
    ASSERT_EQ(symlink("fifo", "link-to-fifo"), 0);
    struct Case {
        const char* path;
        const char* problem;
    };
    const Case cases[] = {
        {"folder", "is a folder, not a file"},
        {"fifo", "is a FIFO (named pipe), not a file"},
        {"link-to-fifo", "is a FIFO (named pipe), not a file"},
        {"/dev/zero", "is a device, not a file"},
        {"/dev/null", "is a device, not a file"},
        {"missing", "no such file"},
    };
    for (const Case& c : cases) {
        HostFile file;
        EXPECT_FALSE(ReadHostFile(c.path, 1000, &file)) << c.path;
        EXPECT_EQ(file.problem, c.problem) << c.path;
        std::string problem;
        EXPECT_EQ(OpenHostFileForReading(c.path, &problem), nullptr) << c.path;
        EXPECT_EQ(problem, c.problem) << c.path;

        std::memset(&stage, 0xEE, sizeof stage);
        EXPECT_EQ(ReadStageFile(c.path, &stage), -1) << c.path;
        EXPECT_EQ(stage.blockUsed[0], 0xEE) << c.path << ": the stage record is untouched";
        SaveRecord before = save;
        EXPECT_EQ(ReadFilePrefix(c.path, &save, sizeof save), -1) << c.path;
        EXPECT_EQ(std::memcmp(&before, &save, sizeof save), 0) << c.path;
        std::vector<unsigned char> bytes;
        EXPECT_FALSE(ReadAssetFile(c.path, &bytes)) << c.path;
        // Chosen in the game's open chooser (title menu, editor): a file that cannot be read.
        fake::K().chooserAnswers.push_back(std::string(c.path));
        EXPECT_EQ(StageFileDialog(ChooserMode::Open, &stage), -1) << c.path;
    }
    EXPECT_EQ(NotAFileProblem("fifo"), "is a FIFO (named pipe), not a file");
    EXPECT_EQ(NotAFileProblem("missing"), "") << "a file may be written there";
    WriteText("plain", "x");
    EXPECT_EQ(NotAFileProblem("plain"), "");
}

TEST_F(HostFilesTest, ReadsStopAtTheLimitAndTellWhetherTheFileGoesOn) {
    WriteText("ten", "0123456789");
    WriteText("empty", "");
    struct Case {
        const char* path;
        size_t limit;
        const char* bytes;
        uint64_t size;
    };
    const Case cases[] = {
        {"ten", 100, "0123456789", 10}, {"ten", 10, "0123456789", 10},
        {"ten", 4, "0123", 10},         {"ten", 0, "", 10},
        {"empty", 10, "", 0},
    };
    for (const Case& c : cases) {
        HostFile file;
        ASSERT_TRUE(ReadHostFile(c.path, c.limit, &file)) << c.path << " " << file.problem;
        EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), c.bytes) << c.limit;
        EXPECT_EQ(file.size, c.size) << c.limit;
    }
    // A regular file that reports no size yet goes on reading past it: bounded all the same.
    HostFile file;
    ASSERT_TRUE(ReadHostFile("/proc/self/status", 16, &file));
    EXPECT_EQ(file.bytes.size(), 16u);
    EXPECT_GT(file.size, 16u);
}

// The writer that syncs each file and the one that leaves the sync to the caller (AtomicSync::
// Later) replace files alike.
TEST_F(HostFilesTest, WriterKeepsPermissionsFollowsLinksAndReplacesOnlyFiles) {
    for (const AtomicSync sync : {AtomicSync::Now, AtomicSync::Later}) {
        const char* dir = sync == AtomicSync::Now ? "now" : "later";
        SCOPED_TRACE(dir);
        ASSERT_EQ(mkdir(dir, 0755), 0);
        ASSERT_EQ(chdir(dir), 0);
        WriteText("kept", "old");
        chmod("kept", 0640);
        ASSERT_TRUE(WriteBytesAtomic("kept", "new", 3, sync));
        EXPECT_EQ(ReadText("kept"), "new");
        EXPECT_EQ(ModeOf("kept") & 07777, 0640u);

        mode_t mask = umask(027);
        ASSERT_TRUE(WriteBytesAtomic("fresh", "x", 1, sync));
        umask(mask);
        EXPECT_EQ(ModeOf("fresh") & 07777, 0640u)
            << "a new file gets the usual mode under the umask";

        mkdir("real", 0755);
        WriteText("real/target", "old");
        ASSERT_EQ(symlink("real/target", "link"), 0);
        ASSERT_TRUE(WriteBytesAtomic("link", "through", 7, sync));
        struct stat st;
        ASSERT_EQ(lstat("link", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        EXPECT_EQ(ReadText("real/target"), "through");

        mkdir("folder", 0755);
        ASSERT_EQ(mkfifo("fifo", 0644), 0);
        for (const char* target : {"folder", "fifo", "no/such/folder/file", ""}) {
            EXPECT_FALSE(WriteBytesAtomic(target, "x", 1, sync)) << target;
        }
        EXPECT_TRUE(S_ISDIR(ModeOf("folder")));
        EXPECT_TRUE(S_ISFIFO(ModeOf("fifo")));
        EXPECT_EQ(CountFiles("."), 6)
            << "kept fresh real link folder fifo: no temporary file is left";
        ASSERT_EQ(chdir(".."), 0);
    }
    EXPECT_TRUE(SyncHostFiles("."));
    EXPECT_FALSE(SyncHostFiles("no/such/folder"));
}

bool WriteUnderFileSizeLimit(const char* path, rlim_t limit, size_t size) {
    const rlimit small{limit, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::vector<char> bytes(size, 'n');
    return WriteBytesAtomic(path, bytes.data(), bytes.size());
}

// A write the system refuses part way (a file size limit here, a full disk alike) is a failed
// save: the program goes on, the old file stays whole and no temporary file is left.
TEST_F(HostFilesTest, WriteOverTheFileSizeLimitFailsAndTheProgramGoesOn) {
    const std::string before(100, 'o');
    WriteText("record", before);
    EXPECT_EXIT(std::exit(WriteUnderFileSizeLimit("record", 2048, 8192) ? 3 : 0),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadText("record"), before);
    EXPECT_EQ(CountFiles("."), 1) << "the temporary file is gone";
}

// A save killed between making its temporary file and renaming it leaves ".NAME.XXXXXX"
// behind; the next save of the same target takes it away, and nothing else.
TEST_F(HostFilesTest, NextSaveRemovesLeftoversOfItsOwnTargetOnly) {
    mkdir("sub", 0755);
    const char* const leftovers[] = {
        "sub/.s.mtvn.AbC123",
        "sub/.s.mtvn.zzzzzz",
        "sub/.s.mtvn.000000",
    };
    const char* const lookalikes[] = {
        "sub/.t.mtvn.AbC123",      // another target's
        "sub/.s.mtvn.AbC12",       // five letters
        "sub/.s.mtvn.AbC1234",     // seven
        "sub/.s.mtvn.AbC-12",      // not a letter or digit
        "sub/.s.mtvn.bak.AbC123",  // the temporary file of a target "s.mtvn.bak"
        "sub/s.mtvn.AbC123",       // no leading dot
        "sub/s.mtvn.tmp1234",      // another writer's pattern
        "sub/.s.mtvnAbC123",
        ".s.mtvn.AbC123",  // the same name beside another folder's target
    };
    for (const char* path : leftovers) WriteText(path, "half a save");
    for (const char* path : lookalikes) WriteText(path, "someone else's");
    mkdir("sub/.s.mtvn.Folder", 0755);                       // the pattern, but a folder
    ASSERT_EQ(symlink("../keep", "sub/.s.mtvn.Linked"), 0);  // the pattern, but a link
    WriteText("keep", "kept");
    // A save running meanwhile holds its temporary file: it is no leftover.
    WriteText("sub/.s.mtvn.Busy01", "being written");
    int busy = open("sub/.s.mtvn.Busy01", O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);

    ASSERT_TRUE(WriteBytesAtomic("sub/s.mtvn", "saved", 5));
    close(busy);

    EXPECT_EQ(ReadText("sub/s.mtvn"), "saved");
    for (const char* path : leftovers) EXPECT_FALSE(Exists(path)) << path;
    for (const char* path : lookalikes) EXPECT_EQ(ReadText(path), "someone else's") << path;
    EXPECT_TRUE(Exists("sub/.s.mtvn.Folder"));
    EXPECT_TRUE(Exists("sub/.s.mtvn.Linked"));
    EXPECT_EQ(ReadText("keep"), "kept");
    EXPECT_EQ(ReadText("sub/.s.mtvn.Busy01"), "being written");
}

// The save record goes through the same writer: a leftover of an earlier killed save of it is
// gone after the next one.
TEST_F(HostFilesTest, SaveRecordCleansUpAfterAKilledSave) {
    mkdir("System", 0755);
    WriteText("System/.Systems.mtvn.k3J9aZ", "half a save record");
    WriteText("System/.SystemFile.mtvn.k3J9aZ", "not the save record's");
    save.totalScore = 1234;
    ASSERT_TRUE(SaveSaveRecord());
    EXPECT_FALSE(Exists("System/.Systems.mtvn.k3J9aZ"));
    EXPECT_TRUE(Exists("System/.SystemFile.mtvn.k3J9aZ"));
    std::string bytes = ReadText("System/Systems.mtvn");
    ASSERT_EQ(bytes.size(), sizeof(SaveRecord));
    SaveRecord back;
    std::memcpy(&back, bytes.data(), sizeof back);
    EXPECT_EQ(back.totalScore, 1234);
    EXPECT_EQ(CountFiles("System"), 2);
}

}  // namespace

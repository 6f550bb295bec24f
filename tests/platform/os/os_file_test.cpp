/*
 * Runs the file layer against real files, each test in a temporary folder of its own. A FileSystem
 * opens or creates a path into a File passed by reference; the File then moves the bytes, giving
 * an OsStatus and, for reads and writes, the count moved. Sharing rules are tried within one
 * process and between two. The fault tests hand a FaultPlan to the FileSystem, and the plan then
 * acts on the operations of the Files opened through it.
 */
#include "platform/os/os_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace gl::os {
namespace {

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads from offset 0 through the open handle. The result is cut to the count the read gave, so a
// short read yields a shorter string, not one padded with zeros.
std::string readAll(File& f) {
    std::uint64_t size = 0;
    EXPECT_TRUE(f.size(size).isOk());
    std::string out(size, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(f.read(0, out.data(), out.size(), got).isOk());
    out.resize(got);
    return out;
}

TEST(OsFileTest, OpenRefusalsMapToProgramErrors) {
    testing::TempDir dir;
    FileSystem fs;
    File f;
    EXPECT_EQ(fs.open(dir.file("missing.grv"), kAccessRead, f).code(), kFileNotFound);
    EXPECT_EQ(fs.open(dir.file("nofolder/x.grv"), kAccessRead, f).code(), kPathNotFound);
    EXPECT_EQ(fs.open("", kAccessRead, f).code(), kInvalidFilename);
    EXPECT_EQ(fs.open(dir.path().string(), kAccessRead, f).code(), kAccessDenied);
    EXPECT_FALSE(f.isOpen());
}

TEST(OsFileTest, PositionedReadWriteSetEndAndFlush) {
    testing::TempDir dir;
    FileSystem fs;
    File f;
    ASSERT_TRUE(fs.create(dir.file("a.bin"), kAccessReadWrite | kShareDenyWrite, f).isOk());
    std::size_t done = 0;
    ASSERT_TRUE(f.write(4, "tail", 4, done).isOk());
    EXPECT_EQ(done, 4u);
    ASSERT_TRUE(f.write(0, "head", 4, done).isOk());
    ASSERT_TRUE(f.flush().isOk());
    EXPECT_EQ(readAll(f), "headtail");
    ASSERT_TRUE(f.setEnd(2).isOk());
    EXPECT_EQ(readAll(f), "he");
    char buf[8];
    // The file is now 2 bytes long, so offset 10 is past its end. That is a good read of zero
    // bytes, not an error.
    ASSERT_TRUE(f.read(10, buf, sizeof buf, done).isOk());
    EXPECT_EQ(done, 0u);
}

TEST(OsFileTest, ReadAccessRefusesWrites) {
    testing::TempDir dir;
    FileSystem fs;
    writeText(dir.file("r.bin"), "x");
    File f;
    ASSERT_TRUE(fs.open(dir.file("r.bin"), kAccessRead | kShareDenyNone, f).isOk());
    std::size_t done = 0;
    EXPECT_EQ(f.write(0, "y", 1, done).code(), kAccessDenied);
    EXPECT_EQ(f.setEnd(0).code(), kAccessDenied);
}

// Two modes opened one after the other on the same file. The low hex digit is the access asked for
// (0 read, 1 write, 2 both), the high one what is denied to others.
struct SharingCase {
    unsigned first;
    unsigned second;
    bool allowed;
};

class SharingTest : public ::testing::TestWithParam<SharingCase> {};

// The check runs both ways: the second open fails if the first denies the access it asks for, or
// if it denies an access the first already has. With 0x40 then 0x12 the first denies nothing, yet
// the second is refused because the file is already being read.
TEST_P(SharingTest, SecondOpenFollowsAccessAndDenyRules) {
    testing::TempDir dir;
    FileSystem fs;
    const std::string path = dir.file("shared.grv");
    writeText(path, "data");
    File a, b;
    ASSERT_TRUE(fs.open(path, GetParam().first, a).isOk());
    const OsStatus s = fs.open(path, GetParam().second, b);
    EXPECT_EQ(s.isOk(), GetParam().allowed) << std::hex << GetParam().first << " then " << GetParam().second;
    if (!GetParam().allowed) {
        EXPECT_EQ(s.code(), kAccessDenied);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SharingTest,
                         ::testing::Values(SharingCase{0x22, 0x40, true},   // the program's mode lets others read
                                           SharingCase{0x22, 0x42, false},  // ... but never write
                                           SharingCase{0x22, 0x22, false},  // two programs never both write
                                           SharingCase{0x22, 0x20, false},  // a reader denying write meets a writer
                                           SharingCase{0x40, 0x22, true},  // a reader does not stop a deny-write writer
                                           SharingCase{0x42, 0x22, false},  // a writer does
                                           SharingCase{0x12, 0x40, false},  // deny all
                                           SharingCase{0x40, 0x12, false}, SharingCase{0x30, 0x40, false},  // deny read
                                           SharingCase{0x30, 0x41, true},  // ... lets a writer in
                                           SharingCase{0x00, 0x42, true},  // sharing 0 denies nothing
                                           SharingCase{0x42, 0x42, true}));

// The last open asks for 0x12 itself, which would fail if a's lock, or a trace of b's refused
// attempt, were still there after a closes.
TEST(OsFileTest, SharingLocksGoWithTheHandle) {
    testing::TempDir dir;
    FileSystem fs;
    const std::string path = dir.file("s.grv");
    writeText(path, "x");
    File a, b;
    ASSERT_TRUE(fs.open(path, 0x12, a).isOk());
    EXPECT_FALSE(fs.open(path, 0x40, b).isOk());
    a.close();
    EXPECT_TRUE(fs.open(path, 0x12, b).isOk());
}

// The child holds the file with 0x22 while the parent tries its own opens. Two pipes keep the
// order: a byte on ready says the child has its handle, a byte on done lets it go.
TEST(OsFileTest, SharingHoldsBetweenProcesses) {
    testing::TempDir dir;
    FileSystem fs;
    const std::string path = dir.file("p.grv");
    writeText(path, "x");
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        File held;
        const char ok = fs.open(path, 0x22, held).isOk() ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        // Blocks with held still open until the parent has made its checks. _exit then skips the
        // destructors, so the child does not clean up the folder the parent still uses.
        char c;
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    File f;
    EXPECT_EQ(fs.open(path, 0x42, f).code(), kAccessDenied);
    EXPECT_EQ(fs.open(path, 0x22, f).code(), kAccessDenied);
    EXPECT_TRUE(fs.open(path, 0x40, f).isOk());
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    f.close();
    EXPECT_TRUE(fs.open(path, 0x22, f).isOk());
    for (int p : {ready[0], ready[1], done[0], done[1]}) ::close(p);
}

TEST(OsFileTest, CopyMoveRemoveWholeFiles) {
    testing::TempDir dir;
    FileSystem fs;
    writeText(dir.file("a"), "album");
    ASSERT_TRUE(fs.copyFile(dir.file("a"), dir.file("b")).isOk());
    File f;
    ASSERT_TRUE(fs.open(dir.file("b"), kAccessRead, f).isOk());
    EXPECT_EQ(readAll(f), "album");
    f.close();
    // A move does not overwrite. The refusal leaves the source in place, which the next move
    // relies on.
    EXPECT_EQ(fs.moveFile(dir.file("a"), dir.file("b")).code(), kAccessDenied);
    ASSERT_TRUE(fs.moveFile(dir.file("a"), dir.file("c")).isOk());
    EXPECT_FALSE(fs.exists(dir.file("a")));
    EXPECT_TRUE(fs.exists(dir.file("c")));
    ASSERT_TRUE(fs.removeFile(dir.file("c")).isOk());
    EXPECT_EQ(fs.removeFile(dir.file("c")).code(), kFileNotFound);
    EXPECT_EQ(fs.copyFile(dir.file("none"), dir.file("d")).code(), kFileNotFound);
    EXPECT_EQ(fs.moveFile(dir.file("b"), dir.file("no/d")).code(), kPathNotFound);
}

// A writer killed while it replaced a file leaves its hidden temporary file;
// the next replacement of that file removes it, but only once its writer is
// gone and it is a minute old: a live writer's file, another host's, another
// target's and one just left stay.
TEST(OsFileTest, TheNextReplacementRemovesStaleTemporaryFilesOfItsTarget) {
    gl::testing::TempDir dir;
    FileSystem fs;
    const std::string target = dir.file("Jazz.CSV");
    writeText(target, "old");
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    // A process id that is surely gone: a child that has ended and been waited for.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Builds a leftover's name: a dot, the target's name, ".gl-", then host, process id and a
    // suffix joined by dashes. The other files below each differ from stale in the one respect
    // that saves them.
    const auto beside = [&](const std::string& who, long pid) {
        return dir.file(".Jazz.CSV.gl-" + who + "-" + std::to_string(pid) + "-a1b2c3");
    };
    const std::string stale = beside(host, gone);
    const std::string live = beside(host, ::getppid());
    const std::string otherHost = beside(std::string(host) + "x", gone);
    const std::string fresh = dir.file(".Jazz.CSV.gl-" + std::string(host) + "-" + std::to_string(gone) + "-d4e5f6");
    const std::string otherTarget =
        dir.file(".Blues.CSV.gl-" + std::string(host) + "-" + std::to_string(gone) + "-a1b2c3");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const std::string& path : {stale, live, otherHost, fresh, otherTarget}) {
        writeText(path, "half written");
        if (path != fresh) std::filesystem::last_write_time(path, old);
    }
    FileReplacement replacement(fs);
    // The clean-up happens in begin. The caller then writes to temporaryPath, and finish puts that
    // file in the target's place.
    ASSERT_TRUE(replacement.begin(target).isOk());
    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const std::string& kept : {live, otherHost, fresh, otherTarget})
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    EXPECT_TRUE(std::filesystem::exists(replacement.temporaryPath()));
    writeText(replacement.temporaryPath(), "new");
    ASSERT_TRUE(replacement.finish().isOk());
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "new");
}

TEST(OsFileTest, WorkingFolderCompletesRelativePaths) {
    testing::TempDir dir;
    FileSystem fs;
    const std::string before = fs.workingFolder();
    ASSERT_TRUE(fs.setWorkingFolder(dir.path().string()).isOk());
    // The path is joined to the working folder and x/.. cancels out, though no x was made there.
    EXPECT_EQ(fs.fullPath("x/../Example.grv"), (dir.path() / "Example.grv").lexically_normal().string());
    EXPECT_EQ(fs.fullPath("/a/b/"), "/a/b");
    EXPECT_EQ(fs.setWorkingFolder(dir.file("none")).code(), kPathNotFound);
    ASSERT_TRUE(fs.setWorkingFolder(before).isOk());
}

// The plan counts writes from its start, the failed one included, so the third is the one right
// after the failure. It comes up short: 2 of 4 bytes go in with a good status, "abcd" becomes
// "abcdef", and only done tells the caller.
TEST(FaultPlanTest, NthWriteFailsOrComesUpShort) {
    testing::TempDir dir;
    FaultPlan plan;
    FileSystem fs(&plan);
    File f;
    ASSERT_TRUE(fs.create(dir.file("f"), kAccessReadWrite, f).isOk());
    plan.failWrite(2, FaultPlan::Effect::Fail, 28);
    std::size_t done = 0;
    EXPECT_TRUE(f.write(0, "abcd", 4, done).isOk());
    EXPECT_EQ(f.write(4, "efgh", 4, done).code(), kDiskFull);
    plan.failWrite(3, FaultPlan::Effect::Short);
    EXPECT_TRUE(f.write(4, "efgh", 4, done).isOk());
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(readAll(f), "abcdef");
    plan.failFlush(1);
    EXPECT_FALSE(f.flush().isOk());
    // readAll has already read through this plan, so the count starts from reads(): the first read
    // below passes, the second fails.
    plan.failRead(plan.reads() + 2, FaultPlan::Effect::Fail);
    char buf[4];
    EXPECT_TRUE(f.read(0, buf, 4, done).isOk());
    EXPECT_FALSE(f.read(0, buf, 4, done).isOk());
}

// Six bytes may reach the file: 4 from the first write and 2 from the second, giving "abcdef".
// Later writes and setEnd report success but change nothing, while reads still show what was
// stored.
TEST(FaultPlanTest, CrashAfterBytesTearsOneWriteAndDropsTheRest) {
    testing::TempDir dir;
    FaultPlan plan;
    FileSystem fs(&plan);
    File f;
    ASSERT_TRUE(fs.create(dir.file("f"), kAccessReadWrite, f).isOk());
    plan.crashAfterBytes(6);
    std::size_t done = 0;
    ASSERT_TRUE(f.write(0, "abcd", 4, done).isOk());
    ASSERT_TRUE(f.write(4, "efgh", 4, done).isOk());
    EXPECT_EQ(done, 4u);  // the writer never learns
    ASSERT_TRUE(f.write(8, "ijkl", 4, done).isOk());
    ASSERT_TRUE(f.setEnd(0).isOk());
    EXPECT_TRUE(plan.crashed());
    EXPECT_EQ(readAll(f), "abcdef");
}

// A crash at a flush takes the file back to the flush before. The first secures "abcd"; "XYZW" at
// 2 makes "abXYZW" and setEnd(5) cuts it to "abXYZ", but the second flush drops both changes and
// still reports success.
TEST(FaultPlanTest, CrashAtFlushUndoesUnflushedWrites) {
    testing::TempDir dir;
    FaultPlan plan;
    FileSystem fs(&plan);
    File f;
    ASSERT_TRUE(fs.create(dir.file("f"), kAccessReadWrite, f).isOk());
    plan.crashAtFlush(2);
    std::size_t done = 0;
    ASSERT_TRUE(f.write(0, "abcd", 4, done).isOk());
    ASSERT_TRUE(f.flush().isOk());
    ASSERT_TRUE(f.write(2, "XYZW", 4, done).isOk());
    ASSERT_TRUE(f.setEnd(5).isOk());
    ASSERT_TRUE(f.flush().isOk());
    EXPECT_TRUE(plan.crashed());
    EXPECT_EQ(readAll(f), "abcd");
}

}  // namespace
}  // namespace gl::os

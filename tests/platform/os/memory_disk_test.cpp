// The memory disk against the system's files: every open mode against every
// other, lock bytes, the refusals of each service; then the recording and
// what a power cut leaves of it.
#include "platform/os/memory_disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>

#include "platform/os/os_file.h"
#include "platform/os/power_cut.h"
#include "tests/support/temp_dir.h"

namespace gl::os {
namespace {

using Bytes = MemoryDisk::Bytes;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The same files on the system (in a temporary folder) and on a memory disk.
struct TwoDisks {
    // The memory disk must be declared before inMemory, which is built from it. Adding the
    // temporary folder to it lets one path name the same file on both sides.
    testing::TempDir dir;
    MemoryDisk memory;
    FileSystem system;
    FileSystem inMemory{memory};
    TwoDisks() { memory.addFolder(dir.path().string()); }
    void put(const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name), std::ios::binary) << text;
        memory.putFile(dir.file(name), bytesOf(text));
    }
};

TEST(MemoryDiskTest, EveryPairOfOpenModesMeetsTheSystemsSharingRules) {
    TwoDisks disks;
    disks.put("shared.grv", "data");
    const std::string path = disks.dir.file("shared.grv");
    // Three kinds of access times five sharing modes make 15 modes and 225 ordered pairs. The
    // system's own answer is the expected value, so no table of rules has to be kept here.
    std::vector<unsigned> modes;
    for (unsigned access : {kAccessRead, kAccessWrite, kAccessReadWrite}) {
        for (unsigned share : {0x00u, kShareDenyAll, kShareDenyWrite, kShareDenyRead, kShareDenyNone}) {
            modes.push_back(access | share);
        }
    }
    for (unsigned first : modes) {
        for (unsigned second : modes) {
            // The files live for one pass, so their opens end before the next pair. An open that
            // denies sharing, if left over, would make the next first open fail.
            File a, b, c, d;
            ASSERT_TRUE(disks.system.open(path, first, a).isOk());
            ASSERT_TRUE(disks.inMemory.open(path, first, c).isOk());
            const OsStatus onSystem = disks.system.open(path, second, b);
            const OsStatus inMemory = disks.inMemory.open(path, second, d);
            EXPECT_EQ(inMemory.code(), onSystem.code()) << std::hex << first << " then " << second;
        }
    }
}

TEST(MemoryDiskTest, LockBytesHaveOneHolderAndGoWithTheOpen) {
    MemoryDisk disk;
    disk.putFile("/c.grv", bytesOf("x"));
    FileSystem fs(disk);
    File a, b, handle;
    ASSERT_TRUE(fs.open("/c.grv", 0x42, a).isOk());
    ASSERT_TRUE(fs.open("/c.grv", 0x42, b).isOk());
    ASSERT_TRUE(fs.openLockHandle("/c.grv", handle).isOk());
    bool taken = false, locked = false;
    // The byte lies far beyond the one-byte file: a lock needs no data at its position.
    ASSERT_TRUE(a.tryLockByte(0x80000001, taken).isOk());
    EXPECT_TRUE(taken);
    ASSERT_TRUE(a.tryLockByte(0x80000001, taken).isOk());
    EXPECT_TRUE(taken) << "taking a byte this open holds succeeds";
    ASSERT_TRUE(b.tryLockByte(0x80000001, taken).isOk());
    EXPECT_FALSE(taken);
    ASSERT_TRUE(handle.byteLockedByOthers(0x80000001, locked).isOk());
    EXPECT_TRUE(locked);
    // The holder itself gets "not locked", because the question covers other opens alone.
    ASSERT_TRUE(a.byteLockedByOthers(0x80000001, locked).isOk());
    EXPECT_FALSE(locked);
    // Giving up a byte held by another open reports success but changes nothing, as the next
    // attempt through the handle shows.
    ASSERT_TRUE(b.unlockByte(0x80000001).isOk());  // not b's to give up
    ASSERT_TRUE(handle.tryLockByte(0x80000001, taken).isOk());
    EXPECT_FALSE(taken);
    // Closing releases the byte without an unlock, which is what lets b take it next.
    a.close();
    ASSERT_TRUE(b.tryLockByte(0x80000001, taken).isOk());
    EXPECT_TRUE(taken);
    std::size_t done = 0;
    EXPECT_EQ(handle.write(0, "y", 1, done).code(), kAccessDenied);
}

// A copy tells how far it is after each piece, ending at the whole size,
// and copies every byte, on both disks.
TEST(MemoryDiskTest, ACopyReportsItsProgressUpToTheWholeSize) {
    TwoDisks disks;
    // The sizes cover nothing, a single byte, an exact power of two, and a length that is not a
    // round number. The target of one size is still there for the next, so the copy must also
    // replace an existing file.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{200001}}) {
        std::string text(size, '\0');
        // i * 7 alone would repeat every 256 bytes and could hide a piece copied to the wrong
        // place. The slow i / 251 term breaks that repetition.
        for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7 + i / 251);
        disks.put("from", text);
        for (FileSystem* fs : {&disks.system, &disks.inMemory}) {
            SCOPED_TRACE(std::to_string(size) + (fs == &disks.system ? " system" : " memory"));
            std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
            ASSERT_TRUE(
                fs->copyFile(disks.dir.file("from"), disks.dir.file("to"),
                             [&](std::uint64_t copied, std::uint64_t total) { reports.emplace_back(copied, total); })
                    .isOk());
            File copy;
            ASSERT_TRUE(fs->open(disks.dir.file("to"), kAccessRead, copy).isOk());
            std::string back(size, '\0');
            std::size_t got = 0;
            ASSERT_TRUE(copy.read(0, back.data(), back.size(), got).isOk());
            EXPECT_EQ(got, size);
            EXPECT_TRUE(back == text);
            if (size == 0) {
                // An empty file has no pieces, so no report is made, and a caller must not wait
                // for a final one.
                EXPECT_TRUE(reports.empty());
                continue;
            }
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{size}, std::uint64_t{size}));
            // Each report must show progress: a repeated or falling count fails.
            for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i - 1].first, reports[i].first);
        }
    }
}

TEST(MemoryDiskTest, ServicesRefuseAsTheSystemDoes) {
    TwoDisks disks;
    disks.put("a", "album");
    const auto& dir = disks.dir;
    for (FileSystem* fs : {&disks.system, &disks.inMemory}) {
        SCOPED_TRACE(fs == &disks.system ? "system" : "memory");
        File f;
        EXPECT_EQ(fs->open(dir.file("missing"), kAccessRead, f).code(), kFileNotFound);
        // A missing folder on the way gives a different code from a missing file in an existing
        // folder.
        EXPECT_EQ(fs->open(dir.file("no/x"), kAccessRead, f).code(), kPathNotFound);
        EXPECT_EQ(fs->create(dir.file("no/x"), kAccessReadWrite, f).code(), kPathNotFound);
        EXPECT_EQ(fs->open("", kAccessRead, f).code(), kInvalidFilename);
        EXPECT_EQ(fs->open(dir.path().string(), kAccessRead, f).code(), kAccessDenied);
        EXPECT_TRUE(fs->isDirectory(dir.path().string()));
        ASSERT_TRUE(fs->copyFile(dir.file("a"), dir.file("b")).isOk());
        // A move does not replace an existing target, unlike a copy.
        EXPECT_EQ(fs->moveFile(dir.file("a"), dir.file("b")).code(), kAccessDenied);
        EXPECT_EQ(fs->moveFile(dir.file("b"), dir.file("no/d")).code(), kPathNotFound);
        ASSERT_TRUE(fs->moveFile(dir.file("b"), dir.file("c")).isOk());
        EXPECT_FALSE(fs->exists(dir.file("b")));
        ASSERT_TRUE(fs->open(dir.file("c"), kAccessReadWrite | kShareDenyWrite, f).isOk());
        std::size_t done = 0;
        // Writing at 7 in the five-byte file leaves a gap at 5 and 6 that reads as zeros, giving 8
        // bytes in all.
        ASSERT_TRUE(f.write(7, "s", 1, done).isOk());
        std::uint64_t size = 0;
        ASSERT_TRUE(f.size(size).isOk());
        EXPECT_EQ(size, 8u);
        char buffer[16] = {};
        ASSERT_TRUE(f.read(0, buffer, sizeof buffer, done).isOk());
        EXPECT_EQ(std::string(buffer, done), std::string("album\0\0s", 8));
        ASSERT_TRUE(f.setEnd(3).isOk());
        ASSERT_TRUE(f.flush().isOk());
        ASSERT_TRUE(f.read(0, buffer, sizeof buffer, done).isOk());
        EXPECT_EQ(done, 3u);
        f.close();
        ASSERT_TRUE(fs->removeFile(dir.file("c")).isOk());
        EXPECT_EQ(fs->removeFile(dir.file("c")).code(), kFileNotFound);
        ASSERT_TRUE(fs->setWorkingFolder(dir.path().string()).isOk());
        // The path is resolved as text: no folder x exists, yet "x/.." cancels out.
        EXPECT_EQ(fs->fullPath("x/../a"), dir.file("a"));
        EXPECT_EQ(fs->setWorkingFolder(dir.file("none")).code(), kPathNotFound);
    }
}

TEST(MemoryDiskTest, AFaultPlanWorksOnTheMemoryDiskToo) {
    MemoryDisk disk;
    FaultPlan plan;
    // Flushes count from 1, so the first one keeps "old" and the second is the crash.
    plan.crashAtFlush(2);
    FileSystem fs(disk, &plan);
    File f;
    ASSERT_TRUE(fs.create("/f", kAccessReadWrite, f).isOk());
    std::size_t done = 0;
    ASSERT_TRUE(f.write(0, "old", 3, done).isOk());
    ASSERT_TRUE(f.flush().isOk());
    ASSERT_TRUE(f.write(0, "new", 3, done).isOk());
    // The crashing flush still reports success, so the loss can be seen only in the disk's bytes.
    ASSERT_TRUE(f.flush().isOk());  // the crash: the write since the last flush is undone
    EXPECT_EQ(disk.fileBytes("/f"), bytesOf("old"));
}

TEST(MemoryDiskTest, AFileBeyondTheLimitIsRefusedAsOnAFullDisk) {
    MemoryDisk disk;
    disk.setFileLimit(4096);
    FileSystem fs(disk);
    File f;
    ASSERT_TRUE(fs.create("/f", kAccessReadWrite, f).isOk());
    std::size_t done = 0;
    // One byte at 4000 makes the file 4001 long, which fits. One at 4096 would make it 4097, over
    // the limit.
    EXPECT_TRUE(f.write(4000, "x", 1, done).isOk());
    EXPECT_EQ(f.write(4096, "x", 1, done).code(), OsStatus::fromErrno(ENOSPC).code());
    // The huge offset must be refused before any memory is reserved for it.
    EXPECT_EQ(f.write(std::uint64_t{1} << 62, "x", 1, done).code(), OsStatus::fromErrno(ENOSPC).code());
    EXPECT_EQ(f.setEnd(1 << 20).code(), OsStatus::fromErrno(ENOSPC).code());
    std::uint64_t size = 0;
    ASSERT_TRUE(f.size(size).isOk());
    // The refused calls leave the size as the last successful write made it.
    EXPECT_EQ(size, 4001u);
}

// One file written in three flushed steps and a fourth left unflushed.
struct Recorded {
    MemoryDisk disk;
    Recorded() {
        // The file is put in place before recording starts, so it is the starting state and not
        // one of the changes.
        disk.putFile("/cat.grv", Bytes(2048, 'o'));
        disk.startRecording();
        FileSystem fs(disk);
        File f;
        // EXPECT is used because a fatal gtest assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_TRUE(fs.open("/cat.grv", kAccessReadWrite, f).isOk());
        std::size_t done = 0;
        EXPECT_TRUE(f.write(0, Bytes(1024, 'a').data(), 1024, done).isOk());
        EXPECT_TRUE(f.flush().isOk());
        EXPECT_TRUE(f.write(1024, Bytes(1024, 'b').data(), 1024, done).isOk());
        EXPECT_TRUE(f.flush().isOk());
        EXPECT_TRUE(f.write(100, Bytes(1500, 'c').data(), 1500, done).isOk());
        EXPECT_TRUE(f.setEnd(4096).isOk());
    }
};

TEST(PowerCutTest, FlushedWritesStayAndLaterOnesAreKeptDroppedOrTornAtSectors) {
    Recorded run;
    const PowerCut cut(run.disk);
    // The changes are, from 0: write a, flush, write b, flush, write c, set end. Flushes thus sit
    // at 1 and 3, and the close adds nothing.
    ASSERT_EQ(cut.changeCount(), 6u);
    EXPECT_EQ(cut.flushPositions(), (std::vector<std::size_t>{1, 3}));
    std::set<std::size_t> cKeptLengths;
    std::set<std::size_t> sizes;
    // The sets below must match exactly, so the seeds together have to reach each outcome. A
    // change in how a seed picks its outcome can call for more of them.
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        const MemoryDisk::Image image = cut.leave(cut.changeCount(), seed);
        // An image maps a name to a node and the node to its bytes, so renaming a file moves no
        // contents.
        const Bytes& file = image.contents.at(image.names.at("/cat.grv"));
        sizes.insert(file.size());
        ASSERT_GE(file.size(), 2048u);
        // Before the 'c' write: both flushed writes, whole.
        for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(file[i], 'a');
        // The c write covers bytes 100 to 1599, so the flushed b bytes after it must survive
        // whatever happens to it.
        for (std::size_t i = 1600; i < 2048; ++i) ASSERT_EQ(file[i], 'b');
        std::size_t kept = 0;
        while (100 + kept < 1600 && file[100 + kept] == 'c') ++kept;
        // A torn write keeps a front part: once a c byte is missing, none may follow. A tear at
        // byte 512 keeps 512 - 100 = 412 of them.
        for (std::size_t i = 100 + kept; i < 1600; ++i) ASSERT_NE(file[i], 'c');
        cKeptLengths.insert(kept);
    }
    // Dropped, torn at 512, 1024 or 1536 bytes into the file, and whole.
    EXPECT_EQ(cKeptLengths, (std::set<std::size_t>{0, 412, 924, 1436, 1500}));
    // The new end was never flushed either, so it may be lost, leaving 2048.
    EXPECT_EQ(sizes, (std::set<std::size_t>{2048, 4096}));
}

TEST(PowerCutTest, ACutBeforeAFlushCanLoseWhatThatFlushWouldHaveKept) {
    Recorded run;
    const PowerCut cut(run.disk);
    std::set<char> second;
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        // The cut at 3 takes in changes 0 to 2. The a write was flushed at 1 and stays, while the
        // b write at 2 is still open to loss.
        const MemoryDisk::Image image = cut.leave(3, seed);  // just before the second flush
        const Bytes& file = image.contents.at(image.names.at("/cat.grv"));
        EXPECT_EQ(file[0], 'a');
        second.insert(file[2047]);
    }
    EXPECT_EQ(second, (std::set<char>{'o', 'b'}));
    // A cut at 0 gives back the starting state, whatever the seed.
    const MemoryDisk::Image before = cut.leave(0, 1);
    EXPECT_EQ(before.contents.at(before.names.at("/cat.grv")), Bytes(2048, 'o'));
}

TEST(PowerCutTest, NamesChangeInOrderAndAFlushMakesTheEarlierOnesStay) {
    MemoryDisk disk;
    disk.putFile("/cat.grv", bytesOf("old"));
    disk.startRecording();
    FileSystem fs(disk);
    {
        // The inner block closes the file before it is renamed.
        File f;
        ASSERT_TRUE(fs.create("/cat.tmp", kAccessReadWrite, f).isOk());
        std::size_t done = 0;
        ASSERT_TRUE(f.write(0, "new", 3, done).isOk());
        ASSERT_TRUE(f.flush().isOk());
    }
    ASSERT_TRUE(fs.removeFile("/cat.grv").isOk());
    ASSERT_TRUE(fs.moveFile("/cat.tmp", "/cat.grv").isOk());
    // Removal comes before the rename, so a cut between them leaves the temporary file alone. A
    // state with the rename but without the removal, or with no file at all, must not occur.
    const PowerCut cut(disk);
    std::set<std::vector<std::string>> layouts;
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        const MemoryDisk::Image image = cut.leave(cut.changeCount(), seed);
        std::vector<std::string> layout;
        for (const auto& [name, node] : image.names) {
            const Bytes& b = image.contents.at(node);
            layout.push_back(name + "=" + std::string(b.begin(), b.end()));
        }
        layouts.insert(layout);
    }
    // The temporary file was created before the flush, so it stays; the
    // removal and the rename come after it, in order.
    EXPECT_EQ(layouts, (std::set<std::vector<std::string>>{
                           {"/cat.grv=old", "/cat.tmp=new"}, {"/cat.tmp=new"}, {"/cat.grv=new"}}));
    // The image is loaded into a fresh disk, as a restart would find it. Which layout seed 3 picks
    // is left open, so either name will do.
    MemoryDisk restored;
    restored.restore(cut.leave(cut.changeCount(), 3));
    EXPECT_TRUE(FileSystem(restored).exists("/cat.tmp") || FileSystem(restored).exists("/cat.grv"));
}

}  // namespace
}  // namespace gl::os

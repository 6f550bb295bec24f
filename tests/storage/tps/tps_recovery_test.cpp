/*
 * Crashes a commit at a chosen flush, reopens the file and compares its records with the
 * workload's model states. A log that reached the disk whole must yield the new state, and a cut
 * one the old state. Two header fields in the raw file tell whether a log is still waiting to be
 * replayed.
 */
#include <gtest/gtest.h>

#include "storage/tps/tps_bytes.h"
#include "tests/storage/tps/tps_workload.h"
#include "tests/support/temp_dir.h"

namespace gl::tps {
namespace {

using namespace gl::tps::testing;

// Commits 0 and 1 of the workload, then commit 2 crashing at its n-th flush
// (1 and 2 come before the durable point, 3 and 4 after it).
void crashThirdCommitAtFlush(const std::string& path, int flushInCommit) {
    // Declared before the opened file, which keeps a pointer to it, so that it is destroyed after
    // it.
    os::FaultPlan plan;
    Opened o(path, kReadWriteDenyWrite, &plan);
    ASSERT_TRUE(runCommit(*o.file, 0).isOk());
    ASSERT_TRUE(runCommit(*o.file, 1).isOk());
    // The plan counts flushes since the file was opened, so the target is relative: after 8
    // earlier flushes, flush 3 of this commit is number 11.
    plan.crashAtFlush(plan.flushes() + static_cast<std::uint64_t>(flushInCommit));
    (void)runCommit(*o.file, 2);
    // Without this check a commit with fewer flushes would finish normally and the callers would
    // test no recovery at all.
    ASSERT_TRUE(plan.crashed());
}

// The two header fields are equal when no log is pending; the second is where the log ends.
bool logPending(const std::string& path) {
    const Bytes raw = fileBytes(path);
    return getU32(raw, 0x06) != getU32(raw, 0x0A);
}

TEST(TpsRecoveryTest, WholeLogIsServedToReadersAndReplayedForWriters) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("whole.grv");
    crashThirdCommitAtFlush(path, 3);
    const auto states = workloadStates(3);
    ASSERT_TRUE(logPending(path));
    const Bytes before = fileBytes(path);
    {
        Opened reader(path, kReadDenyNone);
        ASSERT_TRUE(reader.status.isOk());
        // states[n] is the model after n commits, so states[3] includes the crashed one.
        EXPECT_EQ(allRecords(*reader.file), modelRecords(states[3]));
        expectSound(*reader.file);
    }
    EXPECT_EQ(fileBytes(path), before);  // a reader changes nothing
    {
        Opened writer(path);
        ASSERT_TRUE(writer.status.isOk());
        EXPECT_EQ(allRecords(*writer.file), modelRecords(states[3]));
        expectSound(*writer.file);
        ASSERT_TRUE(writer.file->truncateToEnd().isOk());
    }
    EXPECT_FALSE(logPending(path));
    Opened again(path);
    EXPECT_EQ(allRecords(*again.file), modelRecords(states[3]));
}

TEST(TpsRecoveryTest, BrokenLogIsForgotten) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("broken.grv");
    crashThirdCommitAtFlush(path, 3);
    const auto states = workloadStates(3);
    Bytes raw = fileBytes(path);
    // Dropping the last 256 bytes before the log's end leaves the header fields still announcing a
    // log that is no longer whole.
    raw.resize(getU32(raw, 0x0A) - 256);  // the header image at the end of the log is cut
    writeFileBytes(path, raw);
    {
        Opened reader(path, kReadDenyNone);
        ASSERT_TRUE(reader.status.isOk());
        EXPECT_EQ(allRecords(*reader.file), modelRecords(states[2]));
    }
    Opened writer(path);
    ASSERT_TRUE(writer.status.isOk());
    EXPECT_EQ(allRecords(*writer.file), modelRecords(states[2]));
    expectSound(*writer.file);
    // Checked with the writer still open: opening for writing is enough to clear the pending log.
    EXPECT_FALSE(logPending(path));
}

TEST(TpsRecoveryTest, EachFlushOfACommitLeavesOldOrNewState) {
    const auto states = workloadStates(3);
    for (int flush = 1; flush <= 4; ++flush) {
        gl::testing::TempDir dir;
        const std::string path = dir.file("f.grv");
        crashThirdCommitAtFlush(path, flush);
        Opened o(path);
        ASSERT_TRUE(o.status.isOk());
        // Flushes 1 and 2 precede the durable point and give states[2]; 3 and 4 give states[3].
        EXPECT_EQ(allRecords(*o.file), modelRecords(states[flush <= 2 ? 2 : 3])) << "flush " << flush;
        expectSound(*o.file);
    }
}

}  // namespace
}  // namespace gl::tps

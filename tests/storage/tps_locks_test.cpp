// The lock bytes of TPS tables: the table lock of LOCKfilesec and UNLOCK, the
// record holds of HOLD and RELEASE, between two handles on one file and
// against a bare holder of the byte, with the waits counted instead of slept.
#include <functional>
#include <optional>

#include "storage/tps/records_layout.h"
#include "tests/storage/tps_fixture.h"

namespace gl::storage::testing {
namespace {

constexpr int kShared = kAccessReadWrite | kDenyNone;
// The first table of a new file has identifier 1, its first records 2 and 3.
constexpr std::uint64_t kTableByte = 0x80000001;
constexpr std::uint64_t kFirstRecordByte = 0x80000002;

class TpsLocksTest : public ::testing::Test {
protected:
    gl::testing::TempDir dir;
    std::string path = dir.file("locks.tps");
    os::FileSystem fs;
    TpsFileKind kind{fs};
    FileOps ops;
    SmallTable mine{kind, path, "MINE"};
    int pauses = 0;
    std::function<void()> atPause = [] {};

    void SetUp() override {
        fs.setPause([this](std::chrono::seconds d) {
            EXPECT_EQ(d.count(), 1);
            ++pauses;
            atPause();
        });
        ops.CREATE(mine.file);
        ops.OPEN(mine.file, kShared);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        for (const char* title : {"a", "b"}) {
            mine.set(title, title[0]);
            ops.ADD(mine.file);
            ASSERT_EQ(ops.ERRORCODE(), 0);
        }
    }

    int lock(SmallTable& t, std::int32_t seconds) {
        OpArgs args;
        args.count = seconds;
        return ops.call(Op::LOCKfilesec, t.file, args);
    }
    int holdAndGet(SmallTable& t, std::int32_t record, std::optional<std::int32_t> seconds = std::nullopt) {
        OpArgs args;
        args.count = seconds.value_or(0);
        ops.call(seconds ? Op::HOLDsec : Op::HOLD, t.file, args);
        ops.GET(t.file, record);
        return ops.ERRORCODE();
    }

    // Whether anyone holds the byte, asked through a descriptor of the test's own.
    bool lockedByAnyone(std::uint64_t byte) {
        os::File probe;
        EXPECT_TRUE(fs.openLockHandle(fs.fullPath(path), probe).isOk());
        bool taken = false;
        EXPECT_TRUE(probe.tryLockByte(byte, taken).isOk());
        return !taken;
    }
};

// The other holder: a second declaration served by the same file kind (the
// two handles share one open file), or one served by a file kind of its own
// over other file services, as in another process.
enum class Elsewhere { SameKind, OtherKind };

class TpsLocksBetweenHandles : public TpsLocksTest, public ::testing::WithParamInterface<Elsewhere> {
protected:
    os::FileSystem otherFs;
    TpsFileKind otherKind{otherFs};
    std::optional<SmallTable> other;

    void SetUp() override {
        TpsLocksTest::SetUp();
        other.emplace(GetParam() == Elsewhere::SameKind ? kind : otherKind, path, "OTHER");
        ops.OPEN(other->file, kShared);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }
};

TEST_P(TpsLocksBetweenHandles, TheTableLockHasOneHolder) {
    ASSERT_EQ(lock(*other, 0), 0);
    EXPECT_TRUE(lockedByAnyone(kTableByte));
    EXPECT_EQ(lock(mine, 0), 32);
    EXPECT_EQ(ops.ERROR(), "File Is Already Locked");
    EXPECT_EQ(mine.file.state & kLocked, 0u);

    ops.call(Op::UNLOCK, other->file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(lock(mine, 0), 0);
    EXPECT_EQ(lock(*other, 0), 32);

    ops.CLOSE(mine.file);  // closing gives the lock up
    EXPECT_EQ(lock(*other, 0), 0);
    EXPECT_EQ(pauses, 0);
}

TEST_P(TpsLocksBetweenHandles, AHeldRecordIsRefusedToOthers) {
    ASSERT_EQ(holdAndGet(mine, 2), 0);
    other->set("unread", 0);
    EXPECT_EQ(holdAndGet(*other, 2), 43);
    EXPECT_EQ(ops.ERROR(), "Record Is Already Held");
    EXPECT_EQ(other->title(), "unread");
    EXPECT_EQ(holdAndGet(*other, 3), 0) << "another record is free";

    ops.GET(other->file, 2);  // reading without HOLD is not refused
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(other->title(), "a");
    other->set("changed", 'a');
    ops.PUT(other->file);
    EXPECT_EQ(ops.ERRORCODE(), 5);
    EXPECT_EQ(ops.ERROR(), "Access Denied");

    ops.call(Op::RELEASE, mine.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.PUT(other->file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(holdAndGet(*other, 2), 0);
    EXPECT_EQ(holdAndGet(mine, 2), 43);
}

INSTANTIATE_TEST_SUITE_P(Holders, TpsLocksBetweenHandles, ::testing::Values(Elsewhere::SameKind, Elsewhere::OtherKind),
                         [](const ::testing::TestParamInfo<Elsewhere>& info) {
                             return std::string(info.param == Elsewhere::SameKind ? "SameKind" : "OtherKind");
                         });

TEST_F(TpsLocksTest, LockAndTimedHoldTryAgainOnceASecond) {
    struct Case {
        const char* name;
        bool table;  // LOCKfilesec, else HOLDsec and a read of record 2
        std::int32_t seconds;
        int freedAtPause;  // the holder lets go during this pause (0: never)
        int error;
        int pauses;
    };
    const Case cases[] = {
        {"lock, no wait", true, 0, 0, 32, 0},
        {"lock, two seconds", true, 2, 0, 32, 2},
        {"lock, freed while waiting", true, 5, 2, 0, 2},
        {"negative seconds make one attempt", true, -3, 0, 32, 0},
        {"hold, two seconds", false, 2, 0, 43, 2},
        {"hold, freed while waiting", false, 5, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const std::uint64_t byte = c.table ? kTableByte : kFirstRecordByte;
        os::File holder;
        ASSERT_TRUE(fs.openLockHandle(fs.fullPath(path), holder).isOk());
        bool taken = false;
        ASSERT_TRUE(holder.tryLockByte(byte, taken).isOk() && taken);
        pauses = 0;
        atPause = [&] {
            if (pauses == c.freedAtPause) {
                EXPECT_TRUE(holder.unlockByte(byte).isOk());
            }
        };
        const int error = c.table ? lock(mine, c.seconds) : holdAndGet(mine, 2, c.seconds);
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(pauses, c.pauses) << c.name;
        EXPECT_EQ(holder.tryLockByte(byte, taken).isOk() && taken, c.error != 0) << c.name;
        ops.call(Op::UNLOCK, mine.file);
        ops.call(Op::RELEASE, mine.file);
    }
}

TEST_F(TpsLocksTest, AHoldLastsUntilReleaseTheNextReadDeleteOrClose) {
    struct Case {
        const char* name;
        std::function<void()> action;
        bool stillHeld;
    };
    const Case cases[] = {
        {"RELEASE", [&] { ops.call(Op::RELEASE, mine.file); }, false},
        {"the next read", [&] { ops.GET(mine.file, 3); }, false},
        {"a read that fails", [&] { ops.GET(mine.file, 99); }, false},
        {"DELETE of the record", [&] { ops.DELETE(mine.file); }, false},
        {"CLOSE", [&] { ops.CLOSE(mine.file); }, false},
        {"PUT by the holder",
         [&] {
             mine.set("mine", -1);
             ops.PUT(mine.file);
             EXPECT_EQ(ops.ERRORCODE(), 0);
         },
         true},
        {"UNLOCK", [&] { ops.call(Op::UNLOCK, mine.file); }, true},
    };
    std::int32_t number = 100;  // the number key is unique
    for (const Case& c : cases) {
        if (!(mine.file.state & kOpen)) ops.OPEN(mine.file, kShared);
        mine.set("c", ++number);
        ops.ADD(mine.file);
        const std::int32_t record = ops.POINTER(mine.file);
        ASSERT_EQ(holdAndGet(mine, record), 0) << c.name;
        const std::uint64_t byte = tps::lockByteOf(static_cast<tps::RecordNumber>(record));
        ASSERT_TRUE(lockedByAnyone(byte)) << c.name;
        c.action();
        EXPECT_EQ(lockedByAnyone(byte), c.stillHeld) << c.name;
        ops.call(Op::RELEASE, mine.file);
    }
}

TEST_F(TpsLocksTest, AHoldMovesWithTheNextHeldRead) {
    ASSERT_EQ(holdAndGet(mine, 2), 0);
    ASSERT_EQ(holdAndGet(mine, 3), 0);
    EXPECT_FALSE(lockedByAnyone(kFirstRecordByte));
    EXPECT_TRUE(lockedByAnyone(kFirstRecordByte + 1));
    // The request is spent by a read that fails, so the read after it holds nothing.
    ops.call(Op::HOLD, mine.file);
    ops.GET(mine.file, 99);
    EXPECT_EQ(ops.ERRORCODE(), 35);
    ops.GET(mine.file, 2);
    EXPECT_FALSE(lockedByAnyone(kFirstRecordByte));
    EXPECT_FALSE(lockedByAnyone(kFirstRecordByte + 1));
}

TEST_F(TpsLocksTest, TheFrameKeepsTheHoldRequestForTheNextRead) {
    EXPECT_EQ(operationName(18), "HOLD");
    EXPECT_EQ(operationName(19), "HOLDsec");
    EXPECT_EQ(operationName(36), "RELEASE");
    ops.call(Op::HOLD, mine.file);
    EXPECT_NE(mine.file.state & kHoldRequest, 0u);
    ops.GET(mine.file, 2);
    EXPECT_EQ(mine.file.state & kWatchHold, 0u);
    ops.CLOSE(mine.file);
    for (const Op op : {Op::HOLD, Op::HOLDsec, Op::RELEASE}) {
        EXPECT_EQ(ops.call(op, mine.file), 37) << operationName(static_cast<int>(op));
    }
}

// A catalogue renamed while it is open (in a file manager, say) must still
// take changes: the question whether another holder has the record goes
// through a descriptor opened with the table, not through the old path.
TEST_F(TpsLocksTest, APutStillWorksAfterTheOpenFileWasRenamed) {
    ASSERT_TRUE(fs.moveFile(fs.fullPath(path), fs.fullPath(dir.file("moved.tps"))).isOk());
    ops.GET(mine.file, 2);
    mine.set("changed", 7);
    ops.PUT(mine.file);
    EXPECT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
}

}  // namespace
}  // namespace gl::storage::testing

// The operation frame's edge cases, driven through the TPS file kind: what
// the common check refuses before the table sees an operation, and what it
// leaves of the error state.
#include "tests/storage/tps_fixture.h"

namespace gl::storage::testing {
namespace {

// Drives operations in states where they must be refused and compares the error code, and in
// places the error text or state bits, left behind. Unlike TpsTableTest, SetUp only creates the
// table and leaves it closed, so each test chooses when to open it and with what access. Many
// checks depend on the code left by the call just before, so the order of calls is part of the
// test.
class TpsFrameTest : public ::testing::Test {
protected:
    gl::testing::TempDir dir;
    os::FileSystem fs;
    TpsFileKind kind{fs};
    FileOps ops;
    SmallTable table{kind, dir.file("frame.tps")};

    void SetUp() override {
        ops.CREATE(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
    }
    void openWithOneRecord() {
        ops.OPEN(table.file);
        table.set("only", 1);
        ops.ADD(table.file);
        ops.CLOSE(table.file);
        // Reopening drops the position that ADD left, so the table has a record but neither a
        // current one nor a sequence.
        ops.OPEN(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
    }
};

TEST_F(TpsFrameTest, NeedsCurrentRecordOrSequence) {
    openWithOneRecord();
    ops.PUT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 33);
    ops.NEXT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 33);
    ops.SET(table.file);
    ops.NEXT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // The table's single record has been read, so this read runs off the end of the sequence.
    ops.NEXT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 33);
    ops.PUT(table.file);  // after a failed NEXT
    EXPECT_EQ(ops.ERRORCODE(), 33);
    ops.NEXT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 33);
    EXPECT_EQ(ops.ERROR(), "Record Not Available");
}

TEST_F(TpsFrameTest, OpenStateRefusals) {
    ops.CLOSE(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 37);
    EXPECT_EQ(ops.ERROR(), "File Not Open");
    ops.OPEN(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    for (const Op op : {Op::OPEN, Op::CREATE, Op::REMOVE}) {
        ops.call(op, table.file);
        EXPECT_EQ(ops.ERRORCODE(), 52) << operationName(static_cast<int>(op));
    }
    // These two need a target name as well, hence a loop of their own.
    for (const Op op : {Op::COPY, Op::RENAME}) {
        OpArgs args;
        args.text = dir.file("elsewhere.tps");
        ops.call(op, table.file, args);
        EXPECT_EQ(ops.ERRORCODE(), 52) << operationName(static_cast<int>(op));
    }
    EXPECT_EQ(ops.ERROR(), "File Already Open");
}

TEST_F(TpsFrameTest, BuildFileOfAClosedTablePassesTheCheck) {
    ops.OPEN(table.file);
    table.set("appended", 1);
    ops.APPEND(table.file);
    ops.CLOSE(table.file);
    ops.BUILD(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    // BUILD must leave the table closed as it found it; otherwise the OPEN below would be refused
    // with 52.
    EXPECT_EQ(table.file.state & kOpen, 0u);
    ops.OPEN(table.file);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NUMBERKEY), 1);
}

TEST_F(TpsFrameTest, SecondStreamDoesNothing) {
    ops.OPEN(table.file);
    ops.STREAM(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // Plants error 35 on purpose: the second STREAM must leave it standing, where the first one
    // set the code to 0.
    ops.GET(table.file, 77);
    ASSERT_EQ(ops.ERRORCODE(), 35);
    ops.STREAM(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 35);
}

TEST_F(TpsFrameTest, RecordsAfterAFailedGetLeavesTheError) {
    openWithOneRecord();
    ops.GET(table.file, 99);
    EXPECT_EQ(ops.ERRORCODE(), 35);
    // The count comes back as the return value, so the code of the failed GET can survive the
    // call.
    EXPECT_EQ(ops.RECORDS(table.file), 1);
    EXPECT_EQ(ops.ERRORCODE(), 35);
    EXPECT_EQ(ops.ERROR(), "Record Not Found");
}

TEST_F(TpsFrameTest, WritesToATableOpenedForReading) {
    ops.OPEN(table.file, kAccessRead | kDenyNone);
    table.set("x", 1);
    ops.ADD(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 5);
    ops.BUILD(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 63);
    ops.CLOSE(table.file);
    // Write access alone is not enough for EMPTY: with kDenyNone others may still open the table,
    // so it is refused with 63.
    ops.OPEN(table.file, kAccessReadWrite | kDenyNone);
    ops.EMPTY(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 63);
    EXPECT_EQ(ops.ERROR(), "Exclusive Access Required");
}

TEST_F(TpsFrameTest, TransactionRefusesWholeTableWork) {
    ops.OPEN(table.file);
    ops.LOGOUT(1, {&table.file});
    ASSERT_EQ(ops.ERRORCODE(), 0);
    // CLOSE comes first and must really be refused, since the operations after it need the table
    // still open to reach the transaction check.
    for (const Op op : {Op::CLOSE, Op::BUILDfile, Op::EMPTY, Op::PACK}) {
        ops.call(op, table.file);
        EXPECT_EQ(ops.ERRORCODE(), 56) << operationName(static_cast<int>(op));
    }
    ops.COMMIT();
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // The first COMMIT ended the transaction, so this one has nothing to commit.
    ops.COMMIT();
    EXPECT_EQ(ops.ERRORCODE(), 91);
}

TEST_F(TpsFrameTest, UnknownOperationCode) {
    ops.OPEN(table.file);
    // callCode takes a bare number, which allows codes without an Op: 12 lies below codes in use
    // such as 18 for HOLD, and 400 is far larger. The table is open, so the refusal cannot be the
    // one for a closed table.
    ops.callCode(12, table.file);
    EXPECT_EQ(ops.ERRORCODE(), 80);
    ops.callCode(400, table.file);
    EXPECT_EQ(ops.ERRORCODE(), 80);
}

}  // namespace
}  // namespace gl::storage::testing

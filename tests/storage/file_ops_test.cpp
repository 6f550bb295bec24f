// The common frame of the file operations, driven through a small in-memory
// file kind: the order of the check's rules, refused bits, state updates,
// error posting and reset, and the transaction frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "storage/file_ops.h"

namespace gl::storage {
namespace {

// What the kind remembers between calls while the file has kind state. position counts the records
// NEXT has passed, so it is also the index of the next one to read; current is a record number
// from 1, or -1 before there is one.
struct MemoryState : FileKindState {
    std::vector<std::vector<std::uint8_t>> records;
    std::size_t position = 0;
    int current = -1;
};

// Records in a vector; record numbers are positions from 1. Failures can be
// scripted per operation.
class MemoryKind : public FileKind {
public:
    // An entry makes its operation fail with that error on every call until the test removes or
    // replaces it.
    std::map<Op, int> failWith;
    // Logs each operation that gets past the frame's checks, including those scripted to fail, so
    // tests can tell a refusal by the frame from a failure in the kind.
    std::vector<Op> performed;
    TransactionAbilities transaction{true, true, true, true, true};
    int createStateError = 0;

    // A scripted error returns before kindState is set, so the declaration gains no state from a
    // failed call.
    int createState(FileDeclaration& file) override {
        if (createStateError) return createStateError;
        file.kindState = std::make_unique<MemoryState>();
        return 0;
    }
    TransactionAbilities abilities() const override { return transaction; }

    KindOutcome perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer) override {
        performed.push_back(op);
        // The scripted failure comes after logging but before the state is touched, so a failed
        // ADD stores nothing and a failed NEXT does not move.
        if (auto it = failWith.find(op); it != failWith.end()) return KindOutcome::fail(it->second);
        auto& s = static_cast<MemoryState&>(*file.kindState);
        switch (op) {
        case Op::ADD:
            // Copies the buffer's bytes, so later changes to the buffer leave stored records
            // alone.
            s.records.emplace_back(file.recordBuffer.begin(), file.recordBuffer.end());
            s.current = static_cast<int>(s.records.size());
            return {};
        case Op::SETfile: s.position = 0; return {};
        case Op::NEXT:
            // The end is tested before position moves. With two records position goes 0, 1, 2, and
            // the third NEXT fails with 33 and leaves it at 2.
            if (s.position >= s.records.size()) return KindOutcome::fail(33);
            s.current = static_cast<int>(++s.position);
            return {};
        case Op::GETfileptr:
            // Valid pointers run from 1 to the record count, so 0 and negative values are refused
            // along with those past the end.
            if (args.pointer < 1 || args.pointer > static_cast<int>(s.records.size())) return KindOutcome::fail(35);
            s.current = args.pointer;
            return {};
        case Op::RECORDSfile: answer.number = static_cast<std::int32_t>(s.records.size()); return {};
        case Op::EOF_: answer.flag = s.position >= s.records.size(); return {};
        // Operations without a case here, such as OPEN, PUT and the locks, simply succeed, which
        // leaves their outcome to the frame's own rules.
        default: return {};
        }
    }
};

class FileOpsTest : public ::testing::Test {
protected:
    FileOpsTest() {
        file.label = "DEMO";
        file.nameVariable = std::span<const char>(name);
        file.recordBuffer = std::span<std::uint8_t>(buffer);
        file.recordLength = static_cast<std::uint16_t>(buffer.size());
        file.kind = &kind;
        // Key 0 has a component. Key 1, below, is an index with none, which is what the SETkey
        // check needs to be refused.
        KeyDeclaration plain{"DEMO:PLAIN", std::nullopt, kKeyDup, {{0, false}}};
        KeyDeclaration dynamic{"DEMO:DYN", std::nullopt, kKeyIndex, {}};
        file.keys = {plain, dynamic};
    }
    // A count of 0 only opens the file. After a larger count the last ADD has left a current
    // record, which several tests rely on. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void openAndFill(int count) {
        ops.OPEN(file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
        for (int i = 0; i < count; ++i) ops.ADD(file);
    }

    std::string name = "demo.dat  ";
    std::array<std::uint8_t, 4> buffer{};
    MemoryKind kind;
    FileDeclaration file;
    FileOps ops;
};

// The cases run in two groups because the same operation is judged differently by state: CREATE
// passes on a closed file and gives 52 on an open one.
TEST_F(FileOpsTest, CheckRefusesByFirstMatchingRule) {
    struct Case {
        const char* what;
        Op op;
        int expected;
    };
    const Case closedCases[] = {
        {"close of a closed file", Op::CLOSE, 37},
        {"next of a closed file", Op::NEXT, 37},
        {"build of a closed file passes", Op::BUILDfile, 0},
        {"create of a closed file passes", Op::CREATE, 0},
    };
    for (const Case& c : closedCases) {
        EXPECT_EQ(ops.call(c.op, file), c.expected) << c.what;
    }
    // A read-only, shared open lets several rules apply at once. PUT then answers 33 for the
    // missing current record, not the 5 that ADD gets for read-only access, which pins the order
    // of the rules.
    ops.OPEN(file, kAccessRead | kDenyNone);
    const Case openCases[] = {
        {"open of an open file", Op::OPEN, 52},     {"create of an open file", Op::CREATE, 52},
        {"copy of an open file", Op::COPY, 52},     {"rename of an open file", Op::RENAME, 52},
        {"remove of an open file", Op::REMOVE, 52}, {"put right after open", Op::PUT, 33},
        {"next without set", Op::NEXT, 33},         {"empty without exclusive", Op::EMPTY, 63},
        {"add to a read-only open", Op::ADD, 5},
    };
    for (const Case& c : openCases) {
        // The code must come back both as the return value and through ERRORCODE.
        EXPECT_EQ(ops.call(c.op, file), c.expected) << c.what;
        EXPECT_EQ(ops.ERRORCODE(), c.expected) << c.what;
    }
    // Numbers that are no operation code, above the range or negative, answer 80 instead of being
    // dispatched.
    EXPECT_EQ(ops.callCode(376, file), 80);
    EXPECT_EQ(ops.callCode(-1, file), 80);
    OpArgs dynamicKey;
    // Selects DEMO:DYN, which has no components and therefore no order to set, hence 46.
    dynamicKey.key = 1;
    EXPECT_EQ(ops.call(Op::SETkey, file, dynamicKey), 46);
    OpArgs blank;
    // Text of spaces only counts as blank, so RESET has no position to go to and answers 35.
    blank.text = "   ";
    EXPECT_EQ(ops.call(Op::RESETfile, file, blank), 35);
}

// The file was never opened, so both calls are refused by the frame and the kind's log stays
// empty.
TEST_F(FileOpsTest, RefusedChecksNeverReachTheKind) {
    ops.call(Op::CLOSE, file);
    ops.call(Op::PUT, file);
    EXPECT_TRUE(kind.performed.empty());
}

TEST_F(FileOpsTest, SequenceEndsAtTheLastRecord) {
    openAndFill(2);
    ops.PUT(file);  // ADD left a current record
    EXPECT_EQ(ops.ERRORCODE(), 0);
    ops.SET(file);
    ops.NEXT(file);
    ops.NEXT(file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    ops.NEXT(file);
    EXPECT_EQ(ops.ERRORCODE(), 33);
    ops.PUT(file);  // the failed NEXT cleared the current record
    EXPECT_EQ(ops.ERRORCODE(), 33);
    ops.NEXT(file);  // and the sequence
    EXPECT_EQ(ops.ERRORCODE(), 33);
    EXPECT_EQ(kind.performed.back(), Op::NEXT);
    // Four NEXT calls were made but only three reached the kind: two reads and the one that hit
    // the end. The fourth was refused by the frame because no sequence was left.
    EXPECT_EQ(std::count(kind.performed.begin(), kind.performed.end(), Op::NEXT), 3);
}

TEST_F(FileOpsTest, ErrorPostingAndReset) {
    openAndFill(1);
    // Only record 1 exists, so the kind answers 35 and the frame supplies the text and the file
    // label.
    ops.GET(file, 9);
    EXPECT_EQ(ops.ERRORCODE(), 35);
    EXPECT_EQ(ops.ERROR(), "Record Not Found");
    EXPECT_EQ(ops.ERRORFILE(), "DEMO");
    EXPECT_EQ(ops.RECORDS(file), 1);  // does not reset the error
    EXPECT_EQ(ops.ERRORCODE(), 35);
    ops.SET(file);  // resets it
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(ops.ERROR(), "");

    // A code with no text of its own must still appear by number in the message.
    kind.failWith[Op::SETfile] = 1234;
    ops.SET(file);
    EXPECT_EQ(ops.ERROR(), "Unknown Error Posted : 1234");
}

TEST_F(FileOpsTest, FailedEofAnswersTrue) {
    openAndFill(1);
    EXPECT_TRUE(ops.EOF_(file));  // no sequence: refused, answers true
    EXPECT_EQ(ops.ERRORCODE(), 33);
    ops.SET(file);
    EXPECT_FALSE(ops.EOF_(file));
}

// The failed GET posts 35 in between, so an unchanged error code shows that the second STREAM
// neither reaches the kind nor resets the error.
TEST_F(FileOpsTest, SecondStreamDoesNothing) {
    openAndFill(0);
    ops.STREAM(file);
    ops.GET(file, 7);
    const auto before = kind.performed.size();
    ops.STREAM(file);
    EXPECT_EQ(kind.performed.size(), before);
    EXPECT_EQ(ops.ERRORCODE(), 35);
}

// Before CLOSE the file has both a sequence and a current record. PUT answering 33 after the
// second OPEN shows that the current record was not carried over.
TEST_F(FileOpsTest, CloseStartsTheNextOpenClean) {
    openAndFill(1);
    ops.SET(file);
    ops.CLOSE(file);
    EXPECT_EQ(file.state, 0u);
    EXPECT_TRUE(ops.openFiles().empty());
    ops.OPEN(file);
    ops.PUT(file);
    EXPECT_EQ(ops.ERRORCODE(), 33);
}

// Covers both ways an open can fail: in the kind's OPEN, after state was created, and in
// createState itself. Clearing failWith before the second attempt ensures that 47 can only come
// from createState.
TEST_F(FileOpsTest, KindStateDiscardedAfterFailedOpen) {
    kind.failWith[Op::OPEN] = 2;
    ops.OPEN(file);
    EXPECT_EQ(ops.ERRORCODE(), 2);
    EXPECT_EQ(file.kindState, nullptr);
    kind.createStateError = 47;
    kind.failWith.clear();
    ops.OPEN(file);
    EXPECT_EQ(ops.ERRORCODE(), 47);
}

// While the transaction runs, CLOSE and a second LOGOUT both answer 56 and leave it intact, so the
// following COMMIT still succeeds. Once it has ended, COMMIT and ROLLBACK have nothing to finish
// and answer 91.
TEST_F(FileOpsTest, TransactionFrameJoinsLocksAndUnlocks) {
    openAndFill(0);
    ops.LOGOUT(1, {&file});
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_TRUE(file.state & kTransaction);
    EXPECT_TRUE(file.state & kLocked);
    ops.CLOSE(file);
    EXPECT_EQ(ops.ERRORCODE(), 56);
    ops.LOGOUT(1, {&file});
    EXPECT_EQ(ops.ERRORCODE(), 56);
    ops.COMMIT();
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_FALSE(file.state & (kTransaction | kLocked));
    ops.COMMIT();
    EXPECT_EQ(ops.ERRORCODE(), 91);
    ops.ROLLBACK();
    EXPECT_EQ(ops.ERRORCODE(), 91);
}

// A closed file named in the list gives 37, while an empty list with no file open gives 48.
TEST_F(FileOpsTest, TransactionFrameFailures) {
    ops.LOGOUT(1, {&file});  // never used
    EXPECT_EQ(ops.ERRORCODE(), 37);
    ops.LOGOUT(1);  // nothing open
    EXPECT_EQ(ops.ERRORCODE(), 48);

    openAndFill(0);
    // The kind's own code 5 is not passed on: a LOGOUT that fails in the kind is reported as 48.
    kind.failWith[Op::LOGOUT] = 5;
    ops.LOGOUT(1);
    EXPECT_EQ(ops.ERRORCODE(), 48);
    EXPECT_FALSE(ops.inTransaction());
    EXPECT_FALSE(file.state & kLocked);  // unlocked again

    kind.failWith.clear();
    kind.failWith[Op::LOCKfilesec] = 80;  // a kind without locks may still join
    ops.LOGOUT(1);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // Ends the transaction that just succeeded, since otherwise the next LOGOUT would answer 56
    // and never reach the lock. Lock error 32, unlike 80, stops the transaction.
    ops.ROLLBACK();
    kind.failWith[Op::LOCKfilesec] = 32;
    ops.LOGOUT(1);
    EXPECT_EQ(ops.ERRORCODE(), 48);
}

// The transaction ends and the lock is released even though the kind refused the commit, so a
// failed COMMIT cannot simply be called again.
TEST_F(FileOpsTest, FailedCommitStaysReported) {
    openAndFill(0);
    ops.LOGOUT(1);
    kind.failWith[Op::COMMIT] = 5;
    ops.COMMIT();
    EXPECT_EQ(ops.ERRORCODE(), 5);  // the unlock afterwards does not hide it
    EXPECT_FALSE(ops.inTransaction());
    EXPECT_FALSE(file.state & kLocked);
}

// Codes without a name, such as 35 and 39, are shown as the number in parentheses.
TEST(OperationNameTest, TraceNames) {
    EXPECT_EQ(operationName(3), "BUILDfile");
    EXPECT_EQ(operationName(35), "(35)");
    EXPECT_EQ(operationName(39), "(39)");
    EXPECT_EQ(operationName(93), "ENDVIEW");
}

TEST(ErrorTextTest, TextsAreTheStandardOnes) {
    EXPECT_EQ(errorText(47), "Invalid Record Declaration");
    EXPECT_EQ(errorText(90), "File System Error");
    EXPECT_EQ(errorText(7), "Unknown Error Posted : 7");
}

}  // namespace
}  // namespace gl::storage

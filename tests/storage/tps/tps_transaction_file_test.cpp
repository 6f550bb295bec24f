// The transaction control file (numbers issued, recorded and removed in
// place, and what it makes of files cut short or not its own), the
// transaction marker, the two halves of a commit, and recovery of a whole
// log whose new state carries a marker: replayed only once the marker's
// number has left the control file.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/tps/tps_bytes.h"
#include "storage/tps/tps_transaction.h"
#include "tests/storage/tps/tps_test_support.h"
#include "tests/support/temp_dir.h"

namespace gl::tps {
namespace {

using namespace gl::tps::testing;

// Builds exact byte images and compares them with what the control file code writes, then drives
// whole data files to the point between the two halves of a commit. An image holds four magic
// bytes, four zero bytes, two copies of the last issued number at offsets 8 and 12, and from
// offset 16 one 4-byte slot per entry, so two slots make 24 bytes. The fixture leaves a log
// pending with its number held; the tests then reopen the data file as reader or writer, before or
// after removing that number, and compare the records with the old or the new model.
Bytes controlBytes(std::uint32_t lastA, std::uint32_t lastB, const std::vector<std::uint32_t>& slots) {
    Bytes b = bytesOf("TCF1");
    b.resize(16, 0);
    putU32(b, 8, lastA);
    putU32(b, 12, lastB);
    for (const std::uint32_t slot : slots) {
        b.resize(b.size() + 4);
        putU32(b, b.size() - 4, slot);
    }
    return b;
}

// Compares the two 32-bit values at 0x06 and 0x0A, which differ while a log waits and agree once a
// writer has replayed or forgotten it. It reads the raw bytes because opening the file for writing
// would itself settle the log and hide the answer.
bool logPending(const std::string& path) {
    const Bytes raw = fileBytes(path);
    return getU32(raw, 0x06) != getU32(raw, 0x0A);
}

TEST(TpsControlFileTest, NumbersAreRecordedAndRemovedInPlaceAndNeverReissued) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("GROOVE.TCF");
    os::FileSystem fs;
    {
        TransactionControlFile control;
        ASSERT_TRUE(TransactionControlFile::openToRecord(fs, path, control).isOk());
        EXPECT_EQ(fileBytes(path), controlBytes(0, 0, {}));
        std::uint32_t first = 0, second = 0, third = 0;
        ASSERT_TRUE(control.record(first).isOk());
        ASSERT_TRUE(control.record(second).isOk());
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 2u);
        // Each record raises both counter copies and appends a slot, so two calls on an empty file
        // give counters 2, 2 and slots 1, 2.
        EXPECT_EQ(fileBytes(path), controlBytes(2, 2, {1, 2}));
        bool present = false;
        ASSERT_TRUE(control.contains(1, present).isOk());
        EXPECT_TRUE(present);
        ASSERT_TRUE(control.remove(1).isOk());
        ASSERT_TRUE(control.contains(1, present).isOk());
        EXPECT_FALSE(present);
        ASSERT_TRUE(control.remove(1).isOk());  // gone already: nothing to do
        ASSERT_TRUE(control.record(third).isOk());
        EXPECT_EQ(third, 3u);
        EXPECT_EQ(fileBytes(path), controlBytes(3, 3, {3, 2}));  // the freed slot is used again
        // With both numbers gone no slot can tell what was issued, so the 4 expected after
        // reopening can come only from the stored counter.
        ASSERT_TRUE(control.remove(2).isOk());
        ASSERT_TRUE(control.remove(3).isOk());
    }
    TransactionControlFile again;
    ASSERT_TRUE(TransactionControlFile::openToRecord(fs, path, again).isOk());
    std::uint32_t next = 0;
    ASSERT_TRUE(again.record(next).isOk());
    EXPECT_EQ(next, 4u);
}

// Each case gives the contents found on opening, the error expected and the number the next record
// must issue. That number is one above the highest value found in either counter copy or any slot,
// so copies 3 and 5 give 6, and counters of 5 with a held 9 give 10. Fewer than 16 bytes pass as
// an unfinished creation if they agree with the magic as far as they go: "TC" starts again at 1,
// "XY" is refused.
TEST(TpsControlFileTest, FilesCutShortOrForeignAreTold) {
    struct Case {
        const char* what;
        Bytes contents;
        int error;
        std::uint32_t next;
    };
    const Bytes whole = controlBytes(5, 5, {});
    const std::vector<Case> cases = {
        {"empty file", {}, 0, 1},
        {"creation cut short", bytesOf("TC"), 0, 1},
        {"header cut short after its magic", Bytes(whole.begin(), whole.begin() + 6), 0, 1},
        {"counter copies torn apart", controlBytes(3, 5, {}), 0, 6},
        {"a held number above the counter", controlBytes(5, 5, {0, 9}), 0, 10},
        {"a torn last slot",
         [&] {
             // Two stray bytes make the file 18 bytes long, half a slot past the header; they must
             // not count as a number, so the next is 6 as for the whole file.
             Bytes b = whole;
             b.push_back(7);
             b.push_back(7);
             return b;
         }(),
         0, 6},
        {"not a control file", bytesOf("tOpS and more than sixteen bytes"), kErrorInvalidDataFile, 0},
        {"short and foreign", bytesOf("XY"), kErrorInvalidDataFile, 0},
        {"numbers exhausted", controlBytes(UINT32_MAX, UINT32_MAX, {}), 48, 0},
    };
    for (const Case& c : cases) {
        gl::testing::TempDir dir;
        const std::string path = dir.file("c.tcf");
        writeFileBytes(path, c.contents);
        os::FileSystem fs;
        TransactionControlFile control;
        TpsStatus s = TransactionControlFile::openToRecord(fs, path, control);
        std::uint32_t number = 0;
        // Joins the status of opening and recording, so a case passes whichever of the two steps
        // reports its error.
        if (s.isOk()) s = control.record(number);
        EXPECT_EQ(s.errorCode(), c.error) << c.what;
        if (c.error != 0) continue;
        EXPECT_EQ(number, c.next) << c.what;
        bool pending = false;
        // Asks by path, apart from the open control object, so the number must already be found in
        // the file itself, also after a torn start was mended.
        ASSERT_TRUE(transactionPending(fs, path, number, pending).isOk());
        EXPECT_TRUE(pending) << c.what;
    }
}

TEST(TpsControlFileTest, MissingFileOrFolderHoldsNothing) {
    gl::testing::TempDir dir;
    os::FileSystem fs;
    for (const std::string& path : {dir.file("none.tcf"), dir.file("no/such/folder.tcf")}) {
        // Starts as true so that the check below proves the call wrote false, not that it left the
        // variable alone.
        bool pending = true;
        ASSERT_TRUE(transactionPending(fs, path, 1, pending).isOk()) << path;
        EXPECT_FALSE(pending) << path;
        // Asking must not create the control file or its folder, as opening it to record does for
        // a missing file.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(TpsTransactionMarkerTest, KeyFFThenNumberAndTerminatedPath) {
    const TpsRecord record = transactionMarkerRecord(TransactionMarker{0x01020304, "/d/G.TCF"});
    // The key is the single byte FF; the number follows with its lowest byte first, so 0x01020304
    // is stored as 04 03 02 01.
    Bytes expected{0xFF, 0x04, 0x03, 0x02, 0x01};
    for (char c : std::string("/d/G.TCF")) expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0);
    EXPECT_EQ(Bytes(record.bytes().begin(), record.bytes().end()), expected);
    EXPECT_EQ(record.keyLength(), 1u);
    const auto parsed = parseTransactionMarker(record.data());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->number, 0x01020304u);
    EXPECT_EQ(parsed->controlPath, "/d/G.TCF");
    // Drops only the closing zero: a path that runs to the end of the data without it is refused,
    // not taken as it stands.
    Bytes unterminated(record.data().begin(), record.data().end() - 1);
    EXPECT_FALSE(parseTransactionMarker(unterminated).has_value());
    // Number 1 followed at once by the terminator is well formed but names no control file, so it
    // is no marker.
    EXPECT_FALSE(parseTransactionMarker(Bytes{1, 0, 0, 0, 0}).has_value());  // no path
}

class TpsMarkedLogTest : public ::testing::Test {
protected:
    gl::testing::TempDir dir;
    const std::string path = dir.file("marked.grv");
    const std::string controlPath = dir.file("GROOVE.TCF");
    Model oldState, newState;

    // A committed file, then a prepared commit carrying a marker whose number
    // is recorded in the control file, left unfinished as by a crash.
    void SetUp() override {
        Opened o(path);
        ASSERT_TRUE(o.status.isOk());
        for (const char* key : {"a", "b"}) {
            const TpsRecord r = makeRecord(key, 300);
            ASSERT_TRUE(o.file->insert(r).isOk());
            oldState[bytesOf(key)] = r;
        }
        ASSERT_TRUE(o.file->commit().isOk());
        TransactionControlFile control;
        ASSERT_TRUE(TransactionControlFile::openToRecord(o.fs, controlPath, control).isOk());
        // The number must be recorded before the marker is built, since the marker carries it, and
        // before the log is written: a log whose number is not held counts as committed.
        ASSERT_TRUE(control.record(number).isOk());
        newState = oldState;
        const TpsRecord changed = makeRecord("b", 900, 'x');
        const TpsRecord marker = transactionMarkerRecord(TransactionMarker{number, controlPath});
        for (const TpsRecord& r : {changed, marker}) {
            ASSERT_TRUE(o.file->insert(r).isOk());
            // The marker is an ordinary record under its FF key, so the new model includes it and
            // a replayed file must show it too.
            newState[Bytes(r.key().begin(), r.key().end())] = r;
        }
        // Only the first half of the commit runs: the log is complete on disk, but the second half
        // is never called.
        ASSERT_TRUE(o.file->prepareCommit().isOk());
        ASSERT_TRUE(o.file->commitPrepared());
        ASSERT_TRUE(logPending(path));
    }

    // Does what ends a transaction in favour of the new state: once the number has left the
    // control file, the pending log counts. A failed assertion here returns from this helper only,
    // and the test calling it goes on.
    void removeNumber() {
        os::FileSystem fs;
        TransactionControlFile control;
        ASSERT_TRUE(TransactionControlFile::openToRecord(fs, controlPath, control).isOk());
        ASSERT_TRUE(control.remove(number).isOk());
    }

    std::uint32_t number = 0;
};

TEST_F(TpsMarkedLogTest, ReadersSeeTheOldStateWhileTheNumberIsHeldAndTheNewOnceItIsGone) {
    const Bytes raw = fileBytes(path);
    // The held case must come first, since the removal is not undone between the passes.
    for (const bool held : {true, false}) {
        if (!held) removeNumber();
        Opened reader(path, kReadDenyNone);
        ASSERT_TRUE(reader.status.isOk());
        EXPECT_EQ(allRecords(*reader.file), modelRecords(held ? oldState : newState)) << "held " << held;
        expectSound(*reader.file);
        // Holds in both passes: even when the log counts, a reader shows the new state without
        // writing the replay to the file.
        EXPECT_EQ(fileBytes(path), raw) << "a reader changes nothing";
    }
}

TEST_F(TpsMarkedLogTest, WriterForgetsTheLogWhileTheNumberIsHeld) {
    {
        Opened writer(path);
        ASSERT_TRUE(writer.status.isOk());
        EXPECT_EQ(allRecords(*writer.file), modelRecords(oldState));
        expectSound(*writer.file);
    }
    // Checked after the writer's scope has closed; the equal values show the log was settled on
    // disk, not just passed over in memory.
    EXPECT_FALSE(logPending(path));
    // The log is gone for good: the number leaving later changes nothing.
    removeNumber();
    Opened again(path);
    EXPECT_EQ(allRecords(*again.file), modelRecords(oldState));
}

TEST_F(TpsMarkedLogTest, WriterReplaysTheLogOnceTheNumberIsGone) {
    removeNumber();
    {
        Opened writer(path);
        ASSERT_TRUE(writer.status.isOk());
        EXPECT_EQ(allRecords(*writer.file), modelRecords(newState));
        expectSound(*writer.file);
    }
    EXPECT_FALSE(logPending(path));
}

TEST(TpsPreparedCommitTest, AbandonedPrepareLeavesThePreviousState) {
    // Runs once with nothing ever committed, where the model stays empty, and once with a
    // committed record that must outlive the abandoned one.
    for (const bool committedBefore : {false, true}) {
        gl::testing::TempDir dir;
        const std::string path = dir.file("p.grv");
        Model before;
        {
            Opened o(path);
            if (committedBefore) {
                const TpsRecord r = makeRecord("kept", 100);
                ASSERT_TRUE(o.file->insert(r).isOk());
                ASSERT_TRUE(o.file->commit().isOk());
                before[bytesOf("kept")] = r;
            }
            ASSERT_TRUE(o.file->insert(makeRecord("dropped", 100)).isOk());
            ASSERT_TRUE(o.file->prepareCommit().isOk());
            ASSERT_TRUE(o.file->commitPrepared());
            ASSERT_TRUE(o.file->abandonCommit().isOk());
            EXPECT_FALSE(o.file->commitPrepared());
            // Checked on the open file first, then after reopening, since memory and disk could
            // each keep part of the dropped commit.
            EXPECT_EQ(stateOf(*o.file), modelRecords(before)) << "committed before " << committedBefore;
        }
        Opened again(path);
        ASSERT_TRUE(again.status.isOk());
        EXPECT_EQ(stateOf(*again.file), modelRecords(before)) << "committed before " << committedBefore;
        expectSound(*again.file);
    }
}


// A delete frees its page's slot at once: the last page of the region moves
// into it and the region's end drops, in memory. A prepared commit that is
// then abandoned must leave the committed region table at offset 0, not the
// one the delete had already changed, or the page the committed tree still
// has at the region's end lies outside every region.
TEST(TpsPreparedCommitTest, AbandonedPrepareAfterADeleteKeepsTheCommittedRegions) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("d.grv");
    Model before;
    {
        Opened o(path);
        // Five records of one size, each alone in a leaf of one class.
        for (int i = 0; i < 5; ++i) {
            const std::string key = "k" + std::to_string(i);
            // A different fill byte for each record makes a page read from the wrong place show up
            // as wrong contents.
            const TpsRecord r = makeRecord(key, 9000, static_cast<std::uint8_t>('a' + i));
            ASSERT_TRUE(o.file->insert(r).isOk());
            before[bytesOf(key)] = r;
        }
        ASSERT_TRUE(o.file->commit().isOk());
        bool erased = false;
        // The model keeps k1, because abandoning the commit must bring the erased record back.
        ASSERT_TRUE(o.file->erase(bytesOf("k1"), erased).isOk());
        ASSERT_TRUE(erased);
        ASSERT_TRUE(o.file->prepareCommit().isOk());
        ASSERT_TRUE(o.file->abandonCommit().isOk());
    }
    // Reopening takes the region table from disk, so a table left as the delete had changed it
    // would fail the checks below.
    Opened again(path);
    ASSERT_TRUE(again.status.isOk());
    EXPECT_EQ(stateOf(*again.file), modelRecords(before));
    expectSound(*again.file);
}

}  // namespace
}  // namespace gl::tps

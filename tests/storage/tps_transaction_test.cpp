// Transactions over two tables in two files, through the operation frame:
// a COMMIT that changed both commits them as one (control file, markers),
// one that changed a single file commits it as before; a failed write in
// the second file's prepare, and a crash at any write or flush of the
// COMMIT, leave both files in the old state or both in the new one.
#include <filesystem>

#include "platform/os/fault_plan.h"
#include "storage/tps/tps_bytes.h"
#include "storage/tps/tps_transaction.h"
#include "tests/storage/tps_fixture.h"

namespace gl::storage::testing {
namespace {

using Event = os::FaultPlan::Event;

// Enough records for a tree of several pages in each file.
constexpr int kBaseRecords = 80;
constexpr int kReadOnlyMode = 0x40;  // read, denying nothing

std::vector<std::string> titlesInRecordOrder(FileOps& ops, SmallTable& t) {
    std::vector<std::string> titles;
    ops.SET(t.file);
    for (ops.NEXT(t.file); ops.ERRORCODE() == 0; ops.NEXT(t.file)) titles.push_back(t.title());
    return titles;
}

tps::TpsFile& fileOf(SmallTable& t) { return *static_cast<TpsTable&>(*t.file.kindState).file(); }

bool hasMarker(SmallTable& t) {
    std::optional<tps::TpsRecord> marker;
    EXPECT_TRUE(fileOf(t).findExact(tps::transactionMarkerKey(), marker).isOk());
    return marker.has_value();
}

// The numbers a control file still holds (its slots past the 16-byte header).
std::vector<std::uint32_t> heldNumbers(const std::string& path) {
    const std::vector<char> raw = fileBytes(path);
    const tps::Bytes bytes(raw.begin(), raw.end());
    std::vector<std::uint32_t> held;
    for (std::size_t at = 16; at + 4 <= bytes.size(); at += 4) {
        if (const std::uint32_t n = tps::getU32(bytes, at); n != 0) held.push_back(n);
    }
    return held;
}

// What both tables hold, in record order.
struct PairState {
    std::vector<std::string> albums, loans;
    bool operator==(const PairState&) const = default;
};

// Two catalogue-like tables in two files, served by one kind and one frame.
struct TablePair {
    explicit TablePair(const gl::testing::TempDir& dir, os::FaultPlan* plan = nullptr)
        : fs(plan), albums(kind, dir.file("albums.tps"), "ALBUMS"), loans(kind, dir.file("loans.tps"), "LOANS") {}

    void open(int mode = kProgramOpenMode) {
        ops.OPEN(albums.file, mode);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        ops.OPEN(loans.file, mode);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }
    void close() {
        ops.CLOSE(albums.file);
        ops.CLOSE(loans.file);
    }
    PairState state() { return PairState{titlesInRecordOrder(ops, albums), titlesInRecordOrder(ops, loans)}; }
    void expectConsistent(const std::string& what) {
        for (SmallTable* t : {&albums, &loans}) {
            TableCheckReport report;
            const tps::TpsStatus status = kind.checkTable(t->file, report);
            EXPECT_TRUE(status.isOk()) << what << ": " << status.errorCode() << "/" << status.internalStatus();
            EXPECT_TRUE(report.ok) << what << ": " << t->file.label << ": " << report.violation;
        }
    }

    // The transaction under test: both files change (add, change, delete).
    void changeBoth() {
        ops.LOGOUT(1, {&albums.file, &loans.file});
        albums.set("added", 500, 1, "new");
        ops.ADD(albums.file);
        ops.GET(albums.file, 4);
        albums.set("changed", 600, 2, "chg");
        ops.PUT(albums.file);
        ops.GET(loans.file, 3);
        ops.DELETE(loans.file);
        loans.set("lent", 700, 0, "out");
        ops.ADD(loans.file);
        ops.COMMIT();
    }

    os::FileSystem fs;
    TpsFileKind kind{fs};
    FileOps ops;
    SmallTable albums, loans;
};

class TpsTransactionTest : public ::testing::Test {
protected:
    gl::testing::TempDir baseDir, runDir;
    PairState before, after;

    std::string controlFile(const gl::testing::TempDir& dir) const { return dir.file(kDefaultControlFileName); }

    // Both tables with their base records; one earlier transaction over both
    // has made the control file.
    void SetUp() override {
        TablePair pair(baseDir);
        pair.ops.CREATE(pair.albums.file);
        pair.ops.CREATE(pair.loans.file);
        pair.open();
        for (int i = 0; i < kBaseRecords; ++i) {
            pair.albums.set("album" + std::to_string(i), i, static_cast<std::uint8_t>(i % 3),
                            "c" + std::to_string(i % 4));
            pair.ops.ADD(pair.albums.file);
            pair.loans.set("loan" + std::to_string(i), 100 + i, 0, "friend");
            pair.ops.ADD(pair.loans.file);
        }
        pair.ops.LOGOUT(1, {&pair.albums.file, &pair.loans.file});
        pair.albums.set("earlier", 900);
        pair.ops.ADD(pair.albums.file);
        pair.loans.set("earlier", 901);
        pair.ops.ADD(pair.loans.file);
        pair.ops.COMMIT();
        ASSERT_EQ(pair.ops.ERRORCODE(), 0) << pair.ops.ERROR();
        before = pair.state();
        pair.close();
        ASSERT_TRUE(std::filesystem::exists(controlFile(baseDir)));

        restoreBase();
        TablePair clean(runDir);
        clean.open();
        clean.changeBoth();
        ASSERT_EQ(clean.ops.ERRORCODE(), 0) << clean.ops.ERROR();
        after = clean.state();
        ASSERT_NE(before.albums, after.albums);
        ASSERT_NE(before.loans, after.loans);
    }

    void restoreBase() {
        for (const char* name : {"albums.tps", "loans.tps", kDefaultControlFileName}) {
            std::filesystem::copy_file(baseDir.file(name), runDir.file(name),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    // Runs the transaction on a fresh copy of the base through `plan`.
    int runTransaction(os::FaultPlan& plan) {
        restoreBase();
        TablePair pair(runDir, &plan);
        pair.open();
        pair.changeBoth();
        return pair.ops.ERRORCODE();
    }

    // Opens both files as after a restart, checks them and returns their
    // state; a reader first, which must see what the writer then makes of
    // the files. A marker may only be left by a crash after the transaction
    // was decided, before the ordinary commit that takes it out again.
    PairState reopen(const std::string& what) {
        PairState seenByReader;
        {
            TablePair reader(runDir);
            reader.open(kReadOnlyMode);
            reader.expectConsistent(what + " (reader)");
            seenByReader = reader.state();
        }
        TablePair pair(runDir);
        pair.open();
        pair.expectConsistent(what);
        const bool marked = hasMarker(pair.albums) || hasMarker(pair.loans);
        const PairState seen = pair.state();
        EXPECT_FALSE(marked && seen != after) << what;
        EXPECT_EQ(seenByReader, seen) << what;
        return seen;
    }
};

TEST_F(TpsTransactionTest, BothFilesCommitAsOneAndKeepNoMarker) {
    restoreBase();
    TablePair pair(runDir);
    pair.open();
    pair.changeBoth();
    ASSERT_EQ(pair.ops.ERRORCODE(), 0) << pair.ops.ERROR();
    EXPECT_EQ(pair.state(), after);
    EXPECT_FALSE(hasMarker(pair.albums));
    EXPECT_FALSE(hasMarker(pair.loans));
    pair.expectConsistent("committed");
    EXPECT_TRUE(heldNumbers(controlFile(runDir)).empty());
    pair.close();
    EXPECT_EQ(reopen("reopened"), after);
}

TEST_F(TpsTransactionTest, ControlFileNamedBySendIsUsed) {
    restoreBase();
    std::filesystem::remove(controlFile(runDir));
    TablePair pair(runDir);
    pair.open();
    const std::string named = runDir.file("named.tcf");
    EXPECT_EQ(pair.ops.SEND(pair.albums.file, "TCF=" + named), "");
    pair.changeBoth();
    ASSERT_EQ(pair.ops.ERRORCODE(), 0) << pair.ops.ERROR();
    EXPECT_TRUE(std::filesystem::exists(named));
    EXPECT_FALSE(std::filesystem::exists(controlFile(runDir)));
    EXPECT_EQ(pair.state(), after);
}

TEST_F(TpsTransactionTest, SingleChangedFileCommitsWithoutControlFileOrMarker) {
    restoreBase();
    std::filesystem::remove(controlFile(runDir));
    os::FaultPlan plan;
    TablePair pair(runDir, &plan);
    pair.open();
    pair.ops.LOGOUT(1, {&pair.albums.file, &pair.loans.file});
    pair.albums.set("alone", 4242);
    pair.ops.ADD(pair.albums.file);
    pair.ops.COMMIT();
    ASSERT_EQ(pair.ops.ERRORCODE(), 0) << pair.ops.ERROR();
    EXPECT_FALSE(std::filesystem::exists(controlFile(runDir)));
    EXPECT_FALSE(hasMarker(pair.albums));
    // One ordinary commit: two flushes up to its durable point, two after.
    EXPECT_EQ(plan.flushes(), 4u);
    EXPECT_EQ(pair.state().albums.back(), "alone");
    EXPECT_EQ(pair.state().loans, before.loans);
}

TEST_F(TpsTransactionTest, RollbackDropsTheChangesOfBothFiles) {
    restoreBase();
    TablePair pair(runDir);
    pair.open();
    pair.ops.LOGOUT(1, {&pair.albums.file, &pair.loans.file});
    pair.albums.set("dropped", 8001);
    pair.ops.ADD(pair.albums.file);
    pair.loans.set("dropped", 8002);
    pair.ops.ADD(pair.loans.file);
    ASSERT_EQ(pair.ops.ERRORCODE(), 0);
    ASSERT_NE(pair.state(), before);
    pair.ops.ROLLBACK();
    EXPECT_EQ(pair.ops.ERRORCODE(), 0);
    EXPECT_EQ(pair.state(), before);
}

TEST_F(TpsTransactionTest, DamagedTableStopsTheWholeTransaction) {
    restoreBase();
    os::FaultPlan plan;
    TablePair pair(runDir, &plan);
    pair.open();
    pair.ops.LOGOUT(1, {&pair.albums.file, &pair.loans.file});
    pair.albums.set("kept out", 8005);
    pair.ops.ADD(pair.albums.file);
    ASSERT_EQ(pair.ops.ERRORCODE(), 0);
    // The loans' first leaf is not cached yet: its refused read damages the
    // table in the middle of the transaction.
    plan.failRead(plan.reads() + 1);
    pair.ops.GET(pair.loans.file, 3);
    ASSERT_EQ(pair.ops.ERRORCODE(), 90);
    pair.ops.COMMIT();
    EXPECT_EQ(pair.ops.ERRORCODE(), 90);
    EXPECT_FALSE(pair.ops.inTransaction());
    EXPECT_EQ(titlesInRecordOrder(pair.ops, pair.albums), before.albums);
    // A later transaction is not held back by the damaged table.
    pair.ops.LOGOUT(1, {&pair.albums.file});
    pair.albums.set("later", 8006);
    pair.ops.ADD(pair.albums.file);
    pair.ops.COMMIT();
    EXPECT_EQ(pair.ops.ERRORCODE(), 0) << pair.ops.ERROR();
    EXPECT_EQ(titlesInRecordOrder(pair.ops, pair.albums).back(), "later");
}

// The clean run's transfers: where the second file prepares and where the
// number leaves the control file (the second 4-byte write; the first
// records it).
struct CommitMap {
    std::vector<std::uint64_t> writeStart;  // bytes written before each write
    std::vector<os::FaultPlan::Record> writes;
    std::size_t removal = 0;                                    // index of the removing write
    std::uint64_t removalFlush = 0;                             // number of the flush that follows it
    std::size_t secondPrepareFirst = 0, secondPrepareLast = 0;  // write indices
    std::uint64_t flushes = 0;
};

CommitMap mapCommit(const os::FaultPlan& plan) {
    CommitMap map;
    std::uint64_t bytes = 0, flushes = 0;
    std::vector<std::size_t> smallWrites;
    std::vector<std::size_t> writesBeforeFlush;  // write count at each flush
    for (const auto& e : plan.events()) {
        if (e.event == Event::Write) {
            if (e.bytes == 4) smallWrites.push_back(map.writes.size());
            map.writeStart.push_back(bytes);
            map.writes.push_back(e);
            bytes += e.bytes;
        } else if (e.event == Event::Flush) {
            ++flushes;
            writesBeforeFlush.push_back(map.writes.size());
            if (smallWrites.size() == 2 && map.removalFlush == 0) map.removalFlush = flushes;
        }
    }
    map.flushes = flushes;
    if (smallWrites.size() >= 2) map.removal = smallWrites[1];
    // Flush 1 records the number; 2 and 3 close the first file's prepare, 4
    // and 5 the second's.
    if (writesBeforeFlush.size() >= 5) {
        map.secondPrepareFirst = writesBeforeFlush[2];
        map.secondPrepareLast = writesBeforeFlush[4] - 1;
    }
    return map;
}

TEST_F(TpsTransactionTest, CrashAtEveryWriteAndFlushLeavesBothOldOrBothNew) {
    os::FaultPlan clean;
    ASSERT_EQ(runTransaction(clean), 0);
    const CommitMap map = mapCommit(clean);
    ASSERT_GT(map.removal, 0u);
    ASSERT_EQ(map.writes[map.removal].bytes, 4u);
    int runs = 0;
    auto check = [&](const std::string& what, bool oldAllowed, bool newAllowed) {
        const PairState seen = reopen(what);
        EXPECT_TRUE((oldAllowed && seen == before) || (newAllowed && seen == after)) << what;
        // The control file still works after any crash.
        TablePair pair(runDir);
        pair.open();
        pair.ops.LOGOUT(1, {&pair.albums.file, &pair.loans.file});
        pair.albums.set("next", 8003);
        pair.ops.ADD(pair.albums.file);
        EXPECT_EQ(pair.ops.ERRORCODE(), 0) << what;
        pair.loans.set("next", 8004);
        pair.ops.ADD(pair.loans.file);
        EXPECT_EQ(pair.ops.ERRORCODE(), 0) << what;
        pair.ops.COMMIT();
        EXPECT_EQ(pair.ops.ERRORCODE(), 0) << what << ": " << pair.ops.ERROR();
        EXPECT_EQ(pair.state().albums.back(), "next") << what;
        EXPECT_EQ(pair.state().loans.back(), "next") << what;
        ++runs;
    };
    for (std::size_t w = 0; w < map.writes.size(); ++w) {
        // A header write at offset 0 is one sector and taken as atomic;
        // every other write is also torn in half.
        std::vector<std::size_t> tears{0};
        if (map.writes[w].offset != 0) tears.push_back(map.writes[w].bytes / 2);
        for (const std::size_t tear : tears) {
            os::FaultPlan plan;
            plan.crashAfterBytes(map.writeStart[w] + tear);
            (void)runTransaction(plan);
            ASSERT_TRUE(plan.crashed());
            // A crash right at the removing write leaves the number; torn,
            // that write may count either way.
            check("crash at write " + std::to_string(w) + " tear " + std::to_string(tear), w <= map.removal,
                  w > map.removal || (w == map.removal && tear > 0));
        }
    }
    for (std::uint64_t f = 1; f <= map.flushes; ++f) {
        os::FaultPlan plan;
        plan.crashAtFlush(f);
        (void)runTransaction(plan);
        ASSERT_TRUE(plan.crashed());
        check("crash at flush " + std::to_string(f), f <= map.removalFlush, f > map.removalFlush);
    }
    EXPECT_GT(runs, 40);
}

TEST_F(TpsTransactionTest, FailedWriteInTheSecondPrepareLeavesBothOld) {
    os::FaultPlan clean;
    ASSERT_EQ(runTransaction(clean), 0);
    const CommitMap map = mapCommit(clean);
    ASSERT_GT(map.secondPrepareLast, map.secondPrepareFirst);
    for (std::size_t w = map.secondPrepareFirst; w <= map.secondPrepareLast; ++w) {
        for (const auto effect : {os::FaultPlan::Effect::Fail, os::FaultPlan::Effect::Short}) {
            const std::string what =
                "write " + std::to_string(w) + (effect == os::FaultPlan::Effect::Short ? " short" : "");
            os::FaultPlan plan;
            plan.failWrite(w + 1, effect, 28);
            restoreBase();
            {
                TablePair pair(runDir, &plan);
                pair.open();
                pair.changeBoth();
                EXPECT_EQ(pair.ops.ERRORCODE(), effect == os::FaultPlan::Effect::Fail ? os::kDiskFull : 5) << what;
                EXPECT_EQ(pair.state(), before) << what << ": the program saw another state";
                pair.expectConsistent(what);
            }
            EXPECT_TRUE(heldNumbers(controlFile(runDir)).empty()) << what;
            EXPECT_EQ(reopen(what), before) << what;
        }
    }
}

}  // namespace
}  // namespace gl::storage::testing

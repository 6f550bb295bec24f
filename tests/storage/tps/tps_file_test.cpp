/*
 * Exercises a table file from opening to close: which files are accepted, how an engine shares one
 * handle and keeps a second writer out, and what commit, rollback and truncateToEnd leave behind.
 * Changes gather in dirty pages until a commit or truncateToEnd puts them in the file, so the
 * tests choose with care whether they look at the records, the header or the raw bytes, and when.
 * The later tests hold memory to a cache budget, compare the files written under two budgets, and
 * plant damaged region tables to see a commit refuse them.
 */
#include "storage/tps/tps_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "storage/tps/tps_bytes.h"
#include "tests/storage/tps/tps_test_support.h"
#include "tests/support/temp_dir.h"

namespace gl::tps {
namespace {

using namespace gl::tps::testing;

TEST(TpsOpenTest, ZeroLengthFileOpensAndStaysEmptyWithoutChanges) {
    gl::testing::TempDir dir;
    writeFileBytes(dir.file("z.grv"), {});
    {
        Opened o(dir.file("z.grv"));
        ASSERT_TRUE(o.status.isOk());
        std::optional<TpsRecord> r;
        EXPECT_TRUE(o.file->findNext({}, r).isOk());
        EXPECT_FALSE(r);
        // With nothing changed, the close must not lay out a header or a first page; the byte
        // check below would find either.
        EXPECT_TRUE(o.file->truncateToEnd().isOk());
    }
    EXPECT_TRUE(fileBytes(dir.file("z.grv")).empty());
}

// The two files fail for different reasons: 100 bytes end before offset 512, where page 0 would
// start, while 512 zero bytes are long enough but lack the tOpS mark at 0x0E.
TEST(TpsOpenTest, ShortOrForeignFilesAreInvalid) {
    gl::testing::TempDir dir;
    writeFileBytes(dir.file("short.grv"), Bytes(100, 0));
    Bytes foreign(512, 0);
    writeFileBytes(dir.file("foreign.grv"), foreign);
    for (const char* name : {"short.grv", "foreign.grv"}) {
        os::FileSystem fs;
        TpsEngine engine(fs);
        TpsFile* file = nullptr;
        EXPECT_EQ(engine.open(dir.file(name), kReadWriteDenyWrite, file).errorCode(), kErrorInvalidDataFile);
        // A refused open must leave no entry behind, or a later open of the same path would find a
        // file that never loaded.
        EXPECT_EQ(engine.find(dir.file(name)), nullptr);
    }
}

TEST(TpsOpenTest, OneFilePerPathIgnoringCase) {
    gl::testing::TempDir dir;
    os::FileSystem fs;
    TpsEngine engine(fs);
    TpsFile* a = nullptr;
    TpsFile* b = nullptr;
    ASSERT_TRUE(engine.openOrCreate(dir.file("Cat.grv"), kReadWriteDenyWrite, a).isOk());
    ASSERT_TRUE(engine.open(dir.file("CAT.GRV"), kReadWriteDenyWrite, b).isOk());
    EXPECT_EQ(a, b);
    // Both opens return the same object and each counts as a use, so each needs its own release.
    // The first release takes the count from 2 to 1 and the file stays findable; the second drops
    // it from the engine.
    EXPECT_EQ(a->useCount(), 2);
    engine.release(b);
    EXPECT_EQ(engine.find(dir.file("cat.grv")), a);
    engine.release(a);
    EXPECT_EQ(engine.find(dir.file("cat.grv")), nullptr);
}

TEST(TpsOpenTest, TwoProgramsNeverBothWriteOneCatalogue) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("held.grv");
    Opened first(path);
    ASSERT_TRUE(first.status.isOk());
    os::FileSystem fs;
    TpsEngine other(fs);  // another program: its own engine and handles
    TpsFile* file = nullptr;
    EXPECT_EQ(other.open(path, kReadWriteDenyWrite, file).errorCode(), os::kAccessDenied);
    EXPECT_EQ(other.open(path, 0x42, file).errorCode(), os::kAccessDenied);
    // A reader that denies nothing may share the file with the writer, so the refusals above
    // concern the requested access and not the path being in use.
    ASSERT_TRUE(other.open(path, kReadDenyNone, file).isOk());
    other.release(file);
}

TEST(TpsOpenTest, MissingFileIsError2) {
    gl::testing::TempDir dir;
    os::FileSystem fs;
    TpsEngine engine(fs);
    TpsFile* file = nullptr;
    EXPECT_EQ(engine.open(dir.file("none.grv"), kReadWriteDenyWrite, file).errorCode(), os::kFileNotFound);
}

TEST(TpsNumberTest, CounterIsBigEndianAndStopsBefore0xFE) {
    gl::testing::TempDir dir;
    Opened o(dir.file("n.grv"));
    std::uint32_t n = 0;
    ASSERT_TRUE(o.file->issueNumber(n).isOk());
    EXPECT_EQ(n, 1u);
    ASSERT_TRUE(o.file->issueNumber(n).isOk());
    EXPECT_EQ(n, 2u);
    ASSERT_TRUE(o.file->commit().isOk());
    // Read while the file is still open, so the counter must have reached the file through the
    // commit and not through the close.
    const Bytes raw = fileBytes(dir.file("n.grv"));
    EXPECT_EQ(Bytes(raw.begin() + 0x14, raw.begin() + 0x18), (Bytes{0, 0, 0, 2}));

    // Starts two steps from the limit. The stored FD FF FF FE gives FD FF FF FF once; the next
    // step would carry into FE 00 00 00, so it is refused and the stored bytes stay as they were,
    // which keeps later calls failing too.
    TpsFileHeader h;
    h.lastNumber = {0xFD, 0xFF, 0xFF, 0xFE};
    ASSERT_TRUE(h.issueNumber(n).isOk());
    EXPECT_EQ(n, 0xFDFFFFFFu);
    EXPECT_EQ(h.issueNumber(n).internalStatus(), kStatusNumbersExhausted);
    EXPECT_EQ(h.lastNumber, (std::array<std::uint8_t, 4>{0xFD, 0xFF, 0xFF, 0xFF}));
}

TEST(TpsFileTest, FirstCommitLaysOutHeaderAndFirstLeaf) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("new.grv");
    {
        Opened o(path);
        ASSERT_TRUE(o.file->insert(makeRecord("k", 3)).isOk());
        // No commit comes before this call: truncateToEnd must itself write the pending insert,
        // then leave the file ending where the page area ends.
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        std::uint32_t end = 0;
        ASSERT_TRUE(o.file->endOfPageArea(end).isOk());
        TpsFileHeader h;
        ASSERT_TRUE(o.file->header(h).isOk());
        // Region bounds count units of 256 bytes from offset 512, after the header. Region 1 holds
        // units 0 to 1, so the page area ends at 1 * 256 + 512 = 768, the file size checked below.
        EXPECT_EQ(end, h.regionEnd[1] * 256 + 512);
        EXPECT_EQ(h.regionStart[1], 0u);
        EXPECT_EQ(h.regionEnd[1], 1u);
        EXPECT_EQ(h.root, 0);
        // Equal bounds mean an empty log: no page is still waiting there to be copied to its home
        // offset.
        EXPECT_EQ(h.logStart, h.logEnd);
        expectSound(*o.file);
    }
    const Bytes raw = fileBytes(path);
    ASSERT_EQ(raw.size(), 768u);
    EXPECT_EQ(Bytes(raw.begin() + 0x0E, raw.begin() + 0x12), bytesOf("tOpS"));
    EXPECT_EQ(getU32(raw, 512), 512u);  // home offset of page 0
    EXPECT_EQ(Bytes(raw.begin() + 525, raw.begin() + 530), (Bytes{0xC0, 0, 0, 0, 0}));
    // The single leaf does not fill its 256-byte unit, so the rest up to byte 768 is padding.
    EXPECT_EQ(raw.back(), kPagePadding);
}

TEST(TpsFileTest, WritesOnAReadOnlyFileAreRefused) {
    gl::testing::TempDir dir;
    {
        Opened o(dir.file("r.grv"));
        ASSERT_TRUE(o.file->insert(makeRecord("a", 1)).isOk());
        ASSERT_TRUE(o.file->commit().isOk());
    }
    Opened o(dir.file("r.grv"), kReadDenyNone);
    std::uint32_t n = 0;
    bool erased = false;
    // Each kind of change is refused at the call itself, not at a later commit, and lookups go on
    // working afterwards.
    EXPECT_EQ(o.file->insert(makeRecord("b", 1)).errorCode(), kErrorAccessDenied);
    EXPECT_EQ(o.file->erase(bytesOf("a"), erased).errorCode(), kErrorAccessDenied);
    EXPECT_EQ(o.file->issueNumber(n).errorCode(), kErrorAccessDenied);
    std::optional<TpsRecord> r;
    ASSERT_TRUE(o.file->findExact(bytesOf("a"), r).isOk());
    EXPECT_TRUE(r);
}

TEST(TpsFileTest, RollbackReturnsToTheLastCommit) {
    gl::testing::TempDir dir;
    Opened o(dir.file("rb.grv"));
    ASSERT_TRUE(o.file->insert(makeRecord("keep", 10)).isOk());
    ASSERT_TRUE(o.file->commit().isOk());
    ASSERT_TRUE(o.file->insert(makeRecord("drop", 10)).isOk());
    bool erased = false;
    // Erasing a committed record in the same transaction makes rollback prove both directions: the
    // new record must go and the erased one must come back.
    ASSERT_TRUE(o.file->erase(bytesOf("keep"), erased).isOk());
    EXPECT_TRUE(erased);
    EXPECT_TRUE(o.file->hasUncommittedChanges());
    o.file->rollback();
    EXPECT_FALSE(o.file->hasUncommittedChanges());
    const auto records = allRecords(*o.file);
    // allRecords also returns one record that the test did not insert, ahead of the others, so the
    // kept record is at index 1.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], makeRecord("keep", 10));
}

TEST(TpsFileTest, RecordsLongerThanTheLimitAreStatus824) {
    gl::testing::TempDir dir;
    Opened o(dir.file("long.grv"));
    // The insert itself reports the length, so no commit is needed to discover it.
    EXPECT_EQ(o.file->insert(makeRecord("k", kMaxRecordLength)).internalStatus(), kStatusRecordTooLong);
}

TEST(TpsFileTest, CacheStaysBoundedOverALargeFile) {
    gl::testing::TempDir dir;
    Opened o(dir.file("big.grv"));
    for (int i = 0; i < 3000; ++i) {
        // Adding 100000 keeps every number at six digits, so key order equals insertion order.
        ASSERT_TRUE(o.file->insert(makeRecord("rec" + std::to_string(100000 + i), 900, 'a' + i % 26)).isOk());
        if (i % 100 == 99) {
            ASSERT_TRUE(o.file->commit().isOk());
        }
    }
    ASSERT_TRUE(o.file->commit().isOk());
    std::optional<TpsRecord> r;
    for (int i = 0; i < 3000; i += 7) {
        ASSERT_TRUE(o.file->findExact(bytesOf("rec" + std::to_string(100000 + i)), r).isOk());
        ASSERT_TRUE(r);
        // Lookups spread over the whole file load page after page; without eviction the clean
        // pages would pass the branch and leaf budgets together. Nothing is dirty after the
        // commit, and reading must not change that.
        EXPECT_LE(o.file->cleanPageBytes(), kSmallCache.branchBytes + kSmallCache.leafBytes);
        EXPECT_EQ(o.file->dirtyPageCount(), 0u);
    }
    expectSound(*o.file);
}

// A transaction that changes most leaves of a file (as the purge at open
// does) holds the leaves it is done with as their images: its memory stays
// near the budget instead of growing with every leaf it changed, the
// records read back the same before the commit, and the committed file is
// byte for byte the one written with every dirty page decoded.
TEST(TpsFileTest, ABigTransactionHoldsTheLeavesItIsDoneWithAsImages) {
    gl::testing::TempDir dir;
    TpsCacheBudget decodedAlways = kSmallCache;
    // No amount of dirty records reaches this limit, so every changed leaf stays decoded; this run
    // is the reference for both memory and file bytes.
    decodedAlways.dirtyRecordBytes = SIZE_MAX;
    TpsCacheBudget releasing = kSmallCache;
    releasing.dirtyRecordBytes = 32 * 1024;
    struct Run {
        Bytes file;
        std::size_t peakDirtyBytes = 0;
    };
    const auto run = [&](const std::string& name, TpsCacheBudget budget) {
        Run result;
        Model model;
        Opened o(dir.file(name), kReadWriteDenyWrite, nullptr, budget);
        for (int i = 0; i < 4000; ++i) {
            // 7919 and 4000 share no factor, so i * 7919 % 4000 takes each value from 0 to 3999
            // once, in scattered order: 0, 3919, 3838 and so on. Inserts therefore land all over
            // the tree, with no key repeated.
            const TpsRecord r = makeRecord("rec" + std::to_string(100000 + i * 7919 % 4000), 300, 'a' + i % 26);
            EXPECT_TRUE(o.file->insert(r).isOk());
            model[Bytes(r.key().begin(), r.key().end())] = r;
            if (i % 200 == 199) {
                EXPECT_TRUE(o.file->commit().isOk());
            }
        }
        EXPECT_TRUE(o.file->commit().isOk());
        // Everything from here to the commit after the loop is one transaction. Erasing every
        // third key touches leaves across the whole file, which is what makes the dirty pages pile
        // up.
        for (int i = 0; i < 4000; i += 3) {
            const Bytes key = bytesOf("rec" + std::to_string(100000 + i));
            bool erased = false;
            EXPECT_TRUE(o.file->erase(key, erased).isOk());
            EXPECT_TRUE(erased);
            model.erase(key);
            if (i % 300 == 0) {
                // The new key is the erased one plus an x, so it sorts into the same place and
                // some leaves gain a record as well as losing others.
                const TpsRecord r = makeRecord("rec" + std::to_string(100000 + i) + "x", 40, 'z');
                EXPECT_TRUE(o.file->insert(r).isOk());
                model[Bytes(r.key().begin(), r.key().end())] = r;
            }
            // Sampled after every step, because releasing leaves can lower the figure again before
            // the loop ends.
            result.peakDirtyBytes = std::max(result.peakDirtyBytes, o.file->dirtyPageBytes());
        }
        // Compared before the commit as well as after it: the first pass has to read changed
        // leaves back from their held images, the second reads the committed state.
        EXPECT_EQ(allRecords(*o.file), modelRecords(model));
        expectSound(*o.file);
        EXPECT_TRUE(o.file->commit().isOk());
        EXPECT_EQ(allRecords(*o.file), modelRecords(model));
        expectSound(*o.file);
        result.file = fileBytes(dir.file(name));
        return result;
    };
    const Run decoded = run("decoded.grv", decodedAlways);
    const Run released = run("released.grv", releasing);
    // Shows that the workload really is large when nothing is released; without this, the bound on
    // the other run could hold merely because little had changed.
    EXPECT_GT(decoded.peakDirtyBytes, 1'000'000u);
    EXPECT_LT(released.peakDirtyBytes, 400'000u);
    EXPECT_TRUE(decoded.file == released.file);
}

// A region table that places a region where no file offset of the format
// reaches (page offsets and log bounds are 32-bit) is damage: a commit that
// would place a page there fails with 1781 and writes nothing. The first case
// made a commit write at a negative offset (a reference past 2^31), which
// came back from the system as error 45.
TEST(TpsFileTest, RegionsBeyondTheAddressableOffsetsAreDamageAndNothingIsWritten) {
    struct Case {
        const char* what;
        int region;
        std::uint32_t start, end;
    };
    // Offsets are unit * 256 + 512. Unit 0x01000002 lies at 2^32 + 1024, past 32 bits. An end of
    // 0x0100003B gives 2^32 + 0x3D00, which cut to 32 bits would look like a harmless 0x3D00, so
    // the check must not rely on wrapped arithmetic.
    const Case cases[] = {
        {"empty region past 2^31 units", 2, 0x80000002u, 0x80000002u},
        {"empty region past 4 GiB", 2, 0x01000002u, 0x01000002u},
        {"page area end wrapping 32 bits", 59, 0x01000000u, 0x0100003Bu},
        {"region ending before it starts", 2, 0x10u, 0x08u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gl::testing::TempDir dir;
        const std::string path = dir.file("far.grv");
        {
            Opened o(path);
            ASSERT_TRUE(o.file->insert(makeRecord("k", 3)).isOk());
            ASSERT_TRUE(o.file->truncateToEnd().isOk());
        }
        Bytes damaged = fileBytes(path);
        // The header keeps region starts from 0x20 and region ends from 0x110, four bytes per
        // region.
        putU32(damaged, 0x20 + 4 * c.region, c.start);
        putU32(damaged, 0x110 + 4 * c.region, c.end);
        // Regions above the damaged one become empty at its higher bound, so the table does not
        // step back after it. For the last case that bound is the start, 0x10, since the end is
        // lower.
        for (int k = c.region + 1; k <= kMaxClass; ++k) {
            putU32(damaged, 0x20 + 4 * k, std::max(c.start, c.end));
            putU32(damaged, 0x110 + 4 * k, std::max(c.start, c.end));
        }
        writeFileBytes(path, damaged);
        {
            Opened o(path);
            // Opening accepts the damaged table; the error is due only when a commit has to place
            // a page by it.
            ASSERT_TRUE(o.status.isOk());
            // Grows the root leaf into a page of two units.
            ASSERT_TRUE(o.file->insert(makeRecord("big", 400)).isOk());
            const TpsStatus s = o.file->commit();
            EXPECT_EQ(s.errorCode(), kErrorFileSystem);
            EXPECT_EQ(s.internalStatus(), kStatusAllocatorOverreach);
        }
        // The whole file is compared, so even a log page or header written before the refusal
        // would show.
        EXPECT_EQ(fileBytes(path), damaged);
    }
}

}  // namespace
}  // namespace gl::tps

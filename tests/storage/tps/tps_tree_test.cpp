#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/os/fault_plan.h"
#include "tests/storage/tps/tps_test_support.h"
#include "tests/support/temp_dir.h"

namespace gl::tps {
namespace {

using namespace gl::tps::testing;

std::uint64_t pageCount(TpsFile& file) {
    TpsFileHeader h;
    EXPECT_TRUE(file.header(h).isOk());
    std::uint64_t n = 0;
    for (int k = 1; k <= kMaxClass; ++k) n += h.pagesIn(k);
    return n;
}

std::string key2(int i) { return std::string(1, static_cast<char>('a' + i / 26)) + static_cast<char>('a' + i % 26); }

// Fills one leaf with the empty record and records of the given data sizes
// (keys of 2 bytes), commits, and returns the number of pages.
std::uint64_t pagesAfterFilling(const std::string& path, const std::vector<std::size_t>& lengths) {
    Opened o(path);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_TRUE(o.file->insert(makeRecord(key2(static_cast<int>(i)), lengths[i] - 2)).isOk());
    }
    EXPECT_TRUE(o.file->commit().isOk());
    expectSound(*o.file);
    return pageCount(*o.file);
}

TEST(TpsSplitTest, ThresholdsDecideSplits) {
    gl::testing::TempDir dir;
    // 21 records (empty one included), estimate 13 + 5 + 19 * 204 + 203 = 4097.
    std::vector<std::size_t> over(19, 199);
    over.push_back(198);
    EXPECT_EQ(pagesAfterFilling(dir.file("a.grv"), over), 3u);
    // Estimate 4096 with 21 records stays in one page.
    over.back() = 197;
    EXPECT_EQ(pagesAfterFilling(dir.file("b.grv"), over), 1u);
    // 20 records with an estimate of 15000 stay in one page.
    std::vector<std::size_t> heavy(18, 784);
    heavy.push_back(775);
    EXPECT_EQ(pagesAfterFilling(dir.file("c.grv"), heavy), 1u);
    // Any estimate above 15094 splits: 13 + 5 + 15081 = 15099.
    EXPECT_EQ(pagesAfterFilling(dir.file("d.grv"), {15076}), 3u);
}

TEST(TpsSplitTest, ALoneRecordThatStillOverflowsIsStatus1364) {
    gl::testing::TempDir dir;
    Opened o(dir.file("s.grv"));
    // After the split the record is alone with estimate 13 + 15082 = 15095.
    EXPECT_EQ(o.file->insert(makeRecord("k", 15076)).internalStatus(), kStatusCannotSplit);
}

TEST(TpsSearchTest, PrefixSearchesFindFirstAndLastWithThePrefix) {
    gl::testing::TempDir dir;
    Opened o(dir.file("p.grv"));
    for (const char* k : {"a1", "a2", "b1", "b2", "b3", "c1"}) ASSERT_TRUE(o.file->insert(makeRecord(k, 4)).isOk());
    std::optional<TpsRecord> r;
    ASSERT_TRUE(o.file->findNext(bytesOf("b"), r).isOk());
    EXPECT_EQ(r->key()[1], '1');
    ASSERT_TRUE(o.file->findPrevious(bytesOf("c"), r).isOk());
    EXPECT_EQ(Bytes(r->key().begin(), r->key().end()), bytesOf("b3"));
    ASSERT_TRUE(o.file->findNext(bytesOf("c1"), r).isOk());
    EXPECT_FALSE(r);
    ASSERT_TRUE(o.file->findPrevious(bytesOf("a1"), r).isOk());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 0u);  // the empty record
    ASSERT_TRUE(o.file->findExact(bytesOf("b"), r).isOk());
    EXPECT_FALSE(r);
}

TEST(TpsSearchTest, BelowEveryKeyEndsAtTheEmptyRecordOnEveryLevel) {
    gl::testing::TempDir dir;
    Opened o(dir.file("deep.grv"));
    for (int i = 0; i < 4000; ++i) ASSERT_TRUE(o.file->insert(makeRecord("m" + std::to_string(10000 + i), 60)).isOk());
    ASSERT_TRUE(o.file->commit().isOk());
    ASSERT_GT(pageCount(*o.file), 30u);
    std::optional<TpsRecord> r;
    ASSERT_TRUE(o.file->findPrevious(bytesOf("a"), r).isOk());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 0u);
    ASSERT_TRUE(o.file->findNext(bytesOf("a"), r).isOk());
    EXPECT_EQ(*r, makeRecord("m10000", 60));
    ASSERT_TRUE(o.file->findExact(bytesOf("a"), r).isOk());
    EXPECT_FALSE(r);
}

// A search for the following record starts in the leaf the one before ended
// in: walks forward, jumps back and past that leaf's end, and changes and
// rollbacks between two searches all must give what the model has.
TEST(TpsSearchTest, FollowingRecordsAgreeWithAModelAcrossWalksJumpsAndChanges) {
    gl::testing::TempDir dir;
    Opened o(dir.file("next.grv"));
    Model model;
    for (int i = 0; i < 3000; ++i) {
        const TpsRecord rec = makeRecord("k" + std::to_string(10000 + 2 * i), 40 + i % 50);
        ASSERT_TRUE(o.file->insert(rec).isOk());
        model[Bytes(rec.key().begin(), rec.key().end())] = rec;
    }
    ASSERT_TRUE(o.file->commit().isOk());
    const auto expectNext = [&](const Bytes& key) {
        std::optional<TpsRecord> next;
        ASSERT_TRUE(o.file->findNext(key, next).isOk());
        const auto it = model.upper_bound(key);
        ASSERT_EQ(next.has_value(), it != model.end()) << std::string(key.begin(), key.end());
        if (next) {
            EXPECT_EQ(*next, it->second) << std::string(key.begin(), key.end());
        }
    };

    // The whole walk, each search from the record the last one found.
    Bytes at = bytesOf("k");
    std::size_t walked = 0;
    for (std::optional<TpsRecord> next; o.file->findNext(at, next).isOk() && next; ++walked) {
        EXPECT_EQ(*next, model.upper_bound(at)->second);
        at.assign(next->key().begin(), next->key().end());
    }
    EXPECT_EQ(walked, model.size());

    // Jumps: between records, on them, before and after everything.
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        const int n = 9990 + static_cast<int>(rng() % 6020);
        expectNext(bytesOf("k" + std::to_string(n)));
        expectNext(bytesOf("k" + std::to_string(n) + "5"));
    }
    expectNext(bytesOf("a"));
    expectNext(bytesOf("z"));

    // A change between two searches from the same record: a record put in
    // after it, the one after it taken away, then all of it rolled back.
    const Bytes from = bytesOf("k13000");
    expectNext(from);
    const TpsRecord between = makeRecord("k130005", 30);
    ASSERT_TRUE(o.file->insert(between).isOk());
    model[bytesOf("k130005")] = between;
    expectNext(from);
    bool erased = false;
    ASSERT_TRUE(o.file->erase(bytesOf("k130005"), erased).isOk());
    ASSERT_TRUE(erased);
    model.erase(bytesOf("k130005"));
    ASSERT_TRUE(o.file->erase(bytesOf("k13002"), erased).isOk());
    ASSERT_TRUE(erased);
    const TpsRecord gone = model[bytesOf("k13002")];
    model.erase(bytesOf("k13002"));
    expectNext(from);
    o.file->rollback();
    model[bytesOf("k13002")] = gone;
    expectNext(from);
    expectSound(*o.file);
}

TEST(TpsTreeTest, RandomWorkAgreesWithAModel) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("model.grv");
    std::mt19937 rng(11);
    Model model;
    {
        Opened o(path);
        for (int step = 0; step < 6000; ++step) {
            const std::string key = "k" + std::to_string(rng() % 3000);
            if (rng() % 3 == 0) {
                bool erased = false;
                ASSERT_TRUE(o.file->erase(bytesOf(key), erased).isOk());
                EXPECT_EQ(erased, model.erase(bytesOf(key)) == 1);
            } else {
                const std::size_t size = rng() % 8 == 0 ? 2000 + rng() % 9000 : rng() % 200;
                TpsRecord rec = makeRecord(key, size, static_cast<std::uint8_t>('a' + rng() % 26));
                ASSERT_TRUE(o.file->insert(rec).isOk());
                model[bytesOf(key)] = rec;
            }
            if (step % 500 == 499) {
                ASSERT_TRUE(o.file->commit().isOk());
                expectSound(*o.file);
            }
            if (step % 97 == 0) {
                const Bytes probe = bytesOf("k" + std::to_string(rng() % 3000) + "5");
                std::optional<TpsRecord> next, prev;
                ASSERT_TRUE(o.file->findNext(probe, next).isOk());
                ASSERT_TRUE(o.file->findPrevious(probe, prev).isOk());
                auto it = model.upper_bound(probe);
                EXPECT_EQ(next.has_value(), it != model.end());
                if (next && it != model.end()) {
                    EXPECT_EQ(*next, it->second);
                }
                auto below = model.lower_bound(probe);
                if (below != model.begin()) {
                    ASSERT_TRUE(prev);
                    EXPECT_EQ(*prev, std::prev(below)->second);
                }
            }
        }
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        EXPECT_EQ(allRecords(*o.file), modelRecords(model));
    }
    Opened again(path);
    EXPECT_EQ(allRecords(*again.file), modelRecords(model));
    expectSound(*again.file);
    std::uint32_t end = 0;
    ASSERT_TRUE(again.file->endOfPageArea(end).isOk());
    EXPECT_EQ(fileBytes(path).size(), end);
}

TEST(TpsDeleteTest, EmptiedLeavesAreFreedAndSeparatorsFollowFirstKeys) {
    gl::testing::TempDir dir;
    Opened o(dir.file("del.grv"));
    // Two 7000-byte records fill a leaf, so most leaves hold one or two.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(o.file->insert(makeRecord(key2(i), 7000, 'a' + i)).isOk());
    ASSERT_TRUE(o.file->commit().isOk());
    const std::uint64_t full = pageCount(*o.file);
    ASSERT_GE(full, 7u);
    // Removing first records changes separators; removing the rest frees
    // pages. The check compares every separator with its page's first key.
    const int order[] = {4, 0, 6, 11, 5, 1, 10, 7, 2, 3, 9, 8};
    std::uint64_t last = full;
    for (int i : order) {
        bool erased = false;
        ASSERT_TRUE(o.file->erase(bytesOf(key2(i)), erased).isOk());
        ASSERT_TRUE(erased);
        ASSERT_TRUE(o.file->commit().isOk());
        expectSound(*o.file);
        const std::uint64_t now = pageCount(*o.file);
        EXPECT_LE(now, last);
        last = now;
    }
    EXPECT_LT(last, full);
    EXPECT_EQ(allRecords(*o.file).size(), 1u);
    bool erased = true;
    ASSERT_TRUE(o.file->erase({}, erased).isOk());
    EXPECT_FALSE(erased);  // the empty record stays
}

TEST(TpsAllocatorTest, ManySizeClassesStayOrderedAndArePackedAtClose) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("classes.grv");
    std::mt19937 rng(5);
    Model model;
    Opened o(path);
    for (int round = 0; round < 60; ++round) {
        for (int j = 0; j < 8; ++j) {
            const std::string key = "r" + std::to_string(rng() % 90);
            if (rng() % 4 == 0) {
                bool erased = false;
                ASSERT_TRUE(o.file->erase(bytesOf(key), erased).isOk());
                model.erase(bytesOf(key));
            } else {
                // Random bytes do not compress, so sizes map onto classes.
                Bytes b = bytesOf(key);
                const std::size_t size = 50 + rng() % 7000;
                for (std::size_t i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(rng()));
                TpsRecord rec(std::move(b), key.size());
                ASSERT_TRUE(o.file->insert(rec).isOk());
                model[bytesOf(key)] = rec;
            }
        }
        ASSERT_TRUE(o.file->commit().isOk());
        expectSound(*o.file);
    }
    // Between commits regions may leave room between them; closing packs them.
    ASSERT_TRUE(o.file->truncateToEnd().isOk());
    expectSound(*o.file);
    TpsFileHeader h;
    ASSERT_TRUE(o.file->header(h).isOk());
    int used = 0;
    for (int k = 1; k <= kMaxClass; ++k) used += h.pagesIn(k) > 0;
    EXPECT_GE(used, 8);
    // Every region starts where the one below ends, but for the few spare
    // units a closed file keeps above each region (two pages, or a 256th
    // of the region), rounded to whole pages of its own class.
    int below = 0;
    for (int k = 1; k <= kMaxClass; ++k) {
        if (h.pagesIn(k) == 0) {
            EXPECT_EQ(h.regionStart[k], h.regionEnd[k - 1]) << k;
            continue;
        }
        if (below != 0) {
            const std::uint32_t spare =
                std::max(2u, (h.regionEnd[below] - h.regionStart[below]) / 256 / below + 1) * below;
            EXPECT_LT(h.regionStart[k] - h.regionEnd[below], spare + static_cast<std::uint32_t>(k)) << k;
        }
        below = k;
    }
    EXPECT_EQ(allRecords(*o.file), modelRecords(model));
}


// Records of `size` bytes that do not compress, so their sizes decide their
// pages' classes.
TpsRecord incompressible(const std::string& key, std::size_t size, std::mt19937& rng) {
    Bytes b = bytesOf(key);
    for (std::size_t i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(rng()));
    return TpsRecord(std::move(b), key.size());
}

// A file written by an engine that kept the regions packed at every commit
// (tests/data/tps_old_placement.tps: nine populated regions, empty ones at
// the end of the region below): it takes inserts of new classes, growth,
// replacements and deletes, passes the check after every commit, and is
// packed again when closed.
TEST(TpsAllocatorTest, FileLaidOutByThePackingPolicyIsChangedAndStaysSound) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("old.tps");
    const char* data = std::getenv("GL_TEST_DATA");
    ASSERT_NE(data, nullptr);
    writeFileBytes(path, fileBytes(std::string(data) + "/tps_old_placement.tps"));
    Model model;
    std::mt19937 rng(23);
    {
        Opened o(path);
        ASSERT_TRUE(o.status.isOk());
        expectSound(*o.file);
        const auto records = allRecords(*o.file);
        ASSERT_GT(records.size(), 20u);
        for (std::size_t i = 1; i < records.size(); ++i) {
            model[Bytes(records[i].key().begin(), records[i].key().end())] = records[i];
        }
        for (int round = 0; round < 12; ++round) {
            for (int j = 0; j < 5; ++j) {
                const std::string key = "r" + std::to_string(rng() % 70);
                if (rng() % 4 == 0) {
                    bool erased = false;
                    ASSERT_TRUE(o.file->erase(bytesOf(key), erased).isOk());
                    model.erase(bytesOf(key));
                    continue;
                }
                const TpsRecord r = rng() % 2 ? incompressible(key, 20 + rng() % 9000, rng)
                                              : makeRecord(key, 20 + rng() % 9000, static_cast<std::uint8_t>('a' + j));
                ASSERT_TRUE(o.file->insert(r).isOk());
                model[bytesOf(key)] = r;
            }
            ASSERT_TRUE(o.file->commit().isOk());
            expectSound(*o.file);
        }
        EXPECT_EQ(allRecords(*o.file), modelRecords(model));
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
    }
    Opened again(path);
    EXPECT_EQ(allRecords(*again.file), modelRecords(model));
    expectSound(*again.file);
    std::uint32_t end = 0;
    ASSERT_TRUE(again.file->endOfPageArea(end).isOk());
    EXPECT_EQ(fileBytes(path).size(), end);
}

// Loading pages of many classes in random order writes each page about
// once: a region that runs out of room moves with room to spare, moved
// pages go into units no committed page uses, so neither is written twice
// through the log. (Packing the regions at every commit wrote this load 29
// times over; this policy writes it about 7 times, the close included, most
// of it the growing last leaf written again at every commit.)
TEST(TpsAllocatorTest, ALoadOfManyClassesWritesLittleMoreThanItKeeps) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("load.tps");
    std::mt19937 rng(31);
    os::FaultPlan plan;
    {
        Opened o(path, kReadWriteDenyWrite, &plan);
        ASSERT_TRUE(o.file->deferFlushes(true).isOk());  // a file being built
        for (int i = 0; i < 1500; ++i) {
            char key[8];
            std::snprintf(key, sizeof key, "k%05d", i);
            ASSERT_TRUE(o.file->insert(incompressible(key, 200 + rng() % 8000, rng)).isOk());
            if (i % 20 == 19) {
                ASSERT_TRUE(o.file->commit().isOk());
            }
        }
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        expectSound(*o.file);
    }
    const double kept = static_cast<double>(fileBytes(path).size());
    EXPECT_LT(static_cast<double>(plan.bytesWritten()) / kept, 8.0)
        << plan.bytesWritten() << " written, " << kept << " kept";
}

// A build whose pages fill many classes at once (records in key order of
// 200 to 8,200 incompressible bytes, some thirty classes) spreads its
// regions out over the address space once it holds 4 MiB, and then hardly
// moves them again before the close packs them: it writes little more than
// two and a half times what it keeps. (Regions that each kept three times
// their size as room when they moved wrote this build 4.1 times over, most
// of it moving the regions above whichever small region ran out of room.)
TEST(TpsAllocatorTest, ABuildOfManyClassesSpreadsItsRegionsAndWritesLittleMoreThanTwiceWhatItKeeps) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("build.tps");
    std::mt19937 rng(37);
    os::FaultPlan plan;
    plan.keepEvents(false);
    std::uint32_t spreadEnd = 0;
    {
        Opened o(path, kReadWriteDenyWrite, &plan);
        ASSERT_TRUE(o.file->deferFlushes(true).isOk());
        for (int i = 0; i < 12000; ++i) {
            char key[8];
            std::snprintf(key, sizeof key, "k%05d", i);
            ASSERT_TRUE(o.file->insert(incompressible(key, 200 + rng() % 8000, rng)).isOk());
            if (i % 40 == 39) {
                ASSERT_TRUE(o.file->commit().isOk());
                std::uint32_t end = 0;
                ASSERT_TRUE(o.file->endOfPageArea(end).isOk());
                spreadEnd = std::max(spreadEnd, end);
            }
        }
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        expectSound(*o.file);
    }
    EXPECT_GT(spreadEnd, 1u << 30);  // the address space the regions took
    const double kept = static_cast<double>(fileBytes(path).size());
    EXPECT_LT(static_cast<double>(plan.bytesWritten()) / kept, 3.0)
        << plan.bytesWritten() << " written, " << kept << " kept";
    Opened again(path);
    EXPECT_EQ(allRecords(*again.file).size(), 12001u);
}

// A closed file keeps a few spare units above each region, so the first
// edits after opening it put their new pages there, written once in place,
// instead of moving a page of every region above aside (each such page and
// its parent written twice, through the log). Records of many classes, the
// small ones in the lowest regions, are closed; then small records join the
// small ones, one commit each, and each commit writes little more than the
// pages it changed.
TEST(TpsAllocatorTest, EditsAfterCloseLeaveTheRegionsAboveInPlace) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("edits.tps");
    std::mt19937 rng(41);
    {
        Opened o(path);
        for (int i = 0; i < 400; ++i) {
            char key[8];
            std::snprintf(key, sizeof key, "k%04d", i);
            // Small records share leaves of low classes; big ones sit alone
            // in leaves of many higher classes.
            const std::size_t size = i % 2 ? 20 + rng() % 200 : 2000 + rng() % 9000;
            ASSERT_TRUE(o.file->insert(incompressible(key, size, rng)).isOk());
        }
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        TpsFileHeader h;
        ASSERT_TRUE(o.file->header(h).isOk());
        int populated = 0;
        for (int k = 1; k <= kMaxClass; ++k) populated += h.pagesIn(k) > 0;
        ASSERT_GE(populated, 20);
    }
    os::FaultPlan plan;
    Opened o(path, kReadWriteDenyWrite, &plan);
    std::uint64_t worst = 0;
    for (int i = 0; i < 12; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "k%04dx", 1 + 32 * i);
        const std::uint64_t before = plan.writes();
        ASSERT_TRUE(o.file->insert(incompressible(key, 150, rng)).isOk());
        ASSERT_TRUE(o.file->commit().isOk());
        worst = std::max(worst, plan.writes() - before);
        expectSound(*o.file);
    }
    // A leaf, its parent and the root, each through the log, and the
    // commit's own writes; pushing the regions above aside took dozens.
    EXPECT_LE(worst, 14u);
}

// A file whose regions lie tight against each other (the packing policy's
// tps_old_placement.tps, nine regions of one page each) keeps them so at a
// close after only reading: that close writes nothing. A close after a
// change gives every region but the highest its spare units, and from then
// on pages that change class go into them, written once in place; before,
// each such page pushed one page of every region above aside, through the
// log.
TEST(TpsAllocatorTest, ATightlyPackedFileGetsSpareUnitsAtItsFirstChangedClose) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("tight.tps");
    const char* data = std::getenv("GL_TEST_DATA");
    ASSERT_NE(data, nullptr);
    writeFileBytes(path, fileBytes(std::string(data) + "/tps_old_placement.tps"));
    auto gapsAbove = [](const TpsFileHeader& h) {
        struct Gap {
            int below, above;
            std::uint32_t units;
        };
        std::vector<Gap> gaps;
        int below = 0;
        for (int k = 1; k <= kMaxClass; ++k) {
            if (h.pagesIn(k) == 0) continue;
            if (below != 0) gaps.push_back({below, k, h.regionStart[k] - h.regionEnd[below]});
            below = k;
        }
        return gaps;
    };
    {
        os::FaultPlan plan;
        Opened o(path, kReadWriteDenyWrite, &plan);
        ASSERT_TRUE(o.status.isOk());
        ASSERT_EQ(allRecords(*o.file).size() > 20, true);
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        TpsFileHeader h;
        ASSERT_TRUE(o.file->header(h).isOk());
        for (const auto& gap : gapsAbove(h)) EXPECT_EQ(gap.units, 0u) << gap.below;
        EXPECT_EQ(plan.bytesWritten(), 0u);
    }
    Model model;
    std::vector<Bytes> keys;
    std::mt19937 rng(53);
    {
        Opened o(path);
        for (const TpsRecord& r : allRecords(*o.file)) {
            if (r.key().empty()) continue;
            keys.emplace_back(r.key().begin(), r.key().end());
            model[keys.back()] = r;
        }
        const TpsRecord added = incompressible("a", 40, rng);
        ASSERT_TRUE(o.file->insert(added).isOk());
        model[bytesOf("a")] = added;
        ASSERT_TRUE(o.file->commit().isOk());
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        expectSound(*o.file);
        TpsFileHeader h;
        ASSERT_TRUE(o.file->header(h).isOk());
        // Two pages of its class above each region (a 256th of these
        // one-page regions is less); the region above rises by whole pages
        // of its own class, so by less than one of them more.
        const auto gaps = gapsAbove(h);
        ASSERT_GE(gaps.size(), 8u);
        for (const auto& gap : gaps) {
            const auto spare = 2u * static_cast<std::uint32_t>(gap.below);
            EXPECT_GE(gap.units, spare) << gap.below;
            EXPECT_LT(gap.units, spare + static_cast<std::uint32_t>(gap.above)) << gap.below;
        }
        EXPECT_EQ(allRecords(*o.file), modelRecords(model));
    }
    {
        // A session that took none of the spare units: its close moves no
        // region.
        Opened o(path);
        TpsFileHeader spread;
        ASSERT_TRUE(o.file->header(spread).isOk());
        const TpsRecord small = incompressible("b", 8, rng);
        ASSERT_TRUE(o.file->insert(small).isOk());
        model[bytesOf("b")] = small;
        ASSERT_TRUE(o.file->commit().isOk());
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        TpsFileHeader closed;
        ASSERT_TRUE(o.file->header(closed).isOk());
        for (int k = 1; k <= kMaxClass; ++k) {
            if (spread.pagesIn(k) > 0 && closed.pagesIn(k) > 0) {
                EXPECT_EQ(closed.regionStart[k], spread.regionStart[k]) << k;
            }
        }
    }
    // Records that grow their leaves by more than a unit, so every commit
    // gives a leaf a slot of another class. While the spare units last (the
    // first seven such leaves here), no region that keeps its pages moves
    // up.
    Opened o(path);
    ASSERT_GE(keys.size(), 28u);
    for (std::size_t i = 0; i < 28; i += 4) {
        Bytes key = keys[i];
        key.push_back('x');
        TpsFileHeader before;
        ASSERT_TRUE(o.file->header(before).isOk());
        const TpsRecord grown = incompressible(std::string(key.begin(), key.end()), 300, rng);
        ASSERT_TRUE(o.file->insert(grown).isOk());
        model[key] = grown;
        ASSERT_TRUE(o.file->commit().isOk());
        TpsFileHeader after;
        ASSERT_TRUE(o.file->header(after).isOk());
        for (int k = 1; k <= kMaxClass; ++k) {
            if (before.pagesIn(k) > 0 && after.pagesIn(k) > 0) {
                EXPECT_LE(after.regionStart[k], before.regionStart[k]) << k << " after " << i;
            }
        }
        expectSound(*o.file);
    }
    EXPECT_EQ(allRecords(*o.file), modelRecords(model));
}

// A damaged region table (kept by the fuzz target) under which placing a
// commit's pages never settled: every pass moved pages the pass before had
// placed, and the commit ran forever. Placement still moving pages after
// its passes is damage (1781), and the commit returns.
TEST(TpsAllocatorTest, PlacementThatNeverSettlesIsDamage) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("unsettled.tps");
    const char* data = std::getenv("GL_TEST_DATA");
    ASSERT_NE(data, nullptr);
    writeFileBytes(path, fileBytes(std::string(data) + "/tps_placement_never_settles.tps"));
    Opened o(path);
    ASSERT_TRUE(o.status.isOk());
    bool erased = false;
    ASSERT_TRUE(o.file->insert(makeRecord("xxxx", 296, 'x')).isOk());
    ASSERT_TRUE(o.file->erase(bytesOf("xxxx"), erased).isOk());
    ASSERT_TRUE(o.file->insert(TpsRecord(Bytes{0x01, 0x02, 0x03}, 2)).isOk());
    const TpsStatus s = o.file->commit();
    EXPECT_EQ(s.errorCode(), kErrorFileSystem);
    EXPECT_EQ(s.internalStatus(), kStatusAllocatorOverreach);
}

}  // namespace
}  // namespace gl::tps

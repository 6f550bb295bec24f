#include "storage/tps/tps_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

namespace gl::tps {
namespace {

// A page whose footprint is about `bytes`, mostly its image.
std::unique_ptr<TpsPage> pageAt(std::int32_t ref, std::uint8_t level = 0, std::size_t bytes = 1000) {
    auto page = std::make_unique<TpsPage>();
    page->ref = ref;
    page->level = level;
    page->image.assign(bytes, 0);
    return page;
}

std::size_t footprintOf(std::size_t bytes) { return pageAt(0, 0, bytes)->footprint(); }

TEST(TpsCacheTest, CleanLeavesStayWithinTheirBudgetDroppingTheLeastRecentlyUsed) {
    const std::size_t page = footprintOf(1000);
    TpsPageCache cache({.branchBytes = 10 * page, .leafBytes = 10 * page});
    for (int i = 0; i < 10; ++i) cache.add(pageAt(i), 1);
    EXPECT_EQ(cache.cleanCount(), 10u);
    ASSERT_NE(cache.get(0, 2), nullptr);  // page 0 is now the most recently used
    cache.add(pageAt(10), 3);
    EXPECT_EQ(cache.cleanCount(), 10u);
    EXPECT_EQ(cache.cleanBytes(), 10 * page);
    EXPECT_EQ(cache.get(1, 4), nullptr);  // the least recently used one went
    EXPECT_NE(cache.get(0, 4), nullptr);
    EXPECT_NE(cache.get(10, 4), nullptr);
}

TEST(TpsCacheTest, AWalkOverLeavesKeepsThePagesAboveThem) {
    const std::size_t page = footprintOf(1000);
    TpsPageCache cache({.branchBytes = 5 * page, .leafBytes = 5 * page});
    for (int i = 0; i < 5; ++i) cache.add(pageAt(i, 1), 1);
    for (int i = 100; i < 1000; ++i) cache.add(pageAt(i, 0), static_cast<std::uint64_t>(i));
    for (int i = 0; i < 5; ++i) EXPECT_NE(cache.get(i, 2000), nullptr) << i;
    EXPECT_EQ(cache.cleanCount(), 10u);
    EXPECT_LE(cache.cleanBytes(), 10 * page);
}

TEST(TpsCacheTest, DirtyPagesAndPagesOfTheCurrentOperationStay) {
    const std::size_t page = footprintOf(1000);
    TpsPageCache cache({.branchBytes = 4 * page, .leafBytes = 4 * page});
    for (int i = 0; i < 4; ++i) cache.add(pageAt(i), 1);
    for (int i = 0; i < 2; ++i) cache.markDirty(cache.get(i, 1), 1);
    EXPECT_EQ(cache.cleanBytes(), 2 * page);
    // One operation touches more pages than the budget holds: none of them
    // may go while it runs.
    for (int i = 10; i < 20; ++i) cache.add(pageAt(i), 7);
    EXPECT_EQ(cache.dirtyCount(), 2u);
    for (int i = 0; i < 2; ++i) EXPECT_NE(cache.get(i, 7), nullptr);
    for (int i = 10; i < 20; ++i) EXPECT_NE(cache.get(i, 7), nullptr) << i;
    // The next operation brings it back within the budget.
    cache.add(pageAt(20), 8);
    EXPECT_LE(cache.cleanBytes(), 4 * page);
    EXPECT_EQ(cache.dirtyCount(), 2u);
}

TEST(TpsCacheTest, DirtyPagesTakeTheirMemoryFromTheCleanLeaves) {
    const std::size_t page = footprintOf(1000);
    TpsPageCache cache({.branchBytes = 4 * page, .leafBytes = 6 * page});
    cache.add(pageAt(100, 1), 1);
    for (int i = 0; i < 6; ++i) cache.add(pageAt(i), 1);
    EXPECT_EQ(cache.cleanBytes(), 7 * page);
    // A transaction changes pages it reads: every page it dirties leaves
    // room for one clean leaf less, the oldest leaves going first; the
    // branches keep their own budget.
    for (int i = 10; i < 14; ++i)
        cache.markDirty(cache.add(pageAt(i), static_cast<std::uint64_t>(i)), static_cast<std::uint64_t>(i));
    EXPECT_EQ(cache.dirtyCount(), 4u);
    EXPECT_EQ(cache.cleanBytes(), 3 * page);
    EXPECT_NE(cache.get(100, 20), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cache.get(i, 20), nullptr) << i;
    for (int i = 4; i < 6; ++i) EXPECT_NE(cache.get(i, 20), nullptr) << i;
    // Beyond the budget no clean leaf is kept, except those the operation
    // in progress holds.
    for (int i = 20; i < 24; ++i) cache.markDirty(cache.add(pageAt(i), 30), 30);
    cache.add(pageAt(40), 30);
    EXPECT_NE(cache.get(40, 30), nullptr);
    cache.add(pageAt(41), 31);
    EXPECT_EQ(cache.get(40, 32), nullptr);
    // Once the transaction's pages are gone (its commit), leaves fill the
    // whole budget again.
    for (int i : {10, 11, 12, 13, 20, 21, 22, 23}) cache.drop(cache.get(i, 40));
    for (int i = 50; i < 56; ++i) cache.add(pageAt(i), 41);
    EXPECT_EQ(cache.cleanBytes(), 7 * page);
}

TEST(TpsCacheTest, APageThatChangesLevelWhileDirtyLeavesItsListCleanly) {
    TpsPageCache cache;
    TpsPage* root = cache.add(pageAt(3, 0), 1);
    cache.add(pageAt(4, 1), 1);
    root->level = 1;  // a root split raises the page before it is marked dirty
    cache.markDirty(root, 1);
    EXPECT_EQ(cache.cleanCount(), 1u);
    EXPECT_EQ(cache.cleanBytes(), footprintOf(1000));
    cache.drop(root);
    EXPECT_EQ(cache.get(3, 2), nullptr);
    EXPECT_EQ(cache.dirtyCount(), 0u);
}

TEST(TpsCacheTest, FindsNegativeAndRefiledReferences) {
    TpsPageCache cache;
    TpsPage* page = cache.add(pageAt(-1), 1);
    cache.refile(page, 205);
    EXPECT_EQ(cache.get(-1, 1), nullptr);
    EXPECT_EQ(cache.get(205, 1), page);
    cache.drop(page);
    EXPECT_EQ(cache.get(205, 1), nullptr);
    EXPECT_EQ(cache.cleanBytes(), 0u);
}

// Thousands of pages come and go in an order that makes references collide
// and wrap around the table: every page stays findable until it is dropped.
TEST(TpsCacheTest, PagesStayFindableThroughManyAdditionsAndRemovals) {
    TpsPageCache cache;
    std::set<std::int32_t> held;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> ref(-300, 3000);
    for (int round = 0; round < 20000; ++round) {
        const std::int32_t r = ref(random) * 5;  // references step by a size class
        if (TpsPage* page = cache.get(r, 1)) {
            if (round % 3 == 0) {
                cache.refile(page, r + 100000);
                ASSERT_EQ(cache.get(r, 1), nullptr);
                cache.drop(cache.get(r + 100000, 1));
            } else {
                cache.drop(page);
            }
            held.erase(r);
        } else {
            auto added = pageAt(r, 0, 16);
            added->dirty = true;  // outside the budget: only removals take it out
            cache.add(std::move(added), 1);
            held.insert(r);
        }
        if (round % 1000 == 0) {
            for (const std::int32_t h : held) ASSERT_NE(cache.get(h, 1), nullptr) << h;
        }
    }
    EXPECT_EQ(cache.dirtyCount(), held.size());
    for (const std::int32_t h : held) EXPECT_NE(cache.get(h, 1), nullptr) << h;
}

}  // namespace
}  // namespace gl::tps

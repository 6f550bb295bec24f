#include "storage/tps/tps_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace gl::tps {
namespace {

std::unique_ptr<TpsPage> pageAt(std::int32_t ref) {
    auto page = std::make_unique<TpsPage>();
    page->ref = ref;
    return page;
}

void load(TpsPageCache& cache, int count, std::uint64_t op) {
    for (int i = 0; i < count; ++i) cache.add(pageAt(i), op);
}

TEST(TpsCacheTest, KeepsNineteenCleanPages) {
    TpsPageCache cache;
    load(cache, 19, 1);
    cache.makeRoomForLoad(2);
    EXPECT_EQ(cache.cleanCount(), 19u);
}

TEST(TpsCacheTest, DropsUnconditionallyFromAHundred) {
    TpsPageCache cache;
    load(cache, 100, 1);
    // Every page was used again just now, so only the hard limit applies.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 100; ++i) cache.get(i, 1);
    }
    cache.makeRoomForLoad(2);
    EXPECT_EQ(cache.cleanCount(), 99u);
    EXPECT_EQ(cache.get(0, 2), nullptr);  // the least recently used one went
}

TEST(TpsCacheTest, BetweenTheLimitsAgeDecides) {
    TpsPageCache cache;
    load(cache, 20, 1);
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 20; ++i) cache.get(i, 1);
    }
    cache.makeRoomForLoad(2);
    EXPECT_EQ(cache.cleanCount(), 20u);  // all in steady use: kept
    cache.add(pageAt(20), 3);            // loaded once, never used again
    for (int i = 0; i < 40; ++i) cache.get(i % 20, 3);
    cache.makeRoomForLoad(4);
    EXPECT_EQ(cache.cleanCount(), 20u);
    EXPECT_EQ(cache.get(20, 4), nullptr);
}

TEST(TpsCacheTest, DirtyPagesAndPagesOfTheCurrentOperationStay) {
    TpsPageCache cache;
    load(cache, 120, 1);
    for (int i = 0; i < 10; ++i) cache.markDirty(cache.get(i, 1));
    for (int i = 100; i < 120; ++i) cache.get(i, 7);
    cache.makeRoomForLoad(7);
    EXPECT_EQ(cache.dirtyCount(), 10u);
    for (int i = 100; i < 120; ++i) EXPECT_NE(cache.get(i, 7), nullptr);
    EXPECT_LE(cache.cleanCount(), 99u);
}

TEST(TpsCacheTest, HashesNegativeAndRefiledReferences) {
    TpsPageCache cache;
    TpsPage* page = cache.add(pageAt(-1), 1);
    cache.refile(page, 205);
    EXPECT_EQ(cache.get(-1, 1), nullptr);
    EXPECT_EQ(cache.get(205, 1), page);
    cache.drop(page);
    EXPECT_EQ(cache.get(205, 1), nullptr);
}

}  // namespace
}  // namespace gl::tps

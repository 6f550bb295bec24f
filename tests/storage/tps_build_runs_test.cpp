// Sorted runs of key entries set aside in a temporary file and merged back:
// the merge gives every entry once in key order (equal keys by record
// number), for entries that compress well and for entries that do not; the
// file goes when the spill does; a refused write is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <tuple>

#include "platform/os/fault_plan.h"
#include "storage/tps_build_runs.h"
#include "tests/support/temp_dir.h"

namespace gl::storage {
namespace {

using Entry = std::pair<tps::Bytes, tps::RecordNumber>;

// Entries of 40 bytes: a few leading values shared by many entries, then
// blanks (compressible) or random bytes (incompressible); some keys repeat.
std::vector<Entry> makeEntries(std::size_t count, bool incompressible, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        tps::Bytes key(40, ' ');
        key[0] = static_cast<std::uint8_t>('A' + random() % 3);
        key[1] = static_cast<std::uint8_t>(random() % 256);
        for (std::size_t j = 2; j < key.size(); ++j) {
            if (incompressible) key[j] = static_cast<std::uint8_t>(random() % 256);
        }
        if (i % 10 == 9) key = entries[random() % entries.size()].first;
        entries.emplace_back(key, static_cast<tps::RecordNumber>(2 + random() % 100000));
    }
    return entries;
}

std::size_t filesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

class EntryRunsTest : public ::testing::TestWithParam<bool> {};

TEST_P(EntryRunsTest, MergeGivesEveryEntryOnceInOrderAndTheFileGoes) {
    gl::testing::TempDir dir;
    os::FileSystem fs;
    const std::vector<Entry> entries = makeEntries(5000, GetParam(), 7);
    std::vector<Entry> merged;
    {
        EntrySpill spill(fs, dir.file("catalogue.tps"));
        std::vector<EntryRun> runs;
        // Runs of 700 and a last batch of 100 kept in memory, as a build
        // sets them aside.
        EntryBatch batch(40, 700);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            batch.add(entries[i].first, entries[i].second);
            if (batch.size() == 700) {
                batch.sort();
                runs.emplace_back();
                ASSERT_TRUE(spill.write(batch, runs.back()).isOk());
                batch.clear();
            }
        }
        batch.sort();
        EXPECT_EQ(runs.size(), 7u);
        EXPECT_EQ(filesIn(dir.path()), 1u);
        if (!GetParam()) {
            EXPECT_LT(spill.bytesWritten(), 4900u * 20);
        }
        EntryMerge merge(&spill, runs, batch);
        for (;;) {
            tps::ByteView key;
            tps::RecordNumber record = 0;
            bool done = false;
            ASSERT_TRUE(merge.next(key, record, done).isOk());
            if (done) break;
            merged.emplace_back(tps::Bytes(key.begin(), key.end()), record);
        }
    }
    std::vector<Entry> expected = entries;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(merged, expected);
    EXPECT_EQ(filesIn(dir.path()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryRunsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Incompressible" : "BlankPadded"; });

TEST(EntrySpillTest, ARefusedWriteIsReported) {
    gl::testing::TempDir dir;
    os::FaultPlan plan;
    plan.failWrite(2, os::FaultPlan::Effect::Short);
    os::FileSystem fs(&plan);
    EntrySpill spill(fs, dir.file("catalogue.tps"));
    EntryBatch batch(40, 10);
    for (const Entry& entry : makeEntries(10, true, 3)) batch.add(entry.first, entry.second);
    batch.sort();
    EntryRun run;
    const tps::TpsStatus status = spill.write(batch, run);
    EXPECT_FALSE(status.isOk());
    EXPECT_EQ(status.errorCode(), 5);
}

}  // namespace
}  // namespace gl::storage

// Appends through the cursor at the last data leaf, mixed with everything
// that reshapes the tree under it: inserts elsewhere, splits, erases,
// commits and rollbacks. The file must hold exactly what a model holds.
#include <gtest/gtest.h>

#include <random>

#include "tests/storage/tps/tps_test_support.h"
#include "tests/support/temp_dir.h"

namespace gl::tps {
namespace {

using namespace gl::tps::testing;

// A data record of table `table` with number `number` (big-endian), which
// sorts between the table's key entries (0x01) and its trailing records (0xFA).
std::string tableKey(int table, std::uint8_t kind) {
    return {'t', static_cast<char>('0' + table), static_cast<char>(kind)};
}

std::string dataKeyOf(int table, std::uint32_t number) {
    std::string key = tableKey(table, 0xF3);
    for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>((number >> shift) & 0xFF));
    return key;
}

TEST(TpsAppendTest, AppendsMixedWithReshapingWorkAgreeWithAModel) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("append.grv");
    std::mt19937 rng(7);
    Model model;
    Model committed;
    std::uint32_t numbers[3] = {0, 0, 0};
    {
        Opened o(path);
        auto put = [&](const TpsRecord& rec, bool append) {
            ASSERT_TRUE((append ? o.file->append(rec) : o.file->insert(rec)).isOk());
            model[Bytes(rec.key().begin(), rec.key().end())] = rec;
        };
        for (int table = 0; table < 3; ++table) put(makeRecord(tableKey(table, 0xFA), 40), false);
        for (int step = 0; step < 8000; ++step) {
            const int table = static_cast<int>(rng() % 3);
            const unsigned action = rng() % 20;
            if (action < 12) {
                // Mostly the next number of a table, now and then one already there.
                const std::uint32_t number =
                    action == 0 && numbers[table] > 0 ? 1 + rng() % numbers[table] : ++numbers[table];
                const std::size_t size = rng() % 10 == 0 ? 3000 + rng() % 6000 : 50 + rng() % 300;
                put(makeRecord(dataKeyOf(table, number), size, static_cast<std::uint8_t>('a' + rng() % 26)), true);
            } else if (action < 16) {
                put(makeRecord(tableKey(table, 0x01) + std::to_string(rng() % 5000), rng() % 40), false);
            } else if (action < 19) {
                const std::string key = numbers[table] > 0 ? dataKeyOf(table, 1 + rng() % numbers[table]) : "none";
                bool erased = false;
                ASSERT_TRUE(o.file->erase(bytesOf(key), erased).isOk());
                EXPECT_EQ(erased, model.erase(bytesOf(key)) == 1);
            } else if (rng() % 2 == 0) {
                ASSERT_TRUE(o.file->commit().isOk());
                committed = model;
            } else {
                o.file->rollback();
                model = committed;
            }
            if (step % 1000 == 999) {
                ASSERT_EQ(stateOf(*o.file), modelRecords(model)) << "step " << step;
                expectSound(*o.file);
            }
        }
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
    }
    Opened again(path);
    EXPECT_EQ(stateOf(*again.file), modelRecords(model));
    expectSound(*again.file);
}

}  // namespace
}  // namespace gl::tps

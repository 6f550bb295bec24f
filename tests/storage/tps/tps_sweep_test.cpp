// Sweeps over a key range read the leaves in batches, straight from their
// page images; they must visit exactly what scanPrefix visits: in key order
// the same records in the same order, in file order the same records, with
// the uncommitted changes the cache holds, and a damaged page must end them
// with the status a read of that page gives, after the same visits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "storage/tps/tps_bytes.h"
#include "tests/storage/tps/tps_test_support.h"
#include "tests/support/temp_dir.h"

namespace gl::tps {
namespace {

using namespace gl::tps::testing;
using Visited = std::vector<std::pair<Bytes, Bytes>>;
using Order = TpsFile::SweepOrder;

Bytes keyFor(char table, std::uint32_t number) {
    Bytes key{static_cast<std::uint8_t>(table), 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<std::uint8_t>(number >> shift));
    return key;
}

// Small records of text (many to a leaf, sharing their first bytes) and
// large ones of random bytes (one to a leaf, in many size classes).
TpsRecord recordFor(char table, std::uint32_t number, std::mt19937& rng) {
    Bytes bytes = keyFor(table, number);
    const bool large = rng() % 4 == 0;
    const std::size_t size = large ? 1500 + rng() % 9000 : 5 + rng() % 120;
    for (std::size_t i = 0; i < size; ++i) {
        bytes.push_back(large ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>(i < 20 ? 'x' : ' '));
    }
    return TpsRecord(std::move(bytes), 6);
}

Visited scanned(TpsFile& file, ByteView prefix) {
    Visited out;
    EXPECT_TRUE(file.scanPrefix(prefix,
                                [&](const TpsRecord& r, bool&) {
                                    out.emplace_back(Bytes(r.key().begin(), r.key().end()),
                                                     Bytes(r.data().begin(), r.data().end()));
                                    return TpsStatus::success();
                                })
                    .isOk());
    return out;
}

TpsStatus swept(TpsFile& file, ByteView prefix, Order order, Visited& out, std::size_t stopAfter = SIZE_MAX) {
    out.clear();
    return file.sweepPrefix(prefix, order, [&](ByteView key, ByteView data, bool& stop) {
        out.emplace_back(Bytes(key.begin(), key.end()), Bytes(data.begin(), data.end()));
        stop = out.size() == stopAfter;
        return TpsStatus::success();
    });
}

void expectSweepsAgree(TpsFile& file) {
    for (const Bytes& prefix : {Bytes{'B'}, Bytes{'A', 'k'}, Bytes{'C'}, Bytes{}, Bytes{'B', 'x'}, Bytes{'Z'}}) {
        SCOPED_TRACE("prefix of " + std::to_string(prefix.size()) + " bytes");
        const Visited expected = scanned(file, prefix);
        Visited inKeyOrder, inFileOrder, firstOnes;
        ASSERT_TRUE(swept(file, prefix, Order::Key, inKeyOrder).isOk());
        EXPECT_EQ(inKeyOrder, expected);
        ASSERT_TRUE(swept(file, prefix, Order::File, inFileOrder).isOk());
        std::sort(inFileOrder.begin(), inFileOrder.end());
        EXPECT_EQ(inFileOrder, expected);
        if (expected.size() > 3) {
            ASSERT_TRUE(swept(file, prefix, Order::Key, firstOnes, 3).isOk());
            EXPECT_EQ(firstOnes, Visited(expected.begin(), expected.begin() + 3));
        }
    }
}

TEST(TpsSweepTest, VisitsWhatScanPrefixVisitsCommittedOrNot) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("sweep.grv");
    std::mt19937 rng(5);
    {
        Opened o(path);
        ASSERT_TRUE(o.status.isOk());
        std::vector<std::uint32_t> numbers(900);
        for (std::uint32_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
        std::shuffle(numbers.begin(), numbers.end(), rng);
        for (std::uint32_t n : numbers) {
            ASSERT_TRUE(o.file->insert(recordFor("ABC"[n % 3], n, rng)).isOk());
            if (n % 50 == 0) {
                ASSERT_TRUE(o.file->commit().isOk());
            }
        }
        for (std::uint32_t n = 0; n < 900; n += 7) {
            bool erased = false;
            ASSERT_TRUE(o.file->erase(keyFor("ABC"[n % 3], n), erased).isOk());
        }
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
    }
    Opened o(path);
    ASSERT_TRUE(o.status.isOk());
    {
        SCOPED_TRACE("as stored");
        expectSweepsAgree(*o.file);
    }
    // Changes not committed live only in the cache's pages.
    for (std::uint32_t n = 900; n < 1000; ++n) ASSERT_TRUE(o.file->insert(recordFor("ABC"[n % 3], n, rng)).isOk());
    for (std::uint32_t n = 1; n < 900; n += 11) {
        bool erased = false;
        ASSERT_TRUE(o.file->erase(keyFor("ABC"[n % 3], n), erased).isOk());
    }
    ASSERT_TRUE(o.file->insert(recordFor('B', 2, rng)).isOk());
    {
        SCOPED_TRACE("with uncommitted changes");
        expectSweepsAgree(*o.file);
    }
}

// The stored size of one large leaf is made to disagree with its slot.
TEST(TpsSweepTest, ADamagedLeafEndsTheSweepWithItsStatusAfterTheSameVisits) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("damaged.grv");
    std::mt19937 rng(9);
    std::uint64_t damagedAt = 0;
    {
        Opened o(path);
        for (std::uint32_t n = 0; n < 300; ++n) ASSERT_TRUE(o.file->insert(recordFor('B', n, rng)).isOk());
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
        TpsFileHeader h;
        ASSERT_TRUE(o.file->header(h).isOk());
        // A page of the highest region: a leaf holding one large record.
        for (int k = kMaxClass; k >= 1 && damagedAt == 0; --k) {
            if (h.pagesIn(k) > 1) damagedAt = homeOffset(static_cast<std::int32_t>(h.regionStart[k] + k));
        }
    }
    ASSERT_NE(damagedAt, 0u);
    Bytes bytes = fileBytes(path);
    putU16(bytes, static_cast<std::size_t>(damagedAt) + 4, 3);
    writeFileBytes(path, bytes);

    const Bytes prefix{'B'};
    Visited before;
    TpsStatus scanStatus;
    {
        Opened o(path);
        scanStatus = o.file->scanPrefix(prefix, [&](const TpsRecord& r, bool&) {
            before.emplace_back(Bytes(r.key().begin(), r.key().end()), Bytes(r.data().begin(), r.data().end()));
            return TpsStatus::success();
        });
    }
    ASSERT_EQ(scanStatus.internalStatus(), kStatusPageSizeMismatch);
    Opened o(path);
    Visited inKeyOrder, inFileOrder;
    EXPECT_EQ(swept(*o.file, prefix, Order::Key, inKeyOrder), scanStatus);
    EXPECT_EQ(inKeyOrder, before);
    EXPECT_EQ(swept(*o.file, prefix, Order::File, inFileOrder), scanStatus);
}

}  // namespace
}  // namespace gl::tps

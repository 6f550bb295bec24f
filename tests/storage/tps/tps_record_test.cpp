#include "storage/tps/tps_record.h"

#include <gtest/gtest.h>

#include "tests/storage/tps/tps_test_support.h"

namespace gl::tps {
namespace {

using testing::bytesOf;

Bytes encode(const std::vector<TpsRecord>& records) {
    Bytes out;
    encodeRecordArea(records, out);
    return out;
}

TEST(RecordEntryTest, EmptyRecordIsFiveBytes) { EXPECT_EQ(encode({TpsRecord()}), (Bytes{0xC0, 0, 0, 0, 0})); }

TEST(RecordEntryTest, SharesUpToSixtyThreeBytes) {
    Bytes a(100, 'k');
    Bytes b = a;
    b[99] = 'z';
    const Bytes area = encode({TpsRecord(a, 80), TpsRecord(b, 80)});
    const std::size_t first = 1 + 2 + 2 + 100;
    ASSERT_EQ(area.size(), first + 1 + 37);
    EXPECT_EQ(area[first], 0x3F);
    EXPECT_EQ(area.back(), 'z');
}

TEST(RecordEntryTest, KeyLengthOnlyWhenOnlyItChanges) {
    const Bytes area = encode({TpsRecord(bytesOf("abcd"), 2), TpsRecord(bytesOf("abxy"), 3)});
    // Second entry: flag 0x40 with 2 shared bytes, key length 3, then "xy".
    EXPECT_EQ(Bytes(area.begin() + 9, area.end()), (Bytes{0x42, 3, 0, 'x', 'y'}));
}

TEST(RecordEntryTest, LengthOnlyWhenOnlyItChanges) {
    const Bytes area = encode({TpsRecord(bytesOf("ab"), 1), TpsRecord(bytesOf("abc"), 1)});
    EXPECT_EQ(Bytes(area.begin() + 7, area.end()), (Bytes{0x82, 3, 0, 'c'}));
}

TEST(RecordEntryTest, DecodeRebuildsEveryRecord) {
    const std::vector<TpsRecord> records{TpsRecord(), TpsRecord(bytesOf("alpha-one"), 5),
                                         TpsRecord(bytesOf("alpha-two"), 5), TpsRecord(bytesOf("beta"), 4),
                                         TpsRecord(bytesOf("beta12345678"), 4)};
    std::vector<TpsRecord> back;
    ASSERT_TRUE(decodeRecordArea(encode(records), records.size(), back).isOk());
    EXPECT_EQ(back, records);
}

TEST(RecordEntryTest, MalformedAreasAreStatus1602) {
    const Bytes area = encode({TpsRecord(bytesOf("abc"), 1), TpsRecord(bytesOf("abd"), 1)});
    std::vector<TpsRecord> out;
    const struct {
        Bytes area;
        std::size_t count;
    } cases[] = {
        {area, 1},                                    // entries left over
        {area, 3},                                    // area ends early
        {Bytes(area.begin(), area.end() - 1), 2},     // last entry cut
        {Bytes{0x80, 1, 0, 'a'}, 1},                  // first entry without a key length
        {Bytes{0xC0, 1, 0, 2, 0, 'a'}, 1},            // key longer than the record
        {Bytes{0xC0, 1, 0, 0, 0, 'a', 0x05, 'b'}, 2}  // shares more than the previous record holds
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeRecordArea(c.area, c.count, out).internalStatus(), kStatusEntriesMismatch);
    }
}

// The lookup of one record walks the entries keeping only the bytes the next
// one may share; records alike in more than that, keys longer than it and
// keys that are absent all must come out as the full decode has them.
TEST(RecordEntryTest, FindingOneRecordAgreesWithTheFullDecode) {
    Bytes longKey(80, 'k');
    Bytes longNext = longKey;
    longNext[70] = 'm';
    Bytes longData = longNext;
    longData.insert(longData.end(), 120, 'd');
    Bytes longLast = longData;
    longLast[90] = 'e';
    const std::vector<TpsRecord> records{
        TpsRecord(),
        TpsRecord(bytesOf("alpha-one"), 5),
        TpsRecord(bytesOf("alpha-two"), 6),
        TpsRecord(longKey, 80),
        TpsRecord(longData, 80),  // shares 63 bytes, its key reaches past them
        TpsRecord(longLast, 81),
        TpsRecord(bytesOf("z"), 1),
    };
    const Bytes area = encode(records);
    std::vector<TpsRecord> decoded;
    ASSERT_TRUE(decodeRecordArea(area, records.size(), decoded).isOk());
    for (const TpsRecord& wanted : decoded) {
        TpsRecord out;
        bool found = false;
        ASSERT_TRUE(findInRecordArea(area, records.size(), wanted.key(), out, found).isOk());
        ASSERT_TRUE(found) << wanted.size();
        EXPECT_EQ(out, wanted);
    }
    Bytes between = longKey;
    between[70] = 'l';
    for (const Bytes& absent : {bytesOf("alph"), bytesOf("alpha-o"), between, bytesOf("zz")}) {
        TpsRecord out;
        bool found = true;
        ASSERT_TRUE(findInRecordArea(area, records.size(), absent, out, found).isOk());
        EXPECT_FALSE(found) << absent.size();
    }
    // A damaged entry after the one looked for still fails the lookup, as
    // it fails the decode.
    TpsRecord out;
    bool found = false;
    EXPECT_EQ(findInRecordArea(Bytes(area.begin(), area.end() - 1), records.size(), bytesOf("alpha"), out, found)
                  .internalStatus(),
              kStatusEntriesMismatch);
    EXPECT_EQ(findInRecordArea(area, records.size() + 1, bytesOf("alpha"), out, found).internalStatus(),
              kStatusEntriesMismatch);
}

TEST(RecordOrderTest, KeyPartsCompareUnsignedShorterFirst) {
    EXPECT_LT(compareKeys(bytesOf("ab"), bytesOf("abc")), 0);
    EXPECT_GT(compareKeys(Bytes{0xFF}, Bytes{0x01, 0x00}), 0);
    EXPECT_EQ(compareKeys(TpsRecord(bytesOf("keyA"), 3).key(), TpsRecord(bytesOf("keyB"), 3).key()), 0);
    EXPECT_LT(compareKeys({}, Bytes{0x00}), 0);
}

}  // namespace
}  // namespace gl::tps

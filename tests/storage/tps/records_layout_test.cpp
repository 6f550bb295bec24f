/*
 * Pins the exact bytes of record keys and counts data. Keys compare as plain byte strings, so the
 * layout decides the order: a big-endian table number groups the records of one table, and the
 * byte after it ranks the kinds within that table. Entries and counts are also read back from the
 * bytes just built.
 */
#include "storage/tps/records_layout.h"

#include <gtest/gtest.h>

namespace gl::tps {
namespace {

TEST(RecordsLayout, KeyPartsOfEveryKind) {
    EXPECT_EQ(nameKey("UNNAMED"), (Bytes{0xFE, 'U', 'N', 'N', 'A', 'M', 'E', 'D'}));
    EXPECT_EQ(dataKey(1, 2), (Bytes{0, 0, 0, 1, 0xF3, 0, 0, 0, 2}));
    EXPECT_EQ(countsKey(1, kTableCounts), (Bytes{0, 0, 0, 1, 0xF6, 0xF3}));
    EXPECT_EQ(countsKey(1, 21), (Bytes{0, 0, 0, 1, 0xF6, 21}));
    // The number after 0xFA goes low byte first, unlike the big-endian numbers in the other keys,
    // so 0x0102 ends in 02 01.
    EXPECT_EQ(definitionKey(1, 0x0102), (Bytes{0, 0, 0, 1, 0xFA, 0x02, 0x01}));
    EXPECT_EQ(collationKey(1), (Bytes{0, 0, 0, 1, 0xFB, 0x01}));
    EXPECT_EQ(memoKey(1, 0x0A0B0C0D, 3, 0x0102), (Bytes{0, 0, 0, 1, 0xFC, 0x0A, 0x0B, 0x0C, 0x0D, 3, 0x01, 0x02}));
}

TEST(RecordsLayout, RecordKindsSortInTheirDocumentedOrder) {
    // 239 is 0xEF, so even an entry whose remaining bytes are nearly all 0xFF stays below the 0xF3
    // of data keys.
    const Bytes lastKeyEntry = keyEntry(1, 239, Bytes(4, 0xFF), true, 0xFDFFFFFF).key;
    EXPECT_LT(lastKeyEntry, dataKey(1, 2));
    EXPECT_LT(dataKey(1, 0xFDFFFFFF), countsKey(1, 0));
    EXPECT_LT(countsKey(1, kTableCounts), definitionKey(1, 0xFFFF));
    EXPECT_LT(definitionKey(1, 0xFFFF), collationKey(1));
    EXPECT_LT(collationKey(1), memoKey(1, 0, 0, 0));
    EXPECT_LT(memoKey(1, 0xFFFFFFFF, 0xFF, 0xFFFF), dataKey(2, 0));
    // A table number with top byte 0xFD still sorts below the 0xFE that starts a name key.
    EXPECT_LT(dataKey(0xFDFFFFFF, 0), nameKey("A"));
}

TEST(RecordsLayout, KeyEntriesCarryTheRecordNumber) {
    const Bytes value{'a', 'b'};
    const KeyEntry dup = keyEntry(1, 7, value, true, 0x11223344);
    EXPECT_EQ(dup.key, (Bytes{0, 0, 0, 1, 7, 'a', 'b', 0x11, 0x22, 0x33, 0x44}));
    EXPECT_TRUE(dup.data.empty());
    EXPECT_EQ(keyEntryRecord(dup.key, dup.data, true), 0x11223344u);
    const KeyEntry unique = keyEntry(1, 7, value, false, 5);
    EXPECT_EQ(unique.key, (Bytes{0, 0, 0, 1, 7, 'a', 'b'}));
    EXPECT_EQ(unique.data, (Bytes{0, 0, 0, 5}));
    EXPECT_EQ(keyEntryRecord(unique.key, unique.data, false), 5u);
    // Duplicates order by record number.
    EXPECT_LT(keyEntry(1, 7, value, true, 3).key, keyEntry(1, 7, value, true, 300).key);
}

TEST(RecordsLayout, CountsAreLittleEndian) {
    const Counts counts{0x01020304, 0x0A0B0C0D};
    EXPECT_EQ(counts.recordData(), (Bytes{4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A}));
    const auto back = Counts::fromRecordData(counts.recordData());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->entries, counts.entries);
    EXPECT_EQ(back->mark, counts.mark);
    // Seven bytes are one short of the two 32-bit numbers.
    EXPECT_FALSE(Counts::fromRecordData(Bytes(7)).has_value());
}

TEST(RecordsLayout, DataRecordNumberOnlyFromDataKeys) {
    EXPECT_EQ(dataRecordNumber(dataKey(9, 42)), 42u);
    EXPECT_FALSE(dataRecordNumber(countsKey(9, kTableCounts)).has_value());
}

}  // namespace
}  // namespace gl::tps

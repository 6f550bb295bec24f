/*
 * Checks the byte stream that describes a table's fields, memos and keys: writing it, comparing it
 * with a declaration, cutting it into chunks and reading it back. Most tests start from one small
 * table, change a copy, write that copy as the stored definition and compare it with the unchanged
 * one. Comparison has three results: equal, only names or presentation differ, or the structure
 * differs. Later tests feed missing chunks, noise and truncated streams, where decoding has to
 * stay within the bytes it was given.
 */
#include "storage/tps/definition_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace gl::tps {
namespace {

using storage::FieldDeclaration;
using storage::FieldType;
using storage::KeyComponent;
using storage::KeyDeclaration;
using storage::MemoDeclaration;

// A small table: a text, a decimal, a group of two longs, one DUP key.
struct SmallTable {
    // Each entry gives type, offset, size, name, elements, decimal places, picture and depth.
    // T:DATE and T:TIME have depth 1 and lie inside T:STAMP at offsets 14 and 18, so they add
    // nothing to the record length: 10 + 4 + 8 = 22.
    std::vector<FieldDeclaration> fields{
        {FieldType::STRING, 0, 10, "T:NAME", 1, 0, "", 0}, {FieldType::DECIMAL, 10, 4, "T:PRICE", 1, 2, "", 0},
        {FieldType::GROUP, 14, 8, "T:STAMP", 1, 0, "", 0}, {FieldType::LONG, 14, 4, "T:DATE", 1, 0, "", 1},
        {FieldType::LONG, 18, 4, "T:TIME", 1, 0, "", 1},
    };
    std::vector<KeyDeclaration> keys{
        {"T:NAMEKEY", std::nullopt, storage::kKeyDup | storage::kKeyNocase, {KeyComponent{0, false}}},
    };
    std::vector<MemoDeclaration> memos;

    // Built anew on each call, so a test can change the lists first, or alter recordLength in the
    // result without touching the table.
    TableDescription description() const { return TableDescription{22, fields, keys, memos}; }
};

Bytes bytesOf(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// Names are stored with a closing zero byte and no length in front.
void appendText(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

TEST(DefinitionStream, WritesTheDocumentedLayout) {
    const SmallTable t;
    // Five 16-bit numbers, low byte first: version 1, record length 22, 5 fields, 0 memos, 1 key.
    Bytes expected = bytesOf({1, 0, 22, 0, 5, 0, 0, 0, 1, 0});
    // T:NAME: type, offset, name, elements, size, overlay, position, element size, empty picture.
    expected.push_back(18);
    expected.insert(expected.end(), {0, 0});
    appendText(expected, "T:NAME");
    expected.insert(expected.end(), {1, 0, 10, 0, 0, 0, 0, 0, 10, 0, 0, 0});
    expected.push_back(10);
    expected.insert(expected.end(), {10, 0});
    appendText(expected, "T:PRICE");
    // After position 1 a decimal carries two single bytes, 2 places and 4 bytes of size, where a
    // string has its element size and picture.
    expected.insert(expected.end(), {1, 0, 4, 0, 0, 0, 1, 0, 2, 4});
    expected.push_back(22);
    expected.insert(expected.end(), {14, 0});
    appendText(expected, "T:STAMP");
    // A group ends after its position, as the longs below do; only strings and decimals have extra
    // bytes here. Position counts all fields in order, so the group's members are 3 and 4.
    expected.insert(expected.end(), {1, 0, 8, 0, 0, 0, 2, 0});
    expected.push_back(6);
    expected.insert(expected.end(), {14, 0});
    appendText(expected, "T:DATE");
    expected.insert(expected.end(), {1, 0, 4, 0, 0, 0, 3, 0});
    expected.push_back(6);
    expected.insert(expected.end(), {18, 0});
    appendText(expected, "T:TIME");
    expected.insert(expected.end(), {1, 0, 4, 0, 0, 0, 4, 0});
    // Key: absent external name, label, flags, one ascending component on field 0.
    expected.insert(expected.end(), {0, 1});
    appendText(expected, "T:NAMEKEY");
    // Flags 0x05 are DUP (0x01) and NOCASE (0x04). Then follow the component count 1, field 0 and
    // direction 0, each as 16 bits.
    expected.insert(expected.end(), {0x05, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(writeDefinition(t.description()), expected);
}

// DUP and NOCASE account for 0x05 of 0x67; the other 0x62 comes from this being an OPT index with
// no components. The plain DUP key stores just 0x01.
TEST(DefinitionStream, KeyFlagsMarkIndexesWithoutComponents) {
    const KeyDeclaration dynamic{
        "T:K", std::nullopt, storage::kKeyIndex | storage::kKeyDup | storage::kKeyNocase | storage::kKeyOpt, {}};
    const KeyDeclaration plain{"T:K", std::nullopt, storage::kKeyDup, {KeyComponent{0, false}}};
    EXPECT_EQ(storedKeyFlags(dynamic), 0x67);
    EXPECT_EQ(storedKeyFlags(plain), 0x01);
}

// Overlap alone does not decide: G1 shares offset 4 with its group G but is one level deeper, so
// it gets 0. H is at G's own level and gets 1, and its member H1 takes the flag from H. C starts
// at 8, past everything before it, and gets 0 again.
TEST(DefinitionStream, OverlayFlagMarksFieldsOverOtherFields) {
    std::vector<FieldDeclaration> fields{
        {FieldType::LONG, 0, 4, "A", 1, 0, "", 0},
        {FieldType::STRING, 0, 4, "B", 1, 0, "", 0},  // same offset: overlays A
        {FieldType::GROUP, 4, 4, "G", 1, 0, "", 0},
        {FieldType::LONG, 4, 4, "G1", 1, 0, "", 1},  // first member: deeper, not an overlay
        {FieldType::GROUP, 4, 4, "H", 1, 0, "", 0},  // over G
        {FieldType::BYTE, 4, 1, "H1", 1, 0, "", 1},  // inside an overlaid group
        {FieldType::BYTE, 8, 1, "C", 1, 0, "", 0},   // back outside
    };
    EXPECT_EQ(overlayFlags(fields), (std::vector<std::uint16_t>{0, 1, 0, 0, 1, 1, 0}));
}

TEST(DefinitionStream, ComparisonResults) {
    const SmallTable declared;
    // Each case changes one thing in the stored table while the declared one stays as it is. The
    // changes are lambdas without captures, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*change)(SmallTable&);
        DefinitionMatch expected;
    };
    const Case cases[] = {
        {"identical", [](SmallTable&) {}, DefinitionMatch::Equal},
        {"field name", [](SmallTable& t) { t.fields[0].name = "X:NAME"; }, DefinitionMatch::NamesDiffer},
        {"picture", [](SmallTable& t) { t.fields[0].picture = "@s10"; }, DefinitionMatch::NamesDiffer},
        {"decimal places", [](SmallTable& t) { t.fields[1].places = 3; }, DefinitionMatch::NamesDiffer},
        {"key label", [](SmallTable& t) { t.keys[0].label = "T:OTHER"; }, DefinitionMatch::NamesDiffer},
        {"key primary bit", [](SmallTable& t) { t.keys[0].attributes |= storage::kKeyPrimary; },
         DefinitionMatch::Equal},
        {"field type", [](SmallTable& t) { t.fields[3].type = FieldType::ULONG; }, DefinitionMatch::StructureDiffers},
        {"field offset", [](SmallTable& t) { t.fields[1].offset = 11; }, DefinitionMatch::StructureDiffers},
        {"field size", [](SmallTable& t) { t.fields[0].size = 9; }, DefinitionMatch::StructureDiffers},
        {"key flags", [](SmallTable& t) { t.keys[0].attributes = storage::kKeyDup; },
         DefinitionMatch::StructureDiffers},
        {"key component", [](SmallTable& t) { t.keys[0].components[0].field = 1; }, DefinitionMatch::StructureDiffers},
        {"key direction", [](SmallTable& t) { t.keys[0].components[0].descending = true; },
         DefinitionMatch::StructureDiffers},
        {"field count", [](SmallTable& t) { t.fields.pop_back(); }, DefinitionMatch::StructureDiffers},
        {"key count", [](SmallTable& t) { t.keys.clear(); }, DefinitionMatch::StructureDiffers},
    };
    for (const Case& c : cases) {
        // A fresh table for each case keeps one change from leaking into the next.
        SmallTable stored;
        c.change(stored);
        const Bytes stream = writeDefinition(stored.description());
        EXPECT_EQ(compareDefinition(declared.description(), stream), c.expected) << c.name;
    }
}

TEST(DefinitionStream, RecordLengthDifferenceIsStructural) {
    const SmallTable t;
    TableDescription other = t.description();
    // Only the record length differs, 23 against 22, with all lists equal. The empty stream below
    // must likewise be reported as a different structure and not fail.
    other.recordLength = 23;
    EXPECT_EQ(compareDefinition(t.description(), writeDefinition(other)), DefinitionMatch::StructureDiffers);
    EXPECT_EQ(compareDefinition(t.description(), Bytes{}), DefinitionMatch::StructureDiffers);
}

// An ordinary memo's size, 100 against 200, is part of the structure. With flag 0x04 set on both
// sides the memo is a BLOB, and the same difference in size no longer counts.
TEST(DefinitionStream, MemoSizeMattersUnlessBlob) {
    SmallTable t;
    t.memos = {MemoDeclaration{"T:NOTES", "", 100, 0}};
    SmallTable bigger = t;
    bigger.memos[0].size = 200;
    EXPECT_EQ(compareDefinition(t.description(), writeDefinition(bigger.description())),
              DefinitionMatch::StructureDiffers);
    t.memos[0].flags = bigger.memos[0].flags = 0x04;
    EXPECT_EQ(writeDefinition(t.description())[0], 2);  // version 2 with a BLOB
    EXPECT_EQ(compareDefinition(t.description(), writeDefinition(bigger.description())), DefinitionMatch::Equal);
}

TEST(DefinitionStream, LongDescriptionsSpanSeveralChunks) {
    SmallTable t;
    for (int i = 0; i < 40; ++i) {
        // Forty one-byte fields at offsets 22 to 61 bring the record length to 62. Each takes 44
        // or 45 bytes in the stream, mostly its name, so together they add 1790 bytes and force
        // several chunks.
        t.fields.push_back(FieldDeclaration{FieldType::STRING, static_cast<std::uint16_t>(22 + i), 1,
                                            "T:A_RATHER_LONG_FIELD_NAME_" + std::to_string(i), 1, 0, "", 0});
    }
    TableDescription d = t.description();
    d.recordLength = 62;
    const Bytes stream = writeDefinition(d);
    const std::vector<Bytes> chunks = definitionChunks(stream);
    ASSERT_GE(chunks.size(), 3u);
    // Every chunk but the last must be full, since joining places a chunk by its number times the
    // chunk size.
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].size(), kDefinitionChunkSize);
    EXPECT_LE(chunks.back().size(), kDefinitionChunkSize);

    // Stored in any order, joined by chunk number.
    std::vector<std::pair<std::uint16_t, Bytes>> stored;
    // Counts down from the last chunk to 0, which puts the last chunk at stored[0] and the
    // second-to-last at stored[1]. The erase below relies on this.
    for (std::size_t i = chunks.size(); i-- > 0;) stored.emplace_back(static_cast<std::uint16_t>(i), chunks[i]);
    EXPECT_EQ(joinDefinitionChunks(stored), stream);
    EXPECT_EQ(compareDefinition(d, joinDefinitionChunks(stored)), DefinitionMatch::Equal);

    // A missing chunk reads as zeros.
    stored.erase(stored.begin() + 1);  // drops the second-to-last chunk
    // The last chunk is still present, so the joined length does not shrink; the gap shows only as
    // a changed structure.
    const Bytes holed = joinDefinitionChunks(stored);
    EXPECT_EQ(holed.size(), stream.size());
    EXPECT_EQ(compareDefinition(d, holed), DefinitionMatch::StructureDiffers);

    // Compared chunk by chunk, the missing ones read as the same zeros the
    // joined stream holds, however far the numbers go.
    EXPECT_EQ(compareDefinition(d, stored), DefinitionMatch::StructureDiffers);
    // Puts the dropped chunk back at the end of the list, which shows that the number counts and
    // not the place in the list.
    stored.emplace_back(static_cast<std::uint16_t>(chunks.size() - 2), chunks[chunks.size() - 2]);
    EXPECT_EQ(compareDefinition(d, stored), DefinitionMatch::Equal);
    // A chunk far beyond the end of the description, with nonzero bytes, must not affect the
    // result: comparison stops where the declared table has been matched. Both forms of the call
    // have to agree on that.
    stored.emplace_back(static_cast<std::uint16_t>(65535), Bytes(7, 0x5A));
    EXPECT_EQ(compareDefinition(d, stored), compareDefinition(d, joinDefinitionChunks(stored)));
    EXPECT_EQ(compareDefinition(d, stored), DefinitionMatch::Equal);
}

TEST(DefinitionStream, ReadsBackItsLists) {
    const SmallTable t;
    // Depth is not among the bytes written for a field, so finding depth 1 on fields 3 and 4 shows
    // that the reader works out group membership itself.
    const StoredDefinition read = readDefinition(writeDefinition(t.description()));
    EXPECT_EQ(read.version, 1);
    EXPECT_EQ(read.recordLength, 22);
    ASSERT_EQ(read.fields.size(), 5u);
    EXPECT_EQ(read.fields[1].name, "T:PRICE");
    EXPECT_EQ(read.fields[1].places, 2);
    EXPECT_EQ(read.fields[3].depth, 1);
    EXPECT_EQ(read.fields[4].depth, 1);
    ASSERT_EQ(read.keys.size(), 1u);
    EXPECT_EQ(read.keys[0].label, "T:NAMEKEY");
    EXPECT_FALSE(read.keys[0].externalName.has_value());
    EXPECT_EQ(read.keys[0].attributes, storage::kKeyDup | storage::kKeyNocase);
    // The lists read back describe the same table.
    const TableDescription again{read.recordLength, read.fields, read.keys, read.memos};
    // Closes the circle: the decoded lists must serve as a declaration and match the stream they
    // were read from.
    EXPECT_EQ(compareDefinition(again, writeDefinition(t.description())), DefinitionMatch::Equal);
}

TEST(DefinitionStream, ArbitraryBytesDecodeWithoutFault) {
    Bytes noise(300);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // Bytes 4 and 5 hold the field count, so this announces 65535 fields in a stream of 300 bytes.
    // The list may not grow beyond what the bytes can supply.
    noise[4] = 0xFF;  // many fields
    noise[5] = 0xFF;
    const StoredDefinition read = readDefinition(noise);
    EXPECT_LE(read.fields.size(), noise.size());
}

TEST(DefinitionStream, AStreamDecodedOnItsOwnEndsWhereItsBytesEnd) {
    // One key declaring 65535 components, then the stream ends: decoding
    // reads the components the bytes hold, not 65535 made of zeros.
    Bytes stream{1, 0, 4, 0, 0, 0, 0, 0, 1, 0};  // version, record length, 0 fields, 0 memos, 1 key
    const Bytes key{'K', 0, 'L', 0, 0, 0xFF, 0xFF, 3, 0, 1, 0, 4, 0};  // names, flags, count, two components
    stream.insert(stream.end(), key.begin(), key.end());
    const StoredDefinition read = readDefinition(stream);
    ASSERT_EQ(read.keys.size(), 1u);
    // Up to two components are accepted, so the test leaves open how the last one is treated, but
    // the first must be decoded in full: field 3, descending.
    EXPECT_LE(read.keys[0].components.size(), 2u);
    ASSERT_GE(read.keys[0].components.size(), 1u);
    EXPECT_EQ(read.keys[0].components[0].field, 3);
    EXPECT_TRUE(read.keys[0].components[0].descending);
}

}  // namespace
}  // namespace gl::tps

/*
 * Pins the stored form of an album record and its numbers, the building of its keys and file
 * declaration, and the rules for comparing texts and positioning queue entries. Each test builds
 * its own objects, so none depends on another having run. Numbers and texts go in through their
 * setters and are read back both as values and as raw bytes, so a change of format fails even when
 * the round trip still works.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "catalog/queue.h"
#include "catalog/text_compare.h"

namespace gl::catalog {
namespace {

TEST(AlbumRecordTest, ClearBlanksTextAndZeroesNumbers) {
    AlbumRecord rec;
    rec.bytes()[0] = 'x';
    // 0x55 is neither blank nor zero, so a field that clear() skipped would keep a value the
    // checks below notice.
    std::fill(rec.bytes().begin(), rec.bytes().end(), 0x55);
    rec.clear();
    EXPECT_TRUE(rec.TITLE.blank());
    EXPECT_TRUE(rec.SONGS.blank());
    EXPECT_EQ(rec.DELETED, 0);
    EXPECT_EQ(rec.CREATEDDATE.get(), 0);
    EXPECT_EQ(rec.VALUE.hundredths(), 0);
    EXPECT_EQ(rec.LISTBYSTARS, 0);
}

TEST(AlbumRecordTest, FieldTableMatchesTheStructLayout) {
    std::size_t end = 0;
    for (const AlbumField& field : kAlbumFields) {
        // Entries of depth 0 must follow one another without gap or overlap and end exactly at
        // kSize. Nested entries stay out of the sum because their bytes already lie within that
        // range.
        if (field.depth == 0) {
            EXPECT_EQ(field.offset, end) << field.name;
            end = field.offset + field.size;
        }
    }
    EXPECT_EQ(end, AlbumRecord::kSize);
    EXPECT_EQ(albumFieldIndex("title"), 0);
    EXPECT_EQ(albumFieldIndex("SONGS"), 32);
    EXPECT_EQ(albumFieldIndex("NOPE"), -1);
}

TEST(AlbumRecordTest, BuildKeys) {
    struct Case {
        std::string title, artist, titleKey, artistKey;
    };
    const std::string longTitle(100, 'T');
    const Case cases[] = {
        {"Abbey Road", "The Beatles", "Abbey Road (The Beatles)", "The Beatles (Abbey Road)"},
        {"Kind of Blue", "", "Kind of Blue ()", ""},
        {longTitle, "Anyone", longTitle.substr(0, 50), "Anyone (" + longTitle + ")"},
    };
    for (const Case& c : cases) {
        AlbumRecord rec;
        rec.clear();
        rec.TITLE.set(c.title);
        rec.ARTIST.set(c.artist);
        // An empty artist must blank the artist key; the stale text shows that BUILDKEYS
        // overwrites the old key instead of leaving it.
        rec.ARTISTKEY.set("stale");
        rec.BUILDKEYS();
        EXPECT_EQ(rec.TITLEKEY.str(), c.titleKey);
        // The long case would give 8 + 100 + 1 = 109 characters, so the key stops after 80:
        // "Anyone (" and 72 T's, without the closing parenthesis.
        EXPECT_EQ(rec.ARTISTKEY.str(), c.artistKey.substr(0, 80));
    }
}

TEST(AlbumRecordTest, TextIsCutAndPadded) {
    Text<5> t;
    t.set("abcdefg");
    EXPECT_EQ(t.raw(), "abcde");
    t.set("ab");
    EXPECT_EQ(t.raw(), "ab   ");
    EXPECT_EQ(t.str(), "ab");
}

TEST(DecimalTest, PackedLayoutAndSign) {
    struct Case {
        std::int64_t hundredths;
        std::array<std::uint8_t, 4> bytes;
    };
    // The high half of the first byte is the sign, and the other seven halves hold one decimal
    // digit each: 1250 is stored as 0001250, and -1250 differs only in the leading F.
    const Case cases[] = {
        {1250, {0x00, 0x00, 0x12, 0x50}},
        {-1250, {0xF0, 0x00, 0x12, 0x50}},
        {9999999, {0x09, 0x99, 0x99, 0x99}},
        {0, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        Decimal d;
        d.setHundredths(c.hundredths);
        EXPECT_EQ(d.bytes, c.bytes) << c.hundredths;
        EXPECT_EQ(d.hundredths(), c.hundredths);
    }
    Decimal anySign{{0x10, 0x00, 0x00, 0x05}};
    EXPECT_EQ(anySign.hundredths(), -5);
    Decimal tooBig;
    // Nine digits do not fit, so the value is held at the maximum; keeping the low seven would
    // give 3456789.
    tooBig.setHundredths(123456789);
    EXPECT_EQ(tooBig.hundredths(), Decimal::kMaxHundredths);
}

TEST(LongTest, LittleEndian) {
    Long l;
    l.set(-2);
    EXPECT_EQ(l.bytes, (std::array<std::uint8_t, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(l.get(), -2);
}

TEST(CatalogueDeclarationTest, KeysAndFields) {
    AlbumRecord rec;
    const std::string name = "x.grv";
    // The span refers to the characters of name without owning them, so the string must outlive
    // it.
    auto decl = makeAlbumDeclaration({"SHELFWRIGHT", "MOV", std::span<const char>(name), &rec, nullptr, true, true});
    ASSERT_EQ(decl.fields.size(), 33u);
    ASSERT_EQ(decl.keys.size(), 22u);
    EXPECT_EQ(decl.fields[0].name, "MOV:TITLE");
    EXPECT_EQ(decl.fields[22].depth, 1);
    EXPECT_EQ(decl.keys[TITLEKEYKEY].label, "MOV:TITLEKEYKEY");
    EXPECT_EQ(decl.keys[CREATEDKEY].attributes, storage::kKeyDup);
    EXPECT_EQ(decl.keys[VALUEKEY].components.front().field, 11);
    EXPECT_TRUE(decl.keys[STARSKEY].components.empty());
    EXPECT_EQ(decl.recordBuffer.size(), AlbumRecord::kSize);
    EXPECT_EQ(decl.name(), "x.grv");
}

TEST(TextCompareTest, BlankPaddedCaseSignificant) {
    EXPECT_EQ(compareText("abc", "abc   "), 0);
    EXPECT_LT(compareText("ABC", "abc"), 0);
    EXPECT_LT(compareText("ab", "ab!"), 0);     // blank (32) sorts before '!' (33)
    EXPECT_LT(compareText("ab\x01", "ab"), 0);  // below blank
}

// Every pair of short texts over characters below, at and above the blank
// (and one above 127, compared unsigned) orders as padding the shorter with
// blanks and comparing byte by byte does.
TEST(TextCompareTest, EveryPairOrdersAsTheTextsPaddedToOneLength) {
    const std::string alphabet{' ', '\x01', '!', 'a', '\xC9'};
    std::vector<std::string> texts{""};
    for (std::size_t length = 1; length <= 3; ++length) {
        // The count is taken before the loop appends, so each pass extends just the texts of the
        // previous length: 1 + 5 + 25 + 125 = 156 texts.
        const std::size_t first = texts.size();
        for (std::size_t i = 0; i < first; ++i) {
            if (texts[i].size() != length - 1) continue;
            for (const char c : alphabet) texts.push_back(texts[i] + c);
        }
    }
    const auto padded = [](std::string text, std::size_t length) {
        text.resize(length, ' ');
        return text;
    };
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const std::size_t length = std::max(a.size(), b.size());
            const auto x = padded(a, length);
            const auto y = padded(b, length);
            const int expected = std::memcmp(x.data(), y.data(), length);
            // memcmp promises only the sign of its result, while compareText is held to exactly
            // -1, 0 or 1.
            const int sign = expected < 0 ? -1 : expected > 0 ? 1 : 0;
            EXPECT_EQ(compareText(a, b), sign) << '"' << a << "\" vs \"" << b << '"';
        }
    }
}

TEST(QueueTest, PositionsFromOneAndSortedInsert) {
    Queue<int> q;
    for (int v : {5, 1, 3}) {
        q.current = v;
        q.ADDSORTED(std::less<int>());
    }
    EXPECT_EQ(std::vector<int>(q.entries().begin(), q.entries().end()), (std::vector<int>{1, 3, 5}));
    // GET loads entry 2 into current and makes it the entry PUT replaces, turning 1, 3, 5 into 1,
    // 4, 5.
    ASSERT_TRUE(q.GET(2));
    EXPECT_EQ(q.current, 3);
    q.current = 4;
    EXPECT_TRUE(q.PUT());
    EXPECT_EQ(q.at(2), 4);
    EXPECT_FALSE(q.GET(0));
    EXPECT_FALSE(q.GET(4));
    EXPECT_EQ(q.FIND([](int v) { return v == 5; }), 3u);
    EXPECT_TRUE(q.DELETE());
    EXPECT_EQ(q.RECORDS(), 2u);
}

}  // namespace
}  // namespace gl::catalog

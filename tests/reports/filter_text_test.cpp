// What filter texts mean: comparisons of texts and numbers, UPPER, AND, the
// empty text, range names, and the errors of texts that cannot be understood.
#include <gtest/gtest.h>

#include <string>

#include "reports/filter_text.h"

namespace gl::reports {
namespace {

// Compiles filter texts against one album record and two range texts, then checks whether they
// hold. The names are registered once, and each test changes the record or the bounds before
// evaluating. Texts that fail to compile are checked separately, for both their error and their
// result.
class FilterTextTest : public ::testing::Test {
protected:
    // Registration happens before any test assigns values, yet later changes to record, low and
    // high reach the filters. The names therefore refer to these members, which must outlive every
    // filter that uses them.
    FilterTextTest() {
        record.clear();
        names.addRecord("MOV", record);
        names.addText("RangeLow", low);
        names.addText("RangeHigh", high);
    }
    bool holds(const std::string& text) {
        std::string error;
        const FilterText filter = FilterText::compile(text, names, &error);
        // Checked before the result because a text that fails to compile passes everything;
        // without this, a mistyped filter would look like a true one.
        EXPECT_EQ(error, "") << text;
        return filter.holds();
    }

    catalog::AlbumRecord record{};
    std::string low;
    std::string high;
    FilterNames names;
};

TEST_F(FilterTextTest, ComparisonsOnOneRecord) {
    record.ARTIST.set("Cream");
    record.VALUE.setHundredths(1250);
    // CATEGORY and BUYPRICE are left unset on purpose: the blank text and zero number cases below
    // depend on them.
    record.DELETED = 0;
    struct Case {
        const char* filter;
        bool expected;
    };
    const Case cases[] = {
        {"MOV:Deleted = 0", true},
        {"MOV:DELETED <> 0", false},
        {"mov:deleted=0", true},
        {"MOV:artist <> ''", true},
        {"MOV:CATEGORY <> ''", false},  // blank field equals the empty text
        {"MOV:CATEGORY = ''", true},
        {"MOV:ARTIST = 'Cream'", true},   // trailing blanks do not matter
        {"MOV:ARTIST = 'CREAM'", false},  // case matters without UPPER
        {"UPPER(MOV:ARTIST) = 'CREAM'", true},
        {"MOV:ARTIST >= 'Cre' AND MOV:ARTIST <= 'Crf'", true},
        {"MOV:Deleted = 0 AND MOV:CATEGORY <> ''", false},
        {"MOV:VALUE <> ''", true},
        {"MOV:VALUE = 12.5", true},
        {"MOV:BUYPRICE <> ''", false},  // zero equals the empty text read as a number
        {"MOV:BUYPRICE = 0", true},
        {"UPPER(MOV:VALUE) = '12.50'", true},  // a number under UPPER gives its text
        {"MOV:DELETED = '0'", true},           // a text beside a number is read as a number
        {"  MOV:Deleted   =   0  ", true},
        {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(holds(c.filter), c.expected) << c.filter;
}

TEST_F(FilterTextTest, DeletedRecordIsLeftOut) {
    record.DELETED = 1;
    EXPECT_FALSE(holds("MOV:Deleted = 0"));
}

TEST_F(FilterTextTest, UpperRangeIncludesBoundsAndComparesWithoutCase) {
    // Both sides go through UPPER, so the bounds "B" and "C" accept "beatles" although its first
    // letter is lower case.
    const std::string range = "UPPER(MOV:Title) >= UPPER(RangeLow) AND UPPER(MOV:Title) <= UPPER(RangeHigh)";
    struct Case {
        const char* low;
        const char* high;
        const char* title;
        bool expected;
    };
    // The upper bound is compared as a whole text, not as a prefix: "DOORS" is greater than "D"
    // and fails, while "d" equals the bound and passes. An empty title sorts before "0" and fails.
    const Case cases[] = {
        {"b", "d", "Beatles", true},
        {"b", "d", "Cream", true},
        {"b", "d", "Doors", false},
        {"b", "d", "Eagles", false},
        {"b", "d", "d", true},
        {"B", "C", "C", true},
        {"B", "C", "Cream", false},
        {"B", "C", "beatles", true},
        {"0", "zzzzzzzzzzzz", "(Live)", false},
        {"0", "zzzzzzzzzzzz", "", false},
        {"0", "zzzzzzzzzzzz", "1999", true},
    };
    for (const Case& c : cases) {
        low = c.low;
        high = c.high;
        record.TITLE.set(c.title);
        EXPECT_EQ(holds(range), c.expected) << c.title << " in " << c.low << "-" << c.high;
    }
}

TEST_F(FilterTextTest, FilterSeesTheRecordAsItIsNow) {
    std::string error;
    // Compiled once while the title is still blank; both results below come from this one filter,
    // so it reads the record on each call to holds().
    const FilterText filter = FilterText::compile("MOV:TITLE <> ''", names, &error);
    record.TITLE.set("A");
    EXPECT_TRUE(filter.holds());
    record.TITLE.clear();
    EXPECT_FALSE(filter.holds());
}

TEST_F(FilterTextTest, TextsThatCannotBeUnderstoodAreErrorsAndPassEverything) {
    const char* bad[] = {
        "MOV:NOSUCHFIELD = 0",
        "RangeMiddle = ''",
        "MOV:Deleted == 0",
        "MOV:Deleted = ",
        "MOV:Deleted 0",
        "MOV:Deleted = 0 AND",
        "MOV:Deleted = 0 OR MOV:TITLE <> ''",
        "UPPER(MOV:TITLE = 'A'",
        "MOV:TITLE = 'open",
        "MOV:Deleted = 0 MOV:TITLE <> ''",
        "MOV:Deleted = 1x",
    };
    // Makes "MOV:Deleted = 0" false. If a bad text such as "MOV:Deleted = 0 AND" were cut back to
    // its valid beginning, holds() would return false; expecting true shows that the whole text is
    // dropped.
    record.DELETED = 1;
    for (const char* text : bad) {
        // A fresh string for each text, so an error from the previous one cannot satisfy the
        // check.
        std::string error;
        const FilterText filter = FilterText::compile(text, names, &error);
        EXPECT_NE(error, "") << text;
        EXPECT_TRUE(filter.holds()) << text;
    }
}

TEST(AlbumNumberText, MoneyHasTwoDecimalsWholeNumbersNone) {
    catalog::AlbumRecord record{};
    record.clear();
    record.VALUE.setHundredths(1250);
    // The sign belongs to the whole amount: -300 hundredths becomes "-3.00", with both decimals
    // kept.
    record.BUYPRICE.setHundredths(-300);
    record.DELETED = 1;
    EXPECT_EQ(albumNumberText(record, catalog::albumFieldIndex("VALUE")), "12.50");
    EXPECT_EQ(albumNumberText(record, catalog::albumFieldIndex("BUYPRICE")), "-3.00");
    EXPECT_EQ(albumNumberText(record, catalog::albumFieldIndex("DELETED")), "1");
}

}  // namespace
}  // namespace gl::reports

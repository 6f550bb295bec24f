// What a report view delivers and in which order: key order ignoring case,
// OPT keys leaving out all-blank records, equal keys by record number,
// record order without a key, the filter, and the end of the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalogue_declaration.h"
#include "reports/view_catalogue.h"
#include "tests/reports/memory_catalogue.h"

namespace gl::reports {
namespace {

using catalog::AlbumRecord;

// Drives CatalogueView directly, without a report or host. Results are written as title/record
// number, so that albums with equal or blank titles can be told apart. The header takes record 1,
// and the first album added is therefore always record 2.
class ViewTest : public ::testing::Test {
protected:
    ViewTest() {
        path.set("memory.grv");
        file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(path.bytes), &buffer, &catalogue, true, true});
        // Filters look up MOV: names in the same buffer the view reads into, so a condition is
        // tested on the record just fetched.
        names.addRecord("MOV", buffer);
        AlbumRecord header{};
        header.clear();
        catalogue.store(header);  // the catalogue header record comes first
        ops.OPEN(file);
    }
    // Returns the record number, which the expected lists rely on: numbers follow the order of the
    // add() calls, starting at 2.
    std::int32_t add(const char* title, const char* artist = "", const char* category = "", int deleted = 0) {
        AlbumRecord r{};
        r.clear();
        r.TITLE.set(title);
        r.ARTIST.set(artist);
        r.CATEGORY.set(category);
        r.DELETED = static_cast<std::uint8_t>(deleted);
        r.BUILDKEYS();
        return catalogue.store(r);
    }
    // Uses a fresh view per call, so one test can read the same catalogue through several keys. No
    // key means record order. The loop stops at any nonzero code, not just the end of the data,
    // and the filter must be one that is understood.
    std::vector<std::string> read(std::optional<int> key, const std::string& filter) {
        CatalogueView view(ops, file, buffer);
        EXPECT_EQ(view.setOrder(key), 0);
        EXPECT_EQ(view.setFilter(filter, names), "");
        std::vector<std::string> titles;
        while (view.next() == 0) titles.push_back(buffer.TITLE.str() + "/" + std::to_string(ops.POINTER(file)));
        return titles;
    }

    catalog::Text<100> path{};
    AlbumRecord buffer{};
    testing::MemoryCatalogue catalogue;
    storage::FileDeclaration file;
    storage::FileOps ops;
    FilterNames names;
};

// Records 3, 5 and 6 differ at most in case, so they tie in the key and come out by record number.
// Case-blind order also puts doors after Cream.
TEST_F(ViewTest, KeyOrderIgnoresCaseAndKeepsRecordNumberOrderForEqualKeys) {
    add("doors", "The Doors");     // 2
    add("Abbey Road", "Beatles");  // 3
    add("Cream", "Cream");         // 4
    add("abbey road", "beatles");  // 5: equal under NOCASE to 3
    add("Abbey Road", "Beatles");  // 6: equal to 3
    EXPECT_EQ(read(catalog::TITLEKEYKEY, "MOV:Deleted = 0"),
              (std::vector<std::string>{"Abbey Road/3", "abbey road/5", "Abbey Road/6", "Cream/4", "doors/2"}));
}

// Record 2 is missing although the empty filter rejects nothing: the key itself has no entry for
// it. Record 4 has a blank title and so sorts before Kept. In the category view, Kept has an entry
// through its title, but the filter rejects its blank category.
TEST_F(ViewTest, OptKeyLeavesOutAllBlankRecordsWhateverTheFilter) {
    add("");  // title, category and artist all blank
    add("Kept", "A");
    add("", "", "Pop");  // category alone keeps it in the title key
    EXPECT_EQ(read(catalog::TITLEKEYKEY, ""), (std::vector<std::string>{"/4", "Kept/3"}));
    // The category key: only records with a category or title.
    EXPECT_EQ(read(catalog::CATEGORYKEY, "MOV:Deleted = 0 AND MOV:CATEGORY <> ''"), (std::vector<std::string>{"/4"}));
}

// The same album is found through the title key, which shows that its blank category alone hides
// it from the category view.
TEST_F(ViewTest, OnlyAlbumWithBlankCategoryYieldsNothingThroughCategoryView) {
    add("Alone", "Someone", "");
    EXPECT_TRUE(read(catalog::CATEGORYKEY, "MOV:Deleted = 0 AND MOV:CATEGORY <> ''").empty());
    EXPECT_EQ(read(catalog::TITLEKEYKEY, "MOV:Deleted = 0"), (std::vector<std::string>{"Alone/2"}));
}

// Without a key no blank record is skipped, and the cleared header has Deleted at 0, so it passes
// the filter too. Only the deleted A is removed.
TEST_F(ViewTest, RecordOrderWithoutKeyDeliversHeaderRecordToo) {
    add("B");
    add("A", "", "", 1);
    EXPECT_EQ(read(std::nullopt, ""), (std::vector<std::string>{"/1", "B/2", "A/3"}));
    EXPECT_EQ(read(std::nullopt, "MOV:Deleted = 0"), (std::vector<std::string>{"/1", "B/2"}));
}

// The upper bound is compared as a whole string, not as a first letter: CREAM is greater than C
// and falls out, while an artist named exactly C stays. UPPER on both sides lets the lower-case
// beatles pass the bound B.
TEST_F(ViewTest, RangeOnArtistsBToCExcludesCream) {
    std::string low = "B";
    std::string high = "C";
    names.addText("RangeLow", low);
    names.addText("RangeHigh", high);
    add("t1", "Cream");
    add("t2", "C");
    add("t3", "beatles");
    add("t4", "Buzzcocks");
    EXPECT_EQ(
        read(catalog::ARTISTKEYKEY, "UPPER(MOV:artist) >= UPPER(RangeLow) AND UPPER(MOV:artist) <= UPPER(RangeHigh)"),
        (std::vector<std::string>{"t3/4", "t4/5", "t2/3"}));
}

// Flagged sorts ahead of Only, so the first next() has to pass over it before it delivers Only.
// Callers can go on using the last delivered album after the end code.
TEST_F(ViewTest, EndOfDataFailsWith33AndLeavesBufferAsItWas) {
    add("Only");
    add("Flagged", "", "", 1);
    CatalogueView view(ops, file, buffer);
    view.setOrder(catalog::TITLEKEYKEY);
    view.setFilter("MOV:Deleted = 0", names);
    ASSERT_EQ(view.next(), 0);
    EXPECT_EQ(buffer.TITLE.str(), "Only");
    EXPECT_EQ(view.next(), kRecordNotAvailable);
    EXPECT_EQ(buffer.TITLE.str(), "Only");  // the rejected "Flagged" passed through and was undone
}

// In record order the header is the one successful read, and the failure hits the first album.
// Code 90 must come through unchanged so that a caller can tell it from the end of the data.
TEST_F(ViewTest, OtherReadFailuresKeepTheirCode) {
    add("One");
    add("Two");
    catalogue.failReadAfter = 1;
    catalogue.failReadWith = 90;
    CatalogueView view(ops, file, buffer);
    view.setOrder(std::nullopt);
    EXPECT_EQ(view.next(), 0);
    EXPECT_EQ(view.next(), 90);
}

// The view is used directly because read() expects every filter to be accepted. The misspelt field
// gives an error text and no filtering, so the count is the header plus both albums, the deleted
// one included.
TEST_F(ViewTest, FilterErrorDeliversEveryRecord) {
    add("Live");
    add("Gone", "", "", 1);
    CatalogueView view(ops, file, buffer);
    view.setOrder(std::nullopt);
    EXPECT_NE(view.setFilter("MOV:Deletd = 0", names), "");
    int count = 0;
    while (view.next() == 0) ++count;
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace gl::reports

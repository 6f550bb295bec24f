// The sorted list reports: their menu texts and captions, which albums each
// lists and in which order, the value report's totals, cut titles, and the
// growing notes and songs of the all-fields report.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/report_text.h"
#include "reports/list_reports.h"
#include "tests/reports/report_fixture.h"

namespace gl::reports {
namespace {

// Captions are found by position, with slot 0 empty so that numbering starts at 1: slot 3 is
// Artist, slot 17 is Custom1. Each ListReportTest begins with this set and may change a slot
// before the menu texts are read or a report is run, so the order here must not change.
Captions defaultCaptions() {
    return {"",          "Title",   "Category",  "Artist",         "Location", "Media",    "Rating",
            "Length",    "Value",   "Label",     "CopyRight Date", "Engineer", "Producer", "Condition",
            "Buy Price", "Lent to", "Lend Date", "Custom1",        "Custom2"};
}

// Runs one list report at a time with the current captions and collects the texts it prints below
// the header. Each test gets its own copy of the captions, so a changed caption does not reach the
// next test.
class ListReportTest : public testing::ReportFixture {
protected:
    ListReportTest() { captions = defaultCaptions(); }
    void runReport(const char* procedure) {
        // The variant is built from the captions as they are now, so a test must change them
        // before calling runReport.
        const auto variant = listReportVariant(procedure, captions);
        ASSERT_TRUE(variant.has_value()) << procedure;
        run(*variant);
    }
    // The texts of the detail area (below the header) on every previewed page.
    std::vector<std::string> detailTexts(int below = 2000) {
        // Filled in page and step order, so the tests can compare whole rows from left to right.
        // Texts at y = 10000 or lower on the page are left out.
        std::vector<std::string> out;
        for (const platform::PageImage& page : host.previewed)
            for (const platform::PageStep& step : page.steps())
                if (step.kind == platform::PageStep::Kind::Text && step.rect.y() >= below && step.rect.y() < 10000)
                    out.push_back(step.text.toStdString());
        return out;
    }
    Captions captions;
};

TEST_F(ListReportTest, SixteenReportsInMenuOrderWithTheirMenuTexts) {
    const std::vector<std::string> expected = {
        "PRINTTITLELIST",   "JUSTTITLEREPORT",    "JUSTARTISTREPORT",  "JUSTCATEGORYREPORT",
        "JUSTRATINGREPORT", "JUSTLOCATIONREPORT", "JUSTDATEREPORT",    "JUSTMEDIAREPORT",
        "JUSTLABELREPORT",  "JUSTCUSTOM1REPORT",  "JUSTCUSTOM2REPORT", "JUSTVALUEREPORT",
        "TITLEREPORT",      "TITLEREVIEWREPORT",  "JUSTLENTTOREPORT",  "JUSTLENDDATEREPORT"};
    EXPECT_EQ(listReportNames(), expected);
    EXPECT_EQ(listReportMenuText("PRINTTITLELIST", captions), "Print Title List");
    EXPECT_EQ(listReportMenuText("JUSTARTISTREPORT", captions), "Print Sorted by Artist - Short Report");
    EXPECT_EQ(listReportMenuText("JUSTDATEREPORT", captions), "Print Sorted by CopyRight Date - Short Report");
    EXPECT_EQ(listReportMenuText("TITLEREPORT", captions), "Print Sorted by Title - All Fields Included");
    EXPECT_EQ(listReportMenuText("TITLEREVIEWREPORT", captions), "Print Sorted by Title - Review Included");
    EXPECT_EQ(listReportMenuText("JUSTLENDDATEREPORT", captions), "Print Sorted by Lend Date - Short Report");
    // An unknown procedure name gives an empty text, not an error.
    EXPECT_EQ(listReportMenuText("NOSUCHREPORT", captions), "");
}

TEST_F(ListReportTest, ChangedCaptionReachesMenuTitleAndColumnCaptionButNotTheField) {
    // Slot 17 is the caption of CUSTOM1. The field keeps its identity, so "Bach" stored in CUSTOM1
    // must still print under the new caption.
    captions[17] = "Composer";
    EXPECT_EQ(listReportMenuText("JUSTCUSTOM1REPORT", captions), "Print Sorted by Composer - Short Report");
    const std::int32_t n = add("Album", "Artist");
    stored(n).CUSTOM1.set("Bach");
    runReport("JUSTCUSTOM1REPORT");
    ASSERT_EQ(host.previewed.size(), 1u);
    const platform::PageImage& page = host.previewed[0];
    const auto composer = stepsWith(page, "Composer");
    ASSERT_EQ(composer.size(), 2u);  // beside the title and as the column caption
    // The larger text beside the title is printed before the column caption, so the steps arrive
    // in this order.
    EXPECT_EQ(composer[0].font.points, 16);
    EXPECT_EQ(composer[1].font.points, 9);
    EXPECT_FALSE(hasText(page, "Custom1"));
    EXPECT_TRUE(hasText(page, "Bach"));
}

TEST_F(ListReportTest, CaptionsArePrintedCutToTheirPicture) {
    captions[3] = "Performers";  // ten characters: "s9" prints nine
    add("Album", "Someone");
    runReport("JUSTARTISTREPORT");
    ASSERT_EQ(host.previewed.size(), 1u);
    EXPECT_EQ(stepsWith(host.previewed[0], "Performer").size(), 2u);
}

TEST_F(ListReportTest, CategoryReportListsByCategoryThenTitleAndSkipsBlankCategories) {
    auto album = [&](const char* title, const char* category) { stored(add(title, "A")).CATEGORY.set(category); };
    album("Zed", "jazz");
    album("Alpha", "Rock");
    album("Beta", "Jazz");
    album("NoCategory", "");
    runReport("JUSTCATEGORYREPORT");
    // Case is ignored when categories are compared, so "Jazz" and "jazz" tie and the titles
    // decide: Beta before Zed, although Zed was added first. By character code, "jazz" would come
    // after "Rock".
    EXPECT_EQ(detailTexts(), (std::vector<std::string>{"Jazz", "Beta", "A", "jazz", "Zed", "A", "Rock", "Alpha", "A"}));
    host.previewed.clear();
    runReport("TITLEREPORT");
    // NoCategory is left out only where the sort field is blank; sorted by title, the same album
    // is listed.
    const auto all = detailTexts(2500);
    EXPECT_NE(std::find(all.begin(), all.end(), "NoCategory"), all.end());
}

TEST_F(ListReportTest, ValueReportListsAndTotalsOnlyAlbumsWithAValue) {
    auto album = [&](const char* title, int value, int buy) {
        catalog::AlbumRecord& r = stored(add(title, "A"));
        r.VALUE.setHundredths(value);
        r.BUYPRICE.setHundredths(buy);
    };
    album("Cheap", 1000, 800);
    album("Dear", 2050, 0);
    album("PriceOnly", 0, 500);  // no value: absent, and its price not in the total
    runReport("JUSTVALUEREPORT");
    ASSERT_EQ(host.previewed.size(), 1u);
    const platform::PageImage& page = host.previewed[0];
    EXPECT_FALSE(hasText(page, "PriceOnly"));
    // The totals cover listed albums only: 10.00 + 20.50 = 30.50 for value, and 8.00 for price,
    // not 13.00, because PriceOnly is absent.
    EXPECT_TRUE(hasText(page, "Total Value of Collection:"));
    const auto valueTotal = stepsWith(page, "$30.50");
    ASSERT_EQ(valueTotal.size(), 1u);
    EXPECT_EQ(valueTotal[0].font.weight, 700);
    EXPECT_EQ(stepsWith(page, "$8.00").size(), 2u);  // the album's price and the price total
    // Dear's price of zero shows blank.
    EXPECT_EQ(detailTexts(), (std::vector<std::string>{"$10.00", "$8.00", "Cheap", "A", "$20.50", "", "Dear", "A",
                                                       "Total Value of Collection:", "$30.50",
                                                       "Total Purchase Price of Collection:", "$8.00"}));
}

TEST_F(ListReportTest, SixtyCharacterTitleIsCutTo45InShortReportsButNotInTheTitleList) {
    const std::string title(60, 'i');  // narrow letters: the picture cuts, not the width
    add(title, "Artist");
    runReport("JUSTTITLEREPORT");
    ASSERT_EQ(host.previewed.size(), 1u);
    EXPECT_TRUE(hasText(host.previewed[0], std::string(45, 'i')));
    runReport("PRINTTITLELIST");
    // The same title printed whole shows that the cut to 45 belongs to the short report's column
    // and not to the stored record.
    EXPECT_TRUE(hasText(host.previewed[0], title));
}

TEST_F(ListReportTest, LendDateReportShowsDatesInTitleOrder) {
    // The lend date is stored as the text of a day number, and the report turns it into a calendar
    // date.
    auto lent = [&](const char* title, const char* serial) {
        catalog::AlbumRecord& r = stored(add(title, "A"));
        r.LENDDATE.set(serial);
        r.LENTTO.set("Kim");
    };
    lent("B", "80000");
    lent("A", "4");  // 1 January 1801
    // Has no lend date and so must not appear among the rows.
    add("NotLent", "A");
    runReport("JUSTLENDDATEREPORT");
    const auto texts = detailTexts();
    EXPECT_EQ(texts, (std::vector<std::string>{"01/01/1801", "Kim", "A", "A", texts[4], "Kim", "B", "A"}));
}

TEST_F(ListReportTest, AllFieldsReportPrintsSubheadsWithoutNotesAndPushesSongsBelowLongNotes) {
    add("Empty", "A");
    const std::int32_t n = add("Long", "B");
    std::string notes;
    for (int i = 0; i < 60; ++i) notes += "words of the notes ";
    // 60 repeats of 19 characters make 1140, far more than one line holds.
    stored(n).CONTENTS.set(notes);
    stored(n).SONGS.set("Song one");
    runReport("TITLEREPORT");
    ASSERT_FALSE(host.previewed.empty());
    const platform::PageImage& page = host.previewed[0];
    // One subhead for each album, including the one without notes.
    EXPECT_EQ(stepsWith(page, "Description:").size(), 2u);
    const auto songs = stepsWith(page, "Songs:");
    ASSERT_EQ(songs.size(), 2u);
    int lastNotesLine = 0;
    // Takes the lowest bottom edge among lines that begin with "words". A last line starting with
    // another word is not seen, so the true end of the notes may lie lower.
    for (const platform::PageStep& step : page.steps())
        if (step.text.startsWith("words")) lastNotesLine = std::max(lastNotesLine, step.rect.bottom());
    EXPECT_GT(lastNotesLine, songs[0].rect.y() + 1000);  // several lines of notes
    // The first "Songs:" belongs to Empty and the second to Long, since E sorts before L. Only the
    // second has long notes above it and must start no higher than where they end.
    EXPECT_GE(songs[1].rect.y(), lastNotesLine);
}

TEST_F(ListReportTest, NotesReportGrowsItsBandWithTheNotes) {
    std::string notes;
    for (int i = 0; i < 40; ++i) notes += "more notes here ";
    stored(add("First", "A")).CONTENTS.set(notes);
    add("Second", "B");
    runReport("TITLEREVIEWREPORT");
    ASSERT_EQ(host.previewed.size(), 1u);
    const auto second = stepsWith(host.previewed[0], "Second");
    ASSERT_EQ(second.size(), 1u);
    // The limit is 2573; with 640 characters of notes in the first band, the second album has to
    // start lower than that.
    EXPECT_GT(second[0].rect.y(), 2000 + 521 + 52);  // pushed below the grown first band
}

// An amount and the exact text it must print as; the text is not used for zero, which prints
// blank.
struct MoneyCase {
    std::int64_t hundredths;
    const char* shown;
};

// WithParamInterface adds GetParam() without a second testing::Test base, which TestWithParam
// would bring in beside the one ListReportTest already has.
class MoneyTest : public ListReportTest, public ::testing::WithParamInterface<MoneyCase> {};

// A value prints whole, grouped the same way in every row, in the value
// report and right-aligned in the all-fields report's narrow column.
TEST_P(MoneyTest, ValuesPrintWholeNeverAsHashes) {
    const MoneyCase& c = GetParam();
    catalog::AlbumRecord& album = stored(add("Album", "A"));
    album.VALUE.setHundredths(c.hundredths);
    // Value and price are equal, so each report has to print the same text in both places.
    album.BUYPRICE.setHundredths(c.hundredths);
    runReport("TITLEREPORT");
    ASSERT_EQ(host.previewed.size(), 1u);
    // Zero cannot go through the checks below: it prints no amount at all, and the value report
    // would leave the album out.
    if (c.hundredths == 0) {  // blank; and the value report lists albums with a value only
        for (const std::string& text : texts(host.previewed[0])) {
            EXPECT_EQ(text.find('$'), std::string::npos) << text;
            EXPECT_EQ(text.find("##"), std::string::npos) << text;
        }
        return;
    }
    EXPECT_EQ(stepsWith(host.previewed[0], c.shown).size(), 2u) << c.shown;
    runReport("JUSTVALUEREPORT");
    ASSERT_EQ(host.previewed.size(), 1u);
    // With a single album each total equals its one amount, giving two texts in the row and two in
    // the totals. The negative cases arrive here too, so having a value means not being zero, not
    // being above zero.
    EXPECT_EQ(stepsWith(host.previewed[0], c.shown).size(), 4u) << "value, price and both totals";
}

// Amounts of different lengths end at one right edge, the widest whole.
TEST_F(ListReportTest, ValueReportAmountsLineUpOnTheRight) {
    // One short, one widest and one middle amount. Their sum is -97,120.81, so neither total
    // repeats a row's text and each amount is found exactly twice.
    for (const std::int64_t hundredths : {36, -9999999, 287882}) {
        catalog::AlbumRecord& album = stored(add("Album " + std::to_string(hundredths), "A"));
        album.VALUE.setHundredths(hundredths);
        album.BUYPRICE.setHundredths(hundredths);
    }
    runReport("JUSTVALUEREPORT");
    ASSERT_EQ(host.previewed.size(), 1u);
    platform::ReportFonts fonts;
    for (const char* amount : {"$0.36", "-$99,999.99", "$2,878.82"}) {
        const auto steps = stepsWith(host.previewed[0], amount);
        ASSERT_EQ(steps.size(), 2u) << amount;  // value and price
        for (const platform::PageStep& step : steps) {
            EXPECT_EQ(step.align, platform::Align::Right) << amount;
            // Measured in the step's own font: an amount wider than its rectangle would not print
            // whole.
            EXPECT_LE(fonts.metrics(step.font).width(step.text), step.rect.width()) << amount;
        }
        // right() names the last unit inside the rectangle, hence the -1: the value column ends at
        // 1862 and the price column at 5143, whatever the length of the amount.
        EXPECT_EQ(steps[0].rect.right(), 1000 + 63 + 800 - 1) << amount;
        EXPECT_EQ(steps[1].rect.right(), 1000 + 3344 + 800 - 1) << amount;
    }
}

// The amounts stand on both sides of the step from 9,999.99 to 10,000.00, where one more digit is
// needed, and run up to the widest text, -$99,999.99. Zero takes the early return in the test.
INSTANTIATE_TEST_SUITE_P(Pictures, MoneyTest,
                         ::testing::Values(MoneyCase{0, ""}, MoneyCase{999999, "$9,999.99"},
                                           MoneyCase{1000000, "$10,000.00"}, MoneyCase{-1000000, "-$10,000.00"},
                                           MoneyCase{9999999, "$99,999.99"}, MoneyCase{-9999999, "-$99,999.99"},
                                           MoneyCase{-500, "-$5.00"}));

TEST_F(ListReportTest, TotalsOverTenMillionPrintWhole) {
    // 120 albums at 99,999.99 add up to 11,999,998.80, two digits wider than any single row.
    // Prices are negative, so the second total also needs room for its sign.
    for (int k = 0; k < 120; ++k) {
        catalog::AlbumRecord& album = stored(add("Album " + std::to_string(k), "A"));
        album.VALUE.setHundredths(9999999);
        album.BUYPRICE.setHundredths(-9999999);
    }
    runReport("JUSTVALUEREPORT");
    ASSERT_FALSE(host.previewed.empty());
    // Totals follow the last album, so they are looked for on the last page, however many pages
    // the rows take.
    const platform::PageImage& last = host.previewed.back();
    EXPECT_EQ(stepsWith(last, "$11,999,998.80").size(), 1u);
    // This one stops the test on failure because the comparison at the end takes the first match
    // and needs it to exist.
    ASSERT_EQ(stepsWith(last, "-$11,999,998.80").size(), 1u);
    // The totals' captions end before the totals begin.
    const auto caption = stepsWith(last, "Total Purchase Price of Collection:");
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_LE(caption[0].rect.right(), stepsWith(last, "-$11,999,998.80")[0].rect.left());
}

}  // namespace
}  // namespace gl::reports

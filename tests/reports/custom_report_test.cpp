// The custom report: bands in their fixed order, the separator, the range
// defaults and filters, record order without a sort row, and the range list.
#include <gtest/gtest.h>

#include "catalog/startup_captions.h"
#include "reports/custom_report.h"
#include "tests/reports/report_fixture.h"

namespace gl::reports {
namespace {

// Runs the custom report and its range list over a catalogue held in memory and reads the results
// back. A test stores albums, sets the sort field, range and ticked items in options, calls
// runCustom, then inspects the pages collected in host.previewed. Tests of the range list open the
// file themselves and read state.CUSTOMQUEUE instead.
class CustomReportTest : public testing::ReportFixture {
protected:
    // Copies the default captions into FIELD, the array customSortField searches, so that a
    // CUSTOMKEY such as "Title" finds its field. Slots count from 1, so slot 0 is left alone.
    CustomReportTest() {
        catalog::fillDefaultCaptions(state);
        for (int slot = 1; slot <= catalog::kCaptionCount; ++slot)
            state.FIELD[static_cast<std::size_t>(slot)] = state.DEF[static_cast<std::size_t>(slot)];
    }
    // Called with the catalogue closed, unlike buildCustomQueue, which the tests call only after
    // ops.OPEN.
    void runCustom() {
        ReportContext context{state, CatalogueFile{ops, SHELFWRIGHT, used}, options, host};
        CUSTOMREPORT2(context);
    }
    // Keeps texts whose y is at least 1000 and below 10000, in page and step order; the report's
    // heading falls outside that band.
    std::vector<std::string> detailTexts() {
        std::vector<std::string> out;
        for (const platform::PageImage& page : host.previewed)
            for (const platform::PageStep& step : page.steps())
                if (step.kind == platform::PageStep::Kind::Text && step.rect.y() >= 1000 && step.rect.y() < 10000)
                    out.push_back(step.text.toStdString());
        return out;
    }
    // Each comparison adds 0 or 1, so the sum is the number of separator lines over all pages.
    int lines() {
        int count = 0;
        for (const platform::PageImage& page : host.previewed)
            for (const platform::PageStep& step : page.steps()) count += step.kind == platform::PageStep::Kind::Line;
        return count;
    }
    std::vector<std::string> rangeList() {
        std::vector<std::string> out;
        for (const catalog::CustomEntry& e : state.CUSTOMQUEUE.entries()) out.push_back(e.QUEUEKEY.str());
        return out;
    }
};

TEST_F(CustomReportTest, NothingTickedPrintsOnlyTheSeparator) {
    add("One", "A");
    add("Two", "B");
    // The first record has a blank title, which the Title sort leaves out, so two lines are
    // expected and not three.
    options.CUSTOMKEY = "Title";
    runCustom();
    EXPECT_TRUE(detailTexts().empty());
    EXPECT_EQ(lines(), 2);
}

TEST_F(CustomReportTest, TickedItemsPrintInTheirFixedOrderWithCaptions) {
    const std::int32_t n = add("Album", "Band");
    stored(n).VALUE.setHundredths(1250);
    stored(n).CONDITION.set("Mint");
    options.CUSTOMKEY = "Title";
    // Ticked in a different order from the one expected below, so the output cannot simply follow
    // the assignments.
    options.PRINTVALUE = 1;
    options.PRINTTITLE = 1;
    options.PRINTDIRECTOR = 1;  // condition
    options.PRINTSTAR1 = 1;     // artist
    runCustom();
    EXPECT_EQ(detailTexts(),
              (std::vector<std::string>{"Title", "Album", "Artist", "Band", "Condition", "Mint", "Value", "$12.50"}));
    ASSERT_EQ(host.previewed.size(), 1u);
    EXPECT_TRUE(hasText(host.previewed[0], "Groove Ledger - Custom Report"));
}

TEST_F(CustomReportTest, TitleSortWithEmptyRangeLeavesOutTitlesBeforeZeroAndAboveTheZs) {
    for (const char* title : {"(Live)", "!Bang", "-dash", "0 Zero", "Beatles", "zzzzzzzzzzzzz more", "zebra"})
        add(title);
    options.CUSTOMKEY = "Title";
    options.PRINTTITLE = 1;
    runCustom();
    // The run writes the bounds it chose back into options, where the caller can see them.
    EXPECT_EQ(options.RANGELOW, "0");
    EXPECT_EQ(options.RANGEHIGH, "zzzzzzzzzzzz");
    // "(", "!" and "-" have lower character codes than "0", and the title with more z's than the
    // high bound sorts after it. "zebra" stays in because "e" comes before "z".
    EXPECT_EQ(detailTexts(), (std::vector<std::string>{"Title", "0 Zero", "Title", "Beatles", "Title", "zebra"}));
}

TEST_F(CustomReportTest, ArtistRangeBToCIncludesCButNotCream) {
    add("t1", "Cream");
    add("t2", "C");
    add("t3", "Beatles");
    add("t4", "Doors");
    options.CUSTOMKEY = "Artist";
    options.RANGELOW = "B";
    options.RANGEHIGH = "C";
    options.PRINTSTAR1 = 1;
    runCustom();
    // "Cream" begins with the high bound "C" but is longer, so it compares as greater and falls
    // outside; "C" equals the bound and stays.
    EXPECT_EQ(detailTexts(), (std::vector<std::string>{"Artist", "Beatles", "Artist", "C"}));
}

TEST_F(CustomReportTest, BuyPriceSortListsEveryLiveRecordInRecordOrderHeaderIncluded) {
    add("Zulu");
    add("Alpha");
    add("Gone", "", 1);
    options.CUSTOMKEY = "Buy Price";
    options.PRINTTITLE = 1;
    runCustom();
    // With no sort row there is neither reordering nor a range: Zulu stays before Alpha, and the
    // first record prints its blank title. Only the flagged album is missing.
    EXPECT_EQ(detailTexts(), (std::vector<std::string>{"Title", "", "Title", "Zulu", "Title", "Alpha"}));
}

TEST_F(CustomReportTest, LongNotesGrowTheNotesBand) {
    std::string notes;
    for (int i = 0; i < 50; ++i) notes += "long notes text ";
    stored(add("First")).CONTENTS.set(notes);
    add("Second");
    options.CUSTOMKEY = "Title";
    options.PRINTBIGREVIEW = 1;
    options.PRINTTITLE = 1;
    runCustom();
    ASSERT_EQ(host.previewed.size(), 1u);
    const auto second = stepsWith(host.previewed[0], "Second");
    ASSERT_EQ(second.size(), 1u);
    int notesLines = 0;
    // Counts only lines that begin with "long"; a wrapped line starting with another word is
    // missed, so the count is a lower bound.
    for (const std::string& t : texts(host.previewed[0])) notesLines += t.rfind("long", 0) == 0;
    EXPECT_GE(notesLines, 3);
    // The bound rises with the notes: three counted lines already require y above 1000 + 230 + 263
    // + 300 = 1793.
    EXPECT_GT(second[0].rect.y(), 1000 + 230 + 263 + notesLines * 100);
}

TEST_F(CustomReportTest, RangeListHoldsEachValueOnceInOrderWithoutBlanksFlaggedOrHeader) {
    stored(1).ARTIST.set("Header");  // the first record is skipped whatever it holds
    add("a", "Doors");
    add("b", "Beatles");
    add("c", "");
    add("d", "Doors");
    add("e", "Cream", 1);
    add("f", "Beatles");
    ops.OPEN(SHELFWRIGHT);
    used = 0;
    options.CUSTOMKEY = "Artist";
    ReportContext context{state, CatalogueFile{ops, SHELFWRIGHT, used}, options, host};
    buildCustomQueue(context);
    EXPECT_EQ(rangeList(), (std::vector<std::string>{"Beatles", "Doors"}));
    options.CUSTOMKEY = "Lend Date";  // offered, but no sort row
    buildCustomQueue(context);
    // The second build must also drop Beatles and Doors left by the first.
    EXPECT_TRUE(rangeList().empty());
}

TEST_F(CustomReportTest, ValueRangeListAndFilterUseTheSameText) {
    stored(add("a")).VALUE.setHundredths(1250);
    stored(add("b")).VALUE.setHundredths(500);
    stored(add("c")).VALUE.setHundredths(1250);
    add("none");
    ops.OPEN(SHELFWRIGHT);
    options.CUSTOMKEY = "Value";
    ReportContext context{state, CatalogueFile{ops, SHELFWRIGHT, used}, options, host};
    buildCustomQueue(context);
    // Values sort as text, so "12.50" comes before "5.00". The two albums at 12.50 share one
    // entry, and the album without a value gives "0.00".
    EXPECT_EQ(rangeList(), (std::vector<std::string>{"0.00", "12.50", "5.00"}));
    ops.CLOSE(SHELFWRIGHT);
    options.RANGELOW = "12.50";
    options.RANGEHIGH = "12.50";
    options.PRINTTITLE = 1;
    runCustom();
    EXPECT_EQ(detailTexts(), (std::vector<std::string>{"Title", "a", "Title", "c"}));
}

TEST_F(CustomReportTest, ChangedCaptionStillChoosesItsField) {
    state.FIELD[3] = "Composer";
    EXPECT_EQ(customSortField("Composer", state.FIELD)->key, catalog::ARTISTKEYKEY);
    EXPECT_EQ(customSortField("Artist", state.FIELD), nullptr);
    // Trailing blanks in the chosen caption do not prevent a match.
    EXPECT_EQ(customSortField("Title  ", state.FIELD)->key, catalog::TITLEKEYKEY);
}

}  // namespace
}  // namespace gl::reports

// The report procedure's shape: opening and releasing the catalogue, fast
// scanning on every path, the progress texts, the page range, the preview
// and the printer, Cancel, read failures and GLOBALRESPONSE.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/reports/report_fixture.h"

namespace gl::reports {
namespace {

using testing::ReportFixture;

// One title per band, eight bands to a page.
ReportVariant titleList() { return testing::titleListVariant(1000); }

// Each test sets its script on the host or catalogue, calls run() once and then reads the traces
// it left: host.calls for the order of dialogs and output, catalogue.sent and closes for how the
// file was handled, and GLOBALRESPONSE for the outcome.
class RunLoopTest : public ReportFixture {
protected:
    // Four-digit padding makes title order equal the order of adding, as Album 0009 sorts before
    // Album 0010. Up to 9999, album n is thus the nth title printed.
    void addAlbums(int count) {
        for (int i = 1; i <= count; ++i) {
            char title[32];
            std::snprintf(title, sizeof title, "Album %04d", i);
            add(title);
        }
    }
    // The exact traffic expected in catalogue.sent: fast scanning goes on once and off once, also
    // when a run is cancelled or fails.
    const std::vector<std::string> quickscan{"QUICKSCAN=on", "QUICKSCAN=off"};
};

// The only album is deleted, so the filter rejects it. The first album is sought before the page
// range is asked for, which is why PRINTPAGES is missing from the calls.
TEST_F(RunLoopTest, NoAlbumPassesEndsSilentlyWithResponse2) {
    add("Gone", "", 1);
    run(titleList());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"CHECKOPEN"}));
    EXPECT_EQ(state.GLOBALRESPONSE, 2);
    EXPECT_EQ(catalogue.sent, quickscan);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(catalogue.closes, 1);
}

// Eight titles fill a page, so the third page opens with album 2 * 8 + 1 = 17.
TEST_F(RunLoopTest, CompletedRunPreviewsPrintsAndReleasesTheCatalogue) {
    addAlbums(20);
    run(titleList());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"CHECKOPEN", "PRINTPAGES", "REPORTPREVIEW", "PRINT"}));
    EXPECT_EQ(state.GLOBALRESPONSE, 1);
    ASSERT_EQ(host.previewed.size(), 3u);  // 8 + 8 + 4
    EXPECT_EQ(host.printedPages, 3u);
    EXPECT_EQ(testing::ReportFixture::texts(host.previewed[2]).front(), "Album 0017");
    EXPECT_EQ(catalogue.sent, quickscan);
    EXPECT_EQ(host.lastProgress.caption, "Generating Report");
    EXPECT_EQ(catalogue.closes, 1);
}

// Opening through ops bypasses the host and records no CHECKOPEN. A run that finds used above zero
// must leave both the open file and the count as they were.
TEST_F(RunLoopTest, CatalogueInUseIsNotReopenedNorClosed) {
    addAlbums(3);
    ops.OPEN(SHELFWRIGHT);  // held by another procedure
    used = 1;
    run(titleList());
    EXPECT_EQ(host.calls.front(), "PRINTPAGES");
    EXPECT_EQ(used, 1);
    EXPECT_EQ(catalogue.closes, 0);
}

// Progress is measured against 500 albums, not the real total: the fifth is 5 / 500 = 1% and the
// tenth 2%. The text is shown only when the whole percentage changes, so albums 11 and 12 add
// nothing.
TEST_F(RunLoopTest, PercentageTextChangesFromTheFifthAlbum) {
    addAlbums(12);
    run(titleList());
    EXPECT_EQ(host.progressTexts, (std::vector<std::string>{"  1% Completed@Album 0005", "  2% Completed@Album 0010"}));
}

// Four of 500 is still 0 in whole percent, so showProgress is never called and the unpadded
// opening text remains.
TEST_F(RunLoopTest, InitialTextStaysBeforeTheFifthAlbum) {
    addAlbums(4);
    run(titleList());
    EXPECT_TRUE(host.progressTexts.empty());
    EXPECT_EQ(host.lastProgress.pctText, "0% Completed");
    EXPECT_EQ(host.lastProgress.thermometer, 0);
}

// The percentage stops at 100: albums 501 to 1200 bring no further text, which keeps the count at
// 100. The end of the data is noticed within the 48th group, without an extra timer event.
TEST_F(RunLoopTest, TwelveHundredAlbumsReachOneHundredAtTheFiveHundredth) {
    addAlbums(1200);
    run(titleList());
    ASSERT_EQ(host.progressTexts.size(), 100u);
    EXPECT_EQ(host.progressTexts.back(), "100% Completed@Album 0500");
    EXPECT_EQ(host.lastProgress.thermometer, 100);
    EXPECT_EQ(host.timers, 48);  // 1200 albums in groups of 25
}

// A finished run isn't pushed up to 100%: 120 / 500 stays at 24. The fifth timer event handles the
// last 20 albums, after four full groups of 25.
TEST_F(RunLoopTest, HundredTwentyAlbumsFinishAt24) {
    addAlbums(120);
    run(titleList());
    EXPECT_EQ(host.lastProgress.thermometer, 24);
    EXPECT_EQ(host.lastProgress.pctText, " 24% Completed");
    EXPECT_EQ(host.timers, 5);
}

// The catalogue is already held twice here, so a refusal must still switch fast scanning off but
// leave the count at 2.
TEST_F(RunLoopTest, CancelInThePageRangeOutputsNothing) {
    addAlbums(5);
    ops.OPEN(SHELFWRIGHT);
    used = 2;
    host.answerPrintOk = 0;
    run(titleList());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"PRINTPAGES"}));
    EXPECT_EQ(state.GLOBALRESPONSE, 2);
    EXPECT_EQ(catalogue.sent, quickscan);
    EXPECT_EQ(used, 2);
}

// Two timer events cover 50 of the 200 albums, enough for six full pages, yet neither the preview
// nor the printer is reached.
TEST_F(RunLoopTest, CancelDuringTheRunDiscardsThePages) {
    addAlbums(200);
    host.cancelAfterTimers = 2;
    run(titleList());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"CHECKOPEN", "PRINTPAGES"}));
    EXPECT_EQ(state.GLOBALRESPONSE, 2);
    EXPECT_EQ(catalogue.sent, quickscan);
    EXPECT_EQ(used, 0);
}

// GLOBALRESPONSE tells that the report was completed, not that it was printed, so leaving the
// preview with Exit still gives 1.
TEST_F(RunLoopTest, DecliningToPrintKeepsResponse1) {
    addAlbums(3);
    host.answerPreview = 2;
    run(titleList());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"CHECKOPEN", "PRINTPAGES", "REPORTPREVIEW"}));
    EXPECT_EQ(host.printedPages, 0u);
    EXPECT_EQ(state.GLOBALRESPONSE, 1);
}

// Pages outside the range are laid out but not kept, so page 2 still starts at the ninth album and
// keeps its own number.
TEST_F(RunLoopTest, PageRangeKeepsOnlyThosePagesWithTheirNumbers) {
    addAlbums(40);  // five pages
    host.answerFrom = 2;
    host.answerTo = 3;
    run(titleList());
    ASSERT_EQ(host.previewed.size(), 2u);
    EXPECT_EQ(host.previewed[0].number(), 2);
    EXPECT_EQ(host.previewed[1].number(), 3);
    EXPECT_EQ(testing::ReportFixture::texts(host.previewed[0]).front(), "Album 0009");
}

// Each band draws one text, so six texts mean the six albums read before the failure. The warning
// comes first, then the partly filled page is previewed and printed like a complete report.
TEST_F(RunLoopTest, ReadFailureAfterTheFirstAlbumEndsTheReportWithWhatWasLaidOut) {
    addAlbums(10);
    catalogue.failReadAfter = 6;
    catalogue.failReadWith = 90;
    run(titleList());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"CHECKOPEN", "PRINTPAGES", "WARNING 35 GrooveLedger",
                                                    "REPORTPREVIEW", "PRINT"}));
    ASSERT_EQ(host.previewed.size(), 1u);
    EXPECT_EQ(testing::ReportFixture::texts(host.previewed[0]).size(), 6u);
    EXPECT_EQ(state.GLOBALRESPONSE, 1);
}

// The same failure on the very first read leaves nothing to lay out, so the run ends before the
// page range with response 2.
TEST_F(RunLoopTest, ReadFailureBeforeTheFirstAlbumEndsWithoutReport) {
    addAlbums(3);
    catalogue.failReadAfter = 0;
    catalogue.failReadWith = 90;
    run(titleList());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"CHECKOPEN", "WARNING 35 GrooveLedger"}));
    EXPECT_EQ(state.GLOBALRESPONSE, 2);
    EXPECT_EQ(catalogue.sent, quickscan);
}

// The sink takes the first page and refuses the second. The size is asserted first because
// calls[2] is read next, and only the prefix is compared as the reason follows it.
TEST_F(RunLoopTest, PagesThatCannotBeKeptEndTheRunWithoutPreview) {
    addAlbums(30);  // four pages
    host.refusingSink.emplace(1);
    run(titleList());
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[2].rfind("NOT KEPT ", 0), 0u) << host.calls[2];
    EXPECT_EQ(state.GLOBALRESPONSE, 2);
    EXPECT_EQ(catalogue.sent, quickscan);
    EXPECT_EQ(used, 0);
}

// One unknown field drops the whole filter, including its valid Deleted test, so the flagged album
// is printed as well. The warning comes before the page range, right after CHECKOPEN.
TEST_F(RunLoopTest, FilterThatCannotBeUnderstoodWarnsAndDeliversEveryRecord) {
    addAlbums(2);
    add("Flagged", "", 1);
    ReportVariant variant = titleList();
    variant.filter = "MOV:Deleted = 0 AND MOV:NOFIELD <> ''";
    run(variant);
    EXPECT_EQ(host.calls.at(1), "WARNING 36 ");
    ASSERT_EQ(host.previewed.size(), 1u);
    EXPECT_EQ(testing::ReportFixture::texts(host.previewed[0]).size(), 3u);
}

}  // namespace
}  // namespace gl::reports

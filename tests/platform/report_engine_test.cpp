/*
 * Checks how the report engine lays out bands on pages, by printing to memory and examining the
 * recorded page images. A test builds a ReportLayout, attaches a sink or a page image list to the
 * Report, prints bands with their FieldValues and calls endPage() to finish the last page. It then
 * looks for text steps and compares their rectangles with positions worked out from the layout.
 * Layout coordinates are thousandths of an inch from the corner of the sheet, and a control's
 * rectangle is relative to its band. Page breaking, text growth, sums, field pictures, text
 * cutting and the spool file are each covered this way.
 */
#include "platform/report_engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include "platform/code_page.h"
#include "platform/report_text.h"
#include "tests/platform/report_test_support.h"
#include "tests/support/temp_dir.h"

namespace gl::platform {
namespace {

using testing::findText;
using testing::MemorySink;
using testing::textsOf;

// The layouts and the tests' own ReportTextMetrics use this one font, so the line heights and
// widths measured here match those of the printed text.
const ReportFont kArial9{"Arial", 9, 400, false, {}};

// Detail area 6000 x 3000 at (1000, 1000); a header and a footer with the page number.
ReportLayout pagedLayout(int bandWidth, int bandHeight) {
    // The header (200 to 700) and the footer (from 10000) lie outside the detail area (1000 to
    // 4000), so they take no room from the bands. Only the size of the detail band varies between
    // tests.
    ReportLayout layout;
    layout.detailArea = {1000, 1000, 6000, 3000};
    Band header;
    header.rect = {1000, 200, 6000, 500};
    header.controls.push_back(ReportControl::constant({0, 0, 3000, 300}, "Header", kArial9));
    layout.header = header;
    Band footer;
    footer.rect = {1000, 10000, 6000, 200};
    footer.controls.push_back(ReportControl::constant({4000, 0}, "Page #", kArial9));
    footer.controls.push_back(ReportControl::pageNumber({5500, 0, 400, 200}, kArial9));
    layout.footer = footer;
    Band detail;
    // This number is what printBand() takes to choose the band; it is not an index into
    // layout.details.
    detail.number = 1;
    detail.rect = {0, 0, bandWidth, bandHeight};
    detail.controls.push_back(ReportControl::fieldText({50, 50, 1500, 200}, "MOV:TITLE", "s45", kArial9));
    layout.details.push_back(detail);
    return layout;
}

FieldValues titled(const std::string& title) {
    FieldValues values;
    values.setText("MOV:TITLE", title);
    return values;
}

struct Placement {
    int page;
    int x;
    int y;
};

TEST(ReportPlacementTest, BandsFillRowsAcrossThenDownThenNewPage) {
    Report report(pagedLayout(2000, 1000));
    MemorySink sink;
    report.keepPagesIn(sink);
    // Three bands of 2000 fit across 6000, three rows of 1000 down 3000.
    const std::vector<Placement> expected{{1, 1000, 1000}, {1, 3000, 1000}, {1, 5000, 1000}, {1, 1000, 2000},
                                          {1, 3000, 2000}, {1, 5000, 2000}, {1, 1000, 3000}, {1, 3000, 3000},
                                          {1, 5000, 3000}, {2, 1000, 1000}, {2, 3000, 1000}};
    // Nine bands fill page 1, so k = 9 is the first one on page 2 and starts again at the corner
    // of the area. Position and page are checked after each band because both describe only the
    // latest one.
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_TRUE(report.printBand(1, titled("Album " + std::to_string(k))));
        EXPECT_EQ(report.pageNumber(), expected[k].page) << k;
        EXPECT_EQ(report.lastBandPosition(), QPoint(expected[k].x, expected[k].y)) << k;
    }
    // Page 2 is still open with two bands, so the pages are examined only after it has been ended.
    ASSERT_TRUE(report.endPage());
    ASSERT_EQ(sink.pages.size(), 2u);
    // The field lands at the band's corner plus its own offset.
    const PageStep* tenth = findText(sink.pages[1], "Album 9");
    ASSERT_NE(tenth, nullptr);
    EXPECT_EQ(tenth->rect, QRect(1050, 1050, 1500, 200));
}

TEST(ReportPlacementTest, RowWidthMayNotExceedTheArea) {
    Report report(pagedLayout(2500, 1000));  // 2 x 2500 = 5000 fits, a third would need 7500
    MemorySink sink;
    report.keepPagesIn(sink);
    std::vector<QPoint> positions;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(report.printBand(1, titled("x")));
        positions.push_back(report.lastBandPosition());
    }
    // The second band ends at 3500 + 2500 = 6000, inside the right edge at 7000. The third would
    // end at 8500, so it starts a new row 1000 further down.
    EXPECT_EQ(positions, (std::vector<QPoint>{{1000, 1000}, {3500, 1000}, {1000, 2000}}));
}

TEST(ReportPlacementTest, HeaderAndFooterOnEveryPage) {
    Report report(pagedLayout(6000, 1000));  // three bands per page
    MemorySink sink;
    report.keepPagesIn(sink);
    // Seven bands at three to a page give pages of 3, 3 and 1. The last page is only partly filled
    // but must still get its header and footer.
    for (int k = 0; k < 7; ++k) ASSERT_TRUE(report.printBand(1, titled("Album " + std::to_string(k))));
    ASSERT_TRUE(report.endPage());
    ASSERT_EQ(sink.numbers(), (std::vector<int>{1, 2, 3}));
    for (const PageImage& page : sink.pages) {
        const QStringList texts = textsOf(page);
        EXPECT_EQ(texts.count("Header"), 1);
        EXPECT_EQ(texts.count("Page #"), 1);
        const PageStep* number = findText(page, QString::number(page.number()));
        ASSERT_NE(number, nullptr);
        // The footer's corner (1000, 10000) plus the control's offset of 5500. The layout gives
        // the page number no alignment, so Right is what ReportControl::pageNumber() sets by
        // default.
        EXPECT_EQ(number->rect.topLeft(), QPoint(6500, 10000));
        EXPECT_EQ(number->align, Align::Right);
    }
    EXPECT_EQ(textsOf(sink.pages[2]).filter("Album").size(), 1);
}

TEST(ReportPlacementTest, DetailAreaStopsAtThePaperEdge) {
    // A landscape note card layout reaching past the 8.5 inch sheet: one card per page.
    ReportLayout layout;
    layout.orientation = Orientation::Landscape;
    // A landscape sheet is 8500 tall, so only 8500 - 250 = 8250 of the stated 11000 can be used.
    // Two cards need 2 * 4250 = 8500 and must not share the page, although they would fit in the
    // stated area. Nor do they fit side by side, as 2 * 5500 is more than 8500.
    layout.detailArea = {250, 250, 8500, 11000};
    Band card;
    card.number = 1;
    card.rect = {0, 0, 5500, 4250};
    card.offsetX = 21;
    layout.details.push_back(card);
    Report report(layout);
    MemorySink sink;
    report.keepPagesIn(sink);
    ASSERT_TRUE(report.printBand(1, {}));
    ASSERT_TRUE(report.printBand(1, {}));
    EXPECT_EQ(report.pageNumber(), 2);
    // The band's own offsetX of 21 is not part of the reported position, which is the plain corner
    // of the detail area.
    EXPECT_EQ(report.lastBandPosition(), QPoint(250, 250));
}

TEST(ReportPlacementTest, UnknownBandIsRefused) {
    Report report(pagedLayout(6000, 1000));
    EXPECT_FALSE(report.printBand(7, {}));
    EXPECT_FALSE(report.lastError().isEmpty());
    // The refused call must not have started a page, so the page number is still 0.
    EXPECT_EQ(report.pageNumber(), 0);
}

// A range of pages passed to setPagesToKeep(), both ends included, with the page numbers that
// should reach the sink.
struct KeepCase {
    int first;
    int last;
    std::vector<int> kept;
};

class KeptPagesTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeptPagesTest, KeepsExactlyThePagesInRange) {
    const KeepCase& c = GetParam();
    Report report(pagedLayout(6000, 1000));
    report.setPagesToKeep(c.first, c.last);
    MemorySink sink;
    report.keepPagesIn(sink);
    for (int k = 0; k < 15; ++k) ASSERT_TRUE(report.printBand(1, titled("x")));  // five pages
    ASSERT_TRUE(report.endPage());
    EXPECT_EQ(report.pageNumber(), 5);  // pages outside the range are still counted
    EXPECT_EQ(sink.numbers(), c.kept);
    for (const PageImage& page : sink.pages)
        EXPECT_NE(findText(page, QString::number(page.number())), nullptr) << "footer shows the true number";
}

// The pair -1, -1 keeps every page. A range of 0, 0, one that runs backwards or one that starts
// after the last page keeps none, and an end beyond the last page, as in 5 to 99, simply stops
// there.
INSTANTIATE_TEST_SUITE_P(Ranges, KeptPagesTest,
                         ::testing::Values(KeepCase{-1, -1, {1, 2, 3, 4, 5}}, KeepCase{2, 3, {2, 3}},
                                           KeepCase{0, 0, {}}, KeepCase{4, 2, {}}, KeepCase{6, 9, {}},
                                           KeepCase{5, 99, {5}}));

TEST(ReportBandTest, MultiLineTextGrowsItsBandOnly) {
    ReportLayout layout = pagedLayout(6000, 400);
    Band& band = layout.details[0];
    // The automatic height lets the text, and its band with it, grow beyond the 400 of the layout.
    // The text starts at 1000 + 200 = 1200 across, which is how its lines are found again below.
    band.controls.push_back(ReportControl::multiLine({200, 150, 1000, kAutoSize}, "MOV:CONTENTS", kArial9));
    band.controls.push_back(ReportControl::constant({200, 300}, "Songs:", kArial9));
    Report report(layout);
    MemorySink sink;
    report.keepPagesIn(sink);

    FieldValues first = titled("Long notes");
    // The text carries blanks in front and behind, as a fixed-width field would. None of the
    // printed lines may end in a blank.
    first.setText("MOV:CONTENTS", std::string(40, ' ') +
                                      "one two three four five six seven eight nine ten eleven "
                                      "twelve thirteen fourteen fifteen" +
                                      std::string(30, ' '));
    ASSERT_TRUE(report.printBand(1, first));
    ASSERT_TRUE(report.printBand(1, titled("No notes")));
    const int secondTop = report.lastBandPosition().y();
    ASSERT_TRUE(report.printBand(1, titled("Third")));
    const int thirdTop = report.lastBandPosition().y();
    ASSERT_TRUE(report.endPage());

    const PageImage& page = sink.pages.at(0);
    int lines = 0;
    int lastLineBottom = 0;
    for (const PageStep& step : page.steps()) {
        // "Songs:" also starts at x = 1200, so the width of 1000 is needed to pick out the lines
        // of the multi-line text.
        if (step.kind == PageStep::Kind::Text && step.rect.x() == 1200 && step.rect.width() == 1000) {
            ++lines;
            // QRect::bottom() is the last row inside the rectangle, so one is added to get the
            // place where the next band may start.
            lastLineBottom = step.rect.bottom() + 1;
            EXPECT_FALSE(step.text.endsWith(' '));
        }
    }
    EXPECT_GE(lines, 3);
    // The next band starts right below the grown text; "Songs:" kept its place in the first band.
    EXPECT_EQ(secondTop, lastLineBottom);
    EXPECT_EQ(findText(page, "Songs:")->rect.topLeft(), QPoint(1200, 1300));
    // A blank text does not grow its band: the third band follows at the fixed height.
    EXPECT_EQ(thirdTop, secondTop + 400);
}

TEST(ReportBandTest, SumsAddUpOnTheirBandOnly) {
    ReportLayout layout = pagedLayout(6000, 300);
    Band totals;
    totals.number = 2;
    totals.rect = {0, 0, kAutoSize, 510};
    // Two controls sum the same field over band 1. Each must show the full total, 1.10 + 2.20 +
    // 1000.35 = 1003.65, so neither may use up or reset the other's amount.
    totals.controls.push_back(ReportControl::sum({5021, 94, 615, 167}, "MOV:VALUE", 1, "N$9.2B", kArial9));
    totals.controls.push_back(ReportControl::sum({5021, 271, 615, 167}, "MOV:VALUE", 1, "N$9.2B", kArial9));
    layout.details.push_back(totals);
    Report report(layout);
    MemorySink sink;
    report.keepPagesIn(sink);
    // The amounts are set as text, so the sum has to convert them to numbers first.
    for (const char* value : {"1.10", "2.20", "1000.35"}) {
        FieldValues values = titled("x");
        values.setText("MOV:VALUE", value);
        ASSERT_TRUE(report.printBand(1, values));
    }
    FieldValues ignored;
    ignored.setNumber("MOV:VALUE", 500);  // printing the totals band itself adds nothing
    ASSERT_TRUE(report.printBand(2, ignored));
    ASSERT_TRUE(report.endPage());
    EXPECT_EQ(textsOf(sink.pages.at(0)).count("$1,003.65"), 2);
}

TEST(ReportBandTest, FieldsShowThroughTheirPictures) {
    ReportLayout layout = pagedLayout(6000, 300);
    Band& band = layout.details[0];
    band.controls.push_back(
        ReportControl::fieldText({3000, 50, 1000, 200}, "MOV:VALUE", "N$9.2B", kArial9, Align::Right));
    band.controls.push_back(ReportControl::fieldText({4000, 50, 1000, 200}, "MOV:LENDDATE", "d2", kArial9));
    Report report(layout);
    MemorySink sink;
    report.keepPagesIn(sink);
    FieldValues values = titled(std::string(60, 'i'));  // narrow letters: the picture cuts, not the width
    values.setNumber("MOV:VALUE", 12.5);
    // The date field holds a day number, also set as text, and the picture d2 turns 72687 into
    // 01/01/2000.
    values.setText("MOV:LENDDATE", "72687");
    ASSERT_TRUE(report.printBand(1, values));
    ASSERT_TRUE(report.endPage());
    const PageImage& page = sink.pages.at(0);
    // The title's picture s45 keeps 45 of the 60 letters.
    EXPECT_NE(findText(page, QString(45, 'i')), nullptr);
    const PageStep* value = findText(page, "$12.50");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->align, Align::Right);
    EXPECT_NE(findText(page, "01/01/2000"), nullptr);
}

// Bands of a title line and a song list, one text line each, in a detail
// area exactly 40 lines tall: the continued title takes one line, so each
// further page holds 39 songs.
class TallBandTest : public ::testing::TestWithParam<int> {
protected:
    static constexpr int kAreaLines = 40;
    static constexpr int kAreaTop = 1000;

    TallBandTest() : lineHeight(ReportTextMetrics(kArial9).lineHeight()) {
        // The area is measured in lines of the real font, so it holds exactly 40 of them whatever
        // height the font has on the machine running the test.
        layout.detailArea = {1000, kAreaTop, 6000, kAreaLines * lineHeight};
        Band footer;
        footer.rect = {1000, 10000, 6000, 200};
        footer.controls.push_back(ReportControl::pageNumber({5500, 0, 400, 200}, kArial9));
        layout.footer = footer;
        Band album;
        album.number = 1;
        album.rect = {0, 0, kAutoSize, kAutoSize};
        // The title is exactly one line high and the song list starts right below it, so an album
        // with n songs takes 1 + n lines. The same control later serves as the continued title.
        const ReportControl title = ReportControl::fieldText({0, 0, 3000, lineHeight}, "MOV:TITLE", "s45", kArial9);
        album.controls.push_back(title);
        album.controls.push_back(ReportControl::multiLine({200, lineHeight, 5000, kAutoSize}, "MOV:SONGS", kArial9));
        layout.details.push_back(album);
        layout.continuedTitle = title;
    }

    static FieldValues album(const std::string& title, int songs) {
        FieldValues values = titled(title);
        std::string list;
        // Every song ends with a line break, the last one too. The expected pages count no empty
        // line for it; with 39 songs such a line would push the album past its page.
        for (int k = 1; k <= songs; ++k) list += title + "-song-" + std::to_string(k) + "\r\n";
        values.setText("MOV:SONGS", list);
        return values;
    }

    int areaBottom() const { return kAreaTop + kAreaLines * lineHeight; }

    int lineHeight;
    ReportLayout layout;
};

TEST_P(TallBandTest, EveryLineOnceInOrderAndNothingBelowTheDetailArea) {
    const int songs = GetParam();
    Report report(layout);
    MemorySink sink;
    report.keepPagesIn(sink);
    ASSERT_TRUE(report.printBand(1, album("Before", 3)));  // four lines of the first page
    ASSERT_TRUE(report.printBand(1, album("Tall", songs)));
    // Has to be read before "After" is printed, because it gives the position of the latest band
    // only. For an album that continues on further pages it is the top of its first part.
    const int tallTop = report.lastBandPosition().y();
    ASSERT_TRUE(report.printBand(1, album("After", 1)));
    ASSERT_TRUE(report.endPage());

    // The pages as a reader expects them: an album goes on the rest of the
    // page when it fits there, else on a new page; an album taller than a
    // page continues on the next ones below its title and "(continued)".
    std::vector<QStringList> expected(1);
    int used = 0;
    // A small model of the page breaking rule, kept apart from the engine so that the two can be
    // compared. It appends the lines of one album to the expected pages, and used counts the lines
    // taken on the current page.
    auto place = [&](const QString& title, int albumSongs) {
        const int lines = 1 + albumSongs;
        if (used + lines > kAreaLines) {
            expected.emplace_back();
            used = 0;
        }
        expected.back() << title;
        ++used;
        for (int k = 1; k <= albumSongs; ++k) {
            // The test comes before a song is added, so a page filled exactly by the last song
            // gets no empty continuation. With 59 songs the first page takes the title and 39 of
            // them, and the next takes the continued title and 20.
            if (used == kAreaLines) {
                expected.push_back({title + " (continued)"});
                used = 1;
            }
            expected.back() << QStringLiteral("%1-song-%2").arg(title).arg(k);
            ++used;
        }
    };
    place("Before", 3);
    // "Before" has used four lines and left 36. Ten songs need 11 lines and fit, while 39 songs
    // need 40 and go to a new page, which they fill completely.
    const bool fitsRest = 1 + songs <= kAreaLines - 4;
    place("Tall", songs);
    place("After", 1);
    EXPECT_EQ(tallTop, fitsRest ? kAreaTop + 4 * lineHeight : kAreaTop);

    std::vector<QStringList> shown;
    for (const PageImage& page : sink.pages) {
        shown.emplace_back();
        for (const PageStep& step : page.steps()) {
            if (step.kind != PageStep::Kind::Text || step.rect.y() >= 10000) continue;  // the footer
            EXPECT_GE(step.rect.top(), kAreaTop) << step.text.toStdString();
            // Top plus height is the first row below the text, so it may equal the bottom of the
            // area but not exceed it.
            EXPECT_LE(step.rect.top() + step.rect.height(), areaBottom())
                << step.text.toStdString() << " on page " << page.number();
            shown.back() << step.text;
        }
    }
    // Compares the text of all pages at once, which catches lost, repeated or reordered lines as
    // well as a page break in the wrong place.
    EXPECT_EQ(shown, expected);
}

// Fits on the rest of the page, exactly fills an empty one, one and a half
// pages, four pages.
INSTANTIATE_TEST_SUITE_P(Heights, TallBandTest, ::testing::Values(10, 39, 59, 4 * 39));

TEST(ReportBandGroupTest, AnAlbumsBandsStayTogetherWhenTheyFitOnAPage) {
    ReportLayout layout = pagedLayout(6000, 1000);  // 3000 tall: three bands a page
    Band second = layout.details[0];
    second.number = 2;
    second.controls = {ReportControl::constant({50, 50, 1500, 200}, "Songs", kArial9)};
    layout.details.push_back(second);
    Report report(layout);
    MemorySink sink;
    report.keepPagesIn(sink);
    const std::vector<int> bands{1, 2};
    // This band and the first pair take the three rows of page 1, so the second pair has to open
    // page 2.
    ASSERT_TRUE(report.printBand(1, titled("Alone")));
    ASSERT_TRUE(report.printBands(bands, titled("Pair one")));  // fills the first page
    ASSERT_TRUE(report.printBands(bands, titled("Pair two")));
    EXPECT_EQ(report.pageNumber(), 2);
    // After printBands() the reported position is that of the group's first band; the second one
    // lies a row lower, at y = 2000.
    EXPECT_EQ(report.lastBandPosition(), QPoint(1000, 1000));
    ASSERT_TRUE(report.printBand(1, titled("Next")));
    ASSERT_TRUE(report.printBands(bands, titled("Pair three")));  // one row left on page 2: both go to page 3
    ASSERT_TRUE(report.endPage());
    ASSERT_EQ(sink.pages.size(), 3u);
    EXPECT_EQ(textsOf(sink.pages[0]).filter("Songs").size(), 1);
    EXPECT_EQ(textsOf(sink.pages[1]).filter("Songs").size(), 1);
    EXPECT_NE(findText(sink.pages[2], "Pair three"), nullptr);
    EXPECT_EQ(textsOf(sink.pages[2]).filter("Songs").size(), 1);
}

// One text with the alignment and width of its control, and the part of it that should be shown.
struct CutCase {
    const char* text;  // code-page bytes
    Align align;
    int width;
    const char* shown;  // code-page bytes
};

class TextCutTest : public ::testing::TestWithParam<CutCase> {};

// A text too long for its control shows as many whole characters as fit,
// from its beginning whatever the alignment.
TEST_P(TextCutTest, WholeCharactersFromTheBeginning) {
    const CutCase& c = GetParam();
    ReportLayout layout = pagedLayout(6000, 300);
    // Replaces the title, so the artist is the only text in the detail area and all ink found
    // there belongs to it.
    layout.details[0].controls = {
        ReportControl::fieldText({100, 0, c.width, 200}, "MOV:ARTIST", "s80", kArial9, c.align)};
    Report report(layout);
    MemorySink sink;
    report.keepPagesIn(sink);
    FieldValues values;
    values.setText("MOV:ARTIST", c.text);
    ASSERT_TRUE(report.printBand(1, values));
    ASSERT_TRUE(report.endPage());
    // Looks for the cut text itself, since the recorded step must already hold the shortened text
    // and not leave the cutting to the painter.
    const PageStep* step = findText(sink.pages.at(0), fromCodePage(c.shown));
    ASSERT_NE(step, nullptr) << textsOf(sink.pages.at(0)).join('|').toStdString();
    EXPECT_EQ(step->align, c.align);
    const ReportTextMetrics metrics(kArial9);
    EXPECT_LE(metrics.width(step->text), c.width);
    // The drawn text ends within the control: its ink stays inside.
    QImage image(QSize(850, 1100), QImage::Format_RGB32);
    QPainter painter(&image);
    // Painting the 8500 x 11000 sheet on 850 x 1100 pixels makes one pixel ten layout units, which
    // is what the divisions by 10 below rely on. A width of 1094 gives the limits 110 and 219.
    sink.pages[0].paint(painter, QRectF(0, 0, 850, 1100));
    painter.end();
    const int left = (1000 + 100) / 10;
    const int right = (1000 + 100 + c.width) / 10;
    // Rows 100 to 129 are exactly the band, which is 300 tall and starts at 1000, so ink from the
    // header and the footer is not counted.
    for (int y = 100; y < 130; ++y) {
        for (int x = 0; x < 850; ++x) {
            // Faint edge pixels are ignored, and the limits allow one pixel more on each side for
            // smoothing and rounding.
            if (qGray(image.pixel(x, y)) < 160) {
                EXPECT_GE(x, left - 1);
                EXPECT_LE(x, right + 1);
            }
        }
    }
}

// "Engineer Name That Goes On" and accented names at Arial 9 (a capital is
// about 80 mils wide, a small letter about 70).
INSTANTIATE_TEST_SUITE_P(
    Cuts, TextCutTest,
    ::testing::Values(
        CutCase{"Engineer Name That Goes On", Align::Left, 1094, "Engineer Name Th"},
        CutCase{"Engineer Name That Goes On", Align::Right, 1094, "Engineer Name Th"},
        CutCase{"Engineer Name That Goes On", Align::Center, 1094, "Engineer Name Th"},
        CutCase{"Short", Align::Right, 1094, "Short"},
        CutCase{"\xC9l\xE9onore \xC5ngstr\xF6m-M\xFCller", Align::Left, 1000, "\xC9l\xE9onore \xC5ngstr\xF6"},
        CutCase{"\xC9l\xE9onore \xC5ngstr\xF6m-M\xFCller", Align::Right, 1000, "\xC9l\xE9onore \xC5ngstr\xF6"},
        CutCase{"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80", Align::Left, 500,
                "\x80\x80\x80\x80\x80\x80\x80"}));

// Every kept page goes to the one spool file, however many there are, and
// the file goes when the list is cleared.
TEST(ReportImageFilesTest, KeptPagesGoToOneSpoolFileUntilTheListIsCleared) {
    gl::testing::TempDir dir;
    const QDir folder(QString::fromStdString(dir.path().string()));
    PageImageList list;
    Report report(pagedLayout(6000, 1000));
    report.setPagesToKeep(2, 4);
    ASSERT_TRUE(report.keepPageImages(list, folder.path()));
    // 26 bands at three to a page make nine pages, of which only pages 2 to 4 are kept.
    for (int k = 0; k < 26; ++k) ASSERT_TRUE(report.printBand(1, titled("Album " + std::to_string(k))));
    ASSERT_TRUE(report.endPage());
    report.close();
    ASSERT_EQ(list.size(), 3u);
    // The spool file may have no name until it is asked for.
    EXPECT_LE(folder.entryList(QDir::Files).size(), 1) << "one spool file, not one file per page";
    // Asking for the path may be what gives the file its name, so this comes before the check that
    // the file exists. The path is kept in a variable because it is needed again once the list has
    // been cleared.
    const QString spool = list.spoolPath();
    EXPECT_EQ(QFileInfo(spool).absolutePath(), folder.absolutePath());
    EXPECT_TRUE(QFileInfo::exists(spool));
    for (std::size_t index : {2u, 0u, 1u}) {  // read back in any order, as the preview does
        const std::optional<PageImage> page = list.page(index);
        ASSERT_TRUE(page.has_value()) << index;
        EXPECT_EQ(page->number(), int(index) + 2);
        // Entry 0 is page 2, which starts with Album 3, and entry 2 is page 4, which starts with
        // Album 9. The entries are read out of order so that a reader that only moves forward
        // would fail.
        EXPECT_NE(findText(*page, QString("Album %1").arg((index + 1) * 3)), nullptr) << index;
    }
    // An index past the last kept page gives no value instead of failing.
    EXPECT_FALSE(list.page(3).has_value());

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty());
}

TEST(ReportImageFilesTest, MissingFolderIsReported) {
    PageImageList list;
    Report report(pagedLayout(6000, 1000));
    // The folder is checked as soon as page images are requested, so the caller learns of the
    // problem before any band is printed.
    EXPECT_FALSE(report.keepPageImages(list, "/nonexistent/folder/for/pages"));
    EXPECT_FALSE(report.lastError().isEmpty());
}

}  // namespace
}  // namespace gl::platform

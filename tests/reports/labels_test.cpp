// The label and card layouts: menu texts, labels per row and per sheet, every
// album on the paper, placement of the first labels, and what each prints.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "reports/labels.h"
#include "tests/reports/report_fixture.h"

namespace gl::reports {
namespace {

// Prints label layouts from a catalogue held in memory and checks where each text lands on the
// previewed pages. Tests add albums, choose a layout by its procedure name through runLabels, and
// then read positions, fonts and texts from host.previewed. Numbered titles let titleSteps pick
// out one step per label.
class LabelsTest : public testing::ReportFixture {
protected:
    void runLabels(const char* procedure) {
        const auto variant = labelLayoutVariant(procedure);
        // A fatal assertion leaves only this helper, not the calling test, so after an unknown
        // name the test goes on without a new run.
        ASSERT_TRUE(variant.has_value()) << procedure;
        run(*variant);
    }
    // The zero padding makes text order equal number order, T002 before T010, up to 999 albums.
    // The other fields avoid a leading "T", because titleSteps recognises titles by that letter.
    void addNumbered(int count) {
        for (int i = 1; i <= count; ++i) {
            char title[16];
            std::snprintf(title, sizeof title, "T%03d", i);
            const std::int32_t n = add(title, "Artist");
            stored(n).LOCATION.set("Shelf");
            stored(n).LENGTH.set("45:00");
        }
    }
    // Title steps (bold italic) of every previewed page.
    std::vector<std::pair<int, platform::PageStep>> titleSteps() {
        // Keeps the page number with each step, since positions repeat from one sheet to the next.
        std::vector<std::pair<int, platform::PageStep>> out;
        for (const platform::PageImage& page : host.previewed)
            for (const platform::PageStep& step : page.steps())
                if (step.text.startsWith("T")) out.emplace_back(page.number(), step);
        return out;
    }
};

TEST_F(LabelsTest, SevenLayoutsInMenuOrderWithTheirTexts) {
    EXPECT_EQ(labelLayoutNames(),
              (std::vector<std::string>{"AUDIOCASSETTE5198", "AVERY5160", "BUSINESSCARDS5371", "DISKETTE5196",
                                        "NOTECARD5315", "RETURNADDRESS5167", "FILEFOLDER5066"}));
    EXPECT_EQ(labelLayoutMenuText("AVERY5160"), "Print Address Labels (1\" x 2.63\")");
    EXPECT_EQ(labelLayoutMenuText("AUDIOCASSETTE5198"), "Print Audio Cassette (1.67\" x 3.5\")");
    EXPECT_EQ(labelLayoutMenuText("RETURNADDRESS5167"), "Print Return Address Labels (.5\" x 1.75\")");
}

TEST_F(LabelsTest, SevenAddressLabelsFillTwoRowsAndOneLabel) {
    addNumbered(7);
    runLabels("AVERY5160");
    const auto titles = titleSteps();
    ASSERT_EQ(titles.size(), 7u);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Labels fill a row from left to right before moving down. Index 4 gives column 1 and row
        // 1, so x = 150 + 2802 + 73 = 3025 and y = 500 + 1000 + 135 = 1635.
        const int column = static_cast<int>(i % 3);
        const int row = static_cast<int>(i / 3);
        EXPECT_EQ(titles[i].second.rect.x(), 150 + column * 2802 + 73) << i;
        EXPECT_EQ(titles[i].second.rect.y(), 500 + row * 1000 + 135) << i;
        EXPECT_EQ(titles[i].second.font.weight, 700);
        EXPECT_TRUE(titles[i].second.font.italic);
    }
}

TEST_F(LabelsTest, LabelsPerRowAndPerSheetAndEveryAlbumOnThePaper) {
    struct Case {
        const char* procedure;
        int perRow;
        int perSheet;
        int paperHeight;
    };
    const Case cases[] = {
        {"AVERY5160", 3, 30, 11000},         {"BUSINESSCARDS5371", 2, 10, 11000}, {"DISKETTE5196", 3, 9, 11000},
        {"NOTECARD5315", 1, 1, 8500},        {"RETURNADDRESS5167", 4, 84, 11000}, {"FILEFOLDER5066", 2, 30, 11000},
        {"AUDIOCASSETTE5198", 2, 12, 11000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        // Drops the albums of the previous layout but keeps the first record, which is not an
        // album and never prints a label here.
        catalogue.records.resize(1);
        // One album more than a sheet holds, so the last one has to start page 2: 31 albums for a
        // layout of 30.
        addNumbered(c.perSheet + 1);
        runLabels(c.procedure);
        const auto titles = titleSteps();
        // The exact count also shows that the preview holds this run only, not pages from earlier
        // layouts.
        ASSERT_EQ(static_cast<int>(titles.size()), c.perSheet + 1);
        std::map<int, int> perPage;
        std::map<int, int> firstRow;
        for (const auto& [page, step] : titles) {
            ++perPage[page];
            // Titles on page 1 at the same height as the very first one make up the first row.
            if (page == 1 && step.rect.y() == titles[0].second.rect.y()) ++firstRow[page];
            EXPECT_LE(step.rect.bottom(), c.paperHeight);
        }
        EXPECT_EQ(firstRow[1], c.perRow);
        EXPECT_EQ(perPage[1], c.perSheet);
        EXPECT_EQ(perPage[2], 1);
        // Each label's other lines are on the paper too.
        for (const platform::PageImage& page : host.previewed)
            for (const platform::PageStep& step : page.steps()) EXPECT_LE(step.rect.bottom(), c.paperHeight);
    }
}

TEST_F(LabelsTest, AlbumWithoutArtistKeepsTheTitleLineInPlace) {
    const std::int32_t n = add("NoArtist", "");
    stored(n).LOCATION.set("Attic");
    runLabels("AUDIOCASSETTE5198");
    ASSERT_EQ(host.previewed.size(), 1u);
    const platform::PageImage& page = host.previewed[0];
    EXPECT_EQ(stepsWith(page, "NoArtist")[0].rect.y(), 500 + 135);
    // The location stays at y = 1854 whether or not there is an artist; the empty artist still
    // prints as an empty text instead of letting later lines move up.
    EXPECT_EQ(stepsWith(page, "Attic")[0].rect.y(), 500 + 1354);
    EXPECT_EQ(texts(page), (std::vector<std::string>{"NoArtist", "", "Attic"}));
}

TEST_F(LabelsTest, SixtyCharacterTitleIsCutTo45AndToTheFieldsWidth) {
    add(std::string(60, 'i'), "A");
    add(std::string(60, 'W'), "B");
    runLabels("AVERY5160");
    const std::vector<std::string> shown = texts(host.previewed[0]);
    // Each label prints three texts, so indexes 0 and 3 are the two titles. The "i" title comes
    // first because sorting ignores case; by character code, "W" would precede "i".
    EXPECT_EQ(shown[0], std::string(45, 'i'));
    // 45 capital Ws are wider than the 2458 of the title: as many as fit, whole.
    EXPECT_EQ(shown[3], std::string(shown[3].size(), 'W'));
    EXPECT_GT(shown[3].size(), 15u);
    EXPECT_LT(shown[3].size(), 45u);
}

TEST_F(LabelsTest, CassettePrintsLocationAndFileFolderPrintsLengthRightAligned) {
    const std::int32_t n = add("Album", "Band");
    stored(n).LOCATION.set("Box 3");
    stored(n).LENGTH.set("41:10");
    runLabels("AUDIOCASSETTE5198");
    EXPECT_EQ(texts(host.previewed[0]), (std::vector<std::string>{"Album", "Band", "Box 3"}));
    runLabels("FILEFOLDER5066");
    const platform::PageImage& folder = host.previewed[0];
    // The same album now shows its length where the cassette label showed its location; neither
    // layout prints both.
    EXPECT_EQ(texts(folder), (std::vector<std::string>{"Album", "Band", "41:10"}));
    EXPECT_EQ(stepsWith(folder, "41:10")[0].align, platform::Align::Right);
}

TEST_F(LabelsTest, BusinessCardContentsStartAtTheOffsetInsideTheirCell) {
    addNumbered(2);
    runLabels("BUSINESSCARDS5371");
    const auto titles = titleSteps();
    ASSERT_EQ(titles.size(), 2u);
    // The first title lies at 750 + 10 + 219 = 979; the second, one cell further right, at 979 +
    // 3510 = 4489. The 10 is added inside each cell and does not widen the step between cells.
    EXPECT_EQ(titles[0].second.rect.x(), 750 + 10 + 219);
    EXPECT_EQ(titles[1].second.rect.x(), 750 + 3510 + 10 + 219);
    EXPECT_EQ(titles[0].second.rect.y(), 500 + 10 + 385);
}

}  // namespace
}  // namespace gl::reports

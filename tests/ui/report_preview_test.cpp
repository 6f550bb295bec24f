/*
 * Checks the report preview at two levels: the page, grid and zoom arithmetic of PreviewModel on
 * its own, and the window that REPORTPREVIEW opens over a list of page images. The window tests
 * queue handlers first and then call REPORTPREVIEW, which blocks until the window closes. The
 * handlers run in the order queued, one at a time; most check what the previous step left behind
 * and then trigger one further change. The last handler has to end the window, and response then
 * tells printing (1) from leaving without printing (2). Where a test needs a position on screen,
 * it builds a second PreviewModel with the same grid and converts its rectangles to pixels.
 */
#include "ui/report_preview.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QSpinBox>
#include <QStatusBar>

#include "platform/dialog_units.h"
#include "tests/ui/window_input.h"
#include "tests/support/temp_dir.h"

namespace gl::ui {
namespace {

using namespace gl::reports;

using platform::EventKind;
using platform::Window;
using reports::testing::click;
using reports::testing::ScriptedDesktop;

constexpr const char* kPreview = "PREVIEW:WINDOW";

// ------------------------------------------------------------ model

// Natural size of a letter page at 96 DPI in the preview window's dialog units.
QSize letterUnits() {
    // The pixel size is 8.5 x 96 = 816 by 11 x 96 = 1056. Dialog units depend on the font, so a
    // different font here would give other thumbnail positions than the window's.
    return platform::pixelsToUnits(QSize(816, 1056), platform::dialogBaseUnits({"MS Sans Serif", 10, false, false}));
}

// Sets the grid fields directly, so rebuildThumbnails has to follow before the model's thumbnail
// count agrees with them: 2 across and 2 down give 4. The current page stays at its starting
// value, page 1.
PreviewModel gridModel(int pages, int across, int down) {
    PreviewModel model(pages, letterUnits());
    model.PAGESACROSS = across;
    model.PAGESDOWN = down;
    model.rebuildThumbnails();
    return model;
}

TEST(PreviewModelTest, TenPagesOnATwoByTwoGrid) {
    PreviewModel model = gridModel(10, 2, 2);
    EXPECT_EQ(model.THUMBNAILSPRESENT, 4);
    EXPECT_EQ(model.FILLTHUMBNAILS().pageText, "Pages 1-4 of 10");
    EXPECT_FALSE(model.FILLTHUMBNAILS().previousEnabled);
    // In the grid a step is a whole screen of thumbnails, so the first page shown goes from 1 to 5
    // and then to 9.
    model.GETNEXTPAGE();
    EXPECT_EQ(model.FILLTHUMBNAILS().pageText, "Pages 5-8 of 10");
    model.GETNEXTPAGE();
    const ThumbnailFill last = model.FILLTHUMBNAILS();
    EXPECT_EQ(last.pageText, "Pages 9-10 of 10");
    // A 0 stands for a thumbnail that has no page. The vector keeps one entry for each place in
    // the grid, even on a last screen that is only partly filled.
    EXPECT_EQ(last.pages, (std::vector<int>{9, 10, 0, 0}));  // two thumbnails hidden
    EXPECT_FALSE(last.nextEnabled);
    EXPECT_TRUE(last.previousEnabled);
    // Another step would start at 13, beyond page 10. The page is not pulled to 10 but left at 9,
    // so the last screen keeps showing both of its pages.
    model.GETNEXTPAGE();
    EXPECT_EQ(model.CURRENTPAGE, 9);  // stays
    model.GETPREVPAGE();
    EXPECT_EQ(model.FILLTHUMBNAILS().pageText, "Pages 5-8 of 10");
}

TEST(PreviewModelTest, PreviousAfterAJumpStopsAtPageOne) {
    PreviewModel model = gridModel(10, 2, 2);
    // Page 3 is not the start of a regular screen. Going back by 4 would give -1, which is raised
    // to 1.
    model.CURRENTPAGE = 3;
    model.GETPREVPAGE();
    EXPECT_EQ(model.CURRENTPAGE, 1);
    EXPECT_EQ(model.FILLTHUMBNAILS().pageText, "Pages 1-4 of 10");
}

TEST(PreviewModelTest, ClickingAThumbnailZoomsToItsPageAtPageWidth) {
    PreviewModel model = gridModel(10, 2, 2);
    model.CURRENTPAGE = 5;
    // Thumbnails are counted from 1, so the third one on a screen that starts at page 5 is 5 + 3 -
    // 1 = 7. The click also changes the mode, and the separate zoom flags have to follow it.
    model.clickThumbnail(3);
    EXPECT_EQ(model.CURRENTPAGE, 7);
    EXPECT_EQ(model.mode(), ZoomMode::PageWidth);
    EXPECT_EQ(model.ZOOMNOZOOM, 0);
    EXPECT_EQ(model.ZOOMPAGEWIDTH, 1);
}

TEST(PreviewModelTest, PageTexts) {
    EXPECT_EQ(gridModel(1, 1, 1).FILLTHUMBNAILS().pageText, "Page 1 of 1");
    EXPECT_FALSE(gridModel(1, 1, 1).FILLTHUMBNAILS().setPagingButtons);
    PreviewModel atEnd = gridModel(10, 3, 1);
    // Three thumbnails starting at page 10 have only one page to show, so the text takes its
    // singular form instead of naming a range.
    atEnd.CURRENTPAGE = 10;
    EXPECT_EQ(atEnd.FILLTHUMBNAILS().pageText, "Page 10 of 10");
    PreviewModel single = gridModel(10, 1, 1);
    single.CURRENTPAGE = 4;
    EXPECT_EQ(single.FILLTHUMBNAILS().pageText, "Page 4 of 10");
}

TEST(PreviewModelTest, ZoomedPagingStepsByOneWithinTheReport) {
    PreviewModel model(3, letterUnits());
    // While zoomed, a single page is shown and paging moves by one. Going back from page 1 stays
    // there; three steps forward give 2, 3 and again 3, the last page.
    model.setMode(ZoomMode::Zoom100);
    model.GETPREVPAGE();
    EXPECT_EQ(model.CURRENTPAGE, 1);
    model.GETNEXTPAGE();
    model.GETNEXTPAGE();
    model.GETNEXTPAGE();
    EXPECT_EQ(model.CURRENTPAGE, 3);
}

// One grid and window size with the thumbnail size expected from it: image is the page's natural
// size, across and down are the grid, and width and height are the expected result.
struct ThumbCase {
    QSize image;
    int windowWidth;
    int windowHeight;
    int across;
    int down;
    int width;
    int height;
};

class ThumbnailSizeTest : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(ThumbnailSizeTest, KeepsThePageShapeInsideTheCell) {
    const ThumbCase& c = GetParam();
    PreviewModel model(10, c.image);
    model.PAGESACROSS = c.across;
    model.PAGESDOWN = c.down;
    // This call both returns the rectangles and stores the common thumbnail size in the model, so
    // the size can be checked only after it. The rectangles run row by row, which is why the
    // second row starts at index across. In the 2 x 2 case with 74 by 97 thumbnails, the second
    // column starts at 1 + 74 + 3 = 78 and the second row at 1 + 97 + 3 = 101.
    const std::vector<QRect> rects = model.POSITIONTHUMBNAILS(c.windowWidth, c.windowHeight);
    EXPECT_EQ(model.THUMBNAILWIDTH, c.width);
    EXPECT_EQ(model.THUMBNAILHEIGHT, c.height);
    ASSERT_EQ(rects.size(), static_cast<std::size_t>(c.across * c.down));
    EXPECT_EQ(rects.front().topLeft(), QPoint(1, 1));
    if (c.across > 1) {
        EXPECT_EQ(rects[1].x(), 1 + c.width + 3);
    }
    if (c.down > 1) {
        EXPECT_EQ(rects[static_cast<std::size_t>(c.across)].y(), 1 + c.height + 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ThumbnailSizeTest,
                         ::testing::Values(
                             // A tall page in a wide cell keeps the cell's height (198) and narrows: 198 / (264/204).
                             ThumbCase{{204, 264}, 300, 218, 1, 1, 153, 198},
                             // A wide page in a tall cell keeps the width (98) and lowers: 98 * (204/264).
                             ThumbCase{{264, 204}, 100, 318, 1, 1, 98, 75},
                             // 2 x 2: cells (300-5)/2 = 147 by (218-18-5)/2 = 97, the page narrows to 97 / 1.294.
                             ThumbCase{{204, 264}, 300, 218, 2, 2, 74, 97},
                             // A window smaller than the gaps still gets thumbnails.
                             ThumbCase{{204, 264}, 3, 10, 2, 2, 1, 1}));

TEST(PreviewModelTest, ZoomRatiosAndTexts) {
    PreviewModel model(2, QSize(204, 264));
    model.setMode(ZoomMode::PageWidth);
    // The ratio is worked out here, not in setMode, because page width depends on the room
    // available: 408 / 204 = 2.0, which also doubles the height from 264 to 528.
    EXPECT_EQ(model.CONFIGUREZOOMRATIO(408), "Zoom (Page Width)");
    EXPECT_DOUBLE_EQ(model.ZOOMMODIFIER, 2.0);
    EXPECT_EQ(model.zoomedSize(), QSize(408, 528));
    model.setMode(ZoomMode::Zoom75);
    // A fixed percentage ignores the width passed in, so the same 408 now gives 0.75.
    EXPECT_EQ(model.CONFIGUREZOOMRATIO(408), "Zoom (75%)");
    EXPECT_DOUBLE_EQ(model.ZOOMMODIFIER, 0.75);
    model.setMode(ZoomMode::Zoom300);
    EXPECT_EQ(model.CONFIGUREZOOMRATIO(408), "Zoom (300%)");
}

TEST(PreviewModelTest, PopupMenuMarksTheCurrentMode) {
    PreviewModel model(2, QSize(204, 264));
    // Each item carries its own mark, + for checked and - for unchecked, and exactly one is
    // checked. The second entry is a bare - and has to stay so in every mode, since that is what
    // makes it a separator.
    EXPECT_EQ(model.zoomPopupMenu(), "+No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|-300%");
    model.setMode(ZoomMode::Zoom75);
    EXPECT_EQ(model.zoomPopupMenu(), "-No Zoom|-|-Page Width|-50%|+75%|-100%|-200%|-300%");
    model.setMode(ZoomMode::Zoom300);
    EXPECT_EQ(model.zoomPopupMenu(), "-No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|+300%");
    // The separator stays a separator, and the checked item parses as checked.
    const auto items = platform::parsePopupMenu(model.zoomPopupMenu());
    ASSERT_EQ(items.size(), 8u);
    EXPECT_TRUE(items[1].text.empty());
    EXPECT_TRUE(items[7].checked);
}

TEST(PreviewModelTest, SpinValuesOutsideTheRangeBecomeTheLimit) {
    EXPECT_EQ(clampToRange(15, 1, 10), 10);
    EXPECT_EQ(clampToRange(0, 1, 10), 1);
    EXPECT_EQ(clampToRange(-3, 1, 10), 1);
    EXPECT_EQ(clampToRange(7, 1, 10), 7);
}

// ------------------------------------------------------------ window

// A report of `pages` pages, one band each, kept as page images.
class PreviewWindowTest : public ::testing::Test {
protected:
    // Fills list with the given number of page images. The band is as high as the detail area,
    // 9000, so each printed band takes a page of its own. A failed ASSERT in here leaves only this
    // helper, not the test that called it.
    void layOut(int pages) {
        platform::ReportLayout layout;
        layout.detailArea = {1000, 1000, 6500, 9000};
        platform::Band band;
        band.number = 1;
        band.rect = {0, 0, platform::kAutoSize, 9000};
        band.controls.push_back(
            platform::ReportControl::fieldText({0, 0, 4000, 300}, "MOV:TITLE", "s45", {"Arial", 16, 700, false, {}}));
        layout.details.push_back(band);
        m_report = std::make_unique<platform::Report>(layout);
        // Must come before the first band is printed, so that the pages go into list as images in
        // the temporary folder.
        ASSERT_TRUE(m_report->keepPageImages(list, QString::fromStdString(dir.path().string())));
        for (int k = 1; k <= pages; ++k) {
            platform::FieldValues values;
            values.setText("MOV:TITLE", "Page body " + std::to_string(k));
            ASSERT_TRUE(m_report->printBand(1, values));
        }
        // The last page has no following band to push it out, so it is finished explicitly.
        ASSERT_TRUE(m_report->endPage());
    }

    static std::string status(Window& w, int part) { return w.statusText(part); }
    // Gives null when the control is not a spin box. The handlers use the result directly, so pass
    // only the ids of spin boxes.
    static QSpinBox* spin(Window& w, int control) { return qobject_cast<QSpinBox*>(w.controlWidget(control)); }

    // The folder and the list are declared before m_report and so outlive it: members are
    // destroyed in reverse order, and the report was given both.
    gl::testing::TempDir dir;
    platform::PageImageList list;
    ScriptedDesktop ui;
    // Starts at 0, which is neither of the two answers, so an expectation of 1 or 2 also shows
    // that REPORTPREVIEW set it.
    std::int32_t response = 0;

private:
    std::unique_ptr<platform::Report> m_report;
};

TEST_F(PreviewWindowTest, OnePageDisablesSpinBoxesAndViewMenu) {
    layOut(1);
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(w.caption(), "Report Preview");
        EXPECT_FALSE(w.isEnabled(kPreviewPageSpin));
        EXPECT_FALSE(w.isEnabled(kPreviewAcrossSpin));
        EXPECT_FALSE(w.isEnabled(kPreviewDownSpin));
        EXPECT_FALSE(w.isEnabled(kPreviewViewMenu));
        EXPECT_FALSE(w.isEnabled(kPreviewNextItem));
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Page 1 of 1");
        EXPECT_EQ(status(w, kPreviewZoomTextPart), "No Zoom");
        click(w, kPreviewExitButton);
    });
    REPORTPREVIEW(ui.desktop, list, response);
    EXPECT_EQ(response, 2);
}

TEST_F(PreviewWindowTest, GridPagingThroughTheWindow) {
    layOut(10);
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_TRUE(w.isEnabled(kPreviewPageSpin));
        EXPECT_EQ(w.controlWidget(kPreviewPageSpin)->toolTip().toStdString(), "Enter a page number from 1 to 10");
        EXPECT_FALSE(w.isEnabled(kPreviewPreviousItem));
        spin(w, kPreviewAcrossSpin)->setValue(2);
    });
    // The grid is changed one side per handler, so the window has dealt with the 2 columns before
    // it gets the 2 rows. The next handler then finds the full 2 x 2 grid.
    ui.script.onWindow(kPreview, [](Window& w) { spin(w, kPreviewDownSpin)->setValue(2); });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Pages 1-4 of 10");
        w.post(EventKind::Accepted, kPreviewNextItem);
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Pages 5-8 of 10");
        EXPECT_TRUE(w.isEnabled(kPreviewPreviousItem));
        // The paging keys have to do the same as the menu items: Page Down moves the screen from 5
        // to 9 here, and Page Up in the next handler brings it back to 5.
        w.post(EventKind::AlertKey, 0, platform::kPageDownKey);
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Pages 9-10 of 10");
        EXPECT_FALSE(w.isEnabled(kPreviewNextItem));
        w.post(EventKind::AlertKey, 0, platform::kPageUpKey);
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Pages 5-8 of 10");
        w.post(EventKind::CloseWindow);
    });
    REPORTPREVIEW(ui.desktop, list, response);
    EXPECT_EQ(response, 2) << "closing the window answers not to print";
}

TEST_F(PreviewWindowTest, JumpThenPreviousShowsPageOneOnwards) {
    layOut(10);
    ui.script.onWindow(kPreview, [](Window& w) { spin(w, kPreviewAcrossSpin)->setValue(2); });
    ui.script.onWindow(kPreview, [](Window& w) { spin(w, kPreviewDownSpin)->setValue(2); });
    ui.script.onWindow(kPreview, [](Window& w) { w.post(EventKind::Accepted, kPreviewJumpItem); });
    ui.script.onWindow("JUMPWINDOW", [](Window& jump) {
        EXPECT_EQ(spin(jump, kJumpPageSpin)->value(), 1);
        spin(jump, kJumpPageSpin)->setValue(3);
    });
    // OK is clicked in a handler of its own, after the jump window has had its turn to take in the
    // new page number.
    ui.script.onWindow("JUMPWINDOW", [](Window& jump) { click(jump, kJumpOk); });
    ui.script.onWindow(kPreview, [](Window& w) {
        // A jump starts the screen at the chosen page itself, not at the start of the regular
        // screen that contains it. Going back 4 from page 3 then stops at page 1.
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Pages 3-6 of 10");
        w.post(EventKind::Accepted, kPreviewPreviousItem);
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Pages 1-4 of 10");
        click(w, kPreviewPrintButton);
    });
    REPORTPREVIEW(ui.desktop, list, response);
    EXPECT_EQ(response, 1);
}

TEST_F(PreviewWindowTest, ClickingTheThirdThumbnailFromPageFiveShowsPageSevenAtPageWidth) {
    layOut(10);
    ui.script.onWindow(kPreview, [](Window& w) { spin(w, kPreviewAcrossSpin)->setValue(2); });
    ui.script.onWindow(kPreview, [](Window& w) { spin(w, kPreviewDownSpin)->setValue(2); });
    ui.script.onWindow(kPreview, [](Window& w) { w.post(EventKind::Accepted, kPreviewNextItem); });
    ui.script.onWindow(kPreview, [](Window& w) {
        // Where the third thumbnail lies, by the same arithmetic the window uses.
        PreviewModel model(10, letterUnits());
        model.PAGESACROSS = 2;
        model.PAGESDOWN = 2;
        // Index 2 is the third thumbnail, the left one in the second row. The model works in
        // dialog units while the mouse click needs pixels, hence the conversion with the window's
        // own base units.
        const QRect third = model.POSITIONTHUMBNAILS(w.geometry().width(), w.geometry().height())[2];
        auto* surface = w.widget()->findChild<QWidget*>("previewSurface");
        ASSERT_NE(surface, nullptr);
        const QPoint at = platform::unitsToPixels(third, w.baseUnits()).center();
        QTest::mouseClick(surface, Qt::LeftButton, {}, at);
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Page 7 of 10");
        EXPECT_EQ(status(w, kPreviewZoomTextPart), "Zoom (Page Width)");
        EXPECT_TRUE(w.isChecked(kPreviewPageWidthItem));
        EXPECT_FALSE(w.isChecked(kPreviewNoZoomItem));
        auto* page = w.widget()->findChild<QWidget*>("zoomedPage");
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 20));  // back to the thumbnails
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewZoomTextPart), "No Zoom");
        // Leaving the zoom keeps page 7 as the first page shown, so the grid reads 7-10 and does
        // not return to the earlier 5-8.
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Pages 7-10 of 10") << "the grid is rebuilt";
        w.post(EventKind::Accepted, kPreviewExitItem);
    });
    REPORTPREVIEW(ui.desktop, list, response);
    EXPECT_EQ(response, 2);
}

TEST_F(PreviewWindowTest, ThumbnailsAreDrawnWhereTheGridArithmeticPutsThem) {
    layOut(10);
    ui.script.onWindow(kPreview, [](Window& w) { spin(w, kPreviewAcrossSpin)->setValue(2); });
    ui.script.onWindow(kPreview, [](Window& w) { spin(w, kPreviewDownSpin)->setValue(2); });
    // Two steps of 4 lead from page 1 to page 9, the screen with two pages and two empty places,
    // so one picture shows both cases.
    ui.script.onWindow(kPreview, [](Window& w) { w.post(EventKind::AlertKey, 0, platform::kPageDownKey); });
    ui.script.onWindow(kPreview, [](Window& w) { w.post(EventKind::AlertKey, 0, platform::kPageDownKey); });
    ui.script.onWindow(kPreview, [](Window& w) {
        ASSERT_EQ(status(w, kPreviewPageTextPart), "Pages 9-10 of 10");
        PreviewModel model(10, letterUnits());
        model.PAGESACROSS = 2;
        model.PAGESDOWN = 2;
        const std::vector<QRect> cells = model.POSITIONTHUMBNAILS(w.geometry().width(), w.geometry().height());
        auto* surface = w.widget()->findChild<QWidget*>("previewSurface");
        ASSERT_NE(surface, nullptr);
        const QImage shot = surface->grab().toImage();
        // Setting this environment variable to a file name saves a picture of the whole window for
        // looking at; the checks do not depend on it.
        if (const char* out = std::getenv("GL_PREVIEW_SHOT")) w.widget()->grab().save(out);
        auto px = [&](QPoint at) { return QColor(shot.pixel(at)); };
        const QRect first = platform::unitsToPixels(cells[0], w.baseUnits());
        const QRect second = platform::unitsToPixels(cells[1], w.baseUnits());
        const QRect third = platform::unitsToPixels(cells[2], w.baseUnits());
        // Thumbnails 1 and 2 show pages 9 and 10 on white sheets with a black outline.
        EXPECT_EQ(px(first.topLeft() + QPoint(first.width() - 4, first.height() - 4)), QColor(Qt::white));
        EXPECT_EQ(px(second.topLeft() + QPoint(second.width() - 4, second.height() - 4)), QColor(Qt::white));
        EXPECT_EQ(px(first.topLeft()), QColor(Qt::black));
        // Between them and where thumbnails 3 and 4 would be (beyond the last page): the gray background.
        EXPECT_EQ(px(QPoint(first.right() + 2, first.center().y())), QColor(128, 128, 128));
        EXPECT_EQ(px(third.center()), QColor(128, 128, 128));
        w.post(EventKind::CloseWindow);
    });
    REPORTPREVIEW(ui.desktop, list, response);
}

TEST_F(PreviewWindowTest, ResizingRedrawsTheThumbnailsForTheNewSize) {
    layOut(3);
    int widthBefore = 0;
    ui.script.onWindow(kPreview, [&](Window& w) {
        widthBefore = w.geometry().width();
        w.widget()->resize(w.widget()->size() / 2);  // the user makes the window smaller
    });
    // Runs after the window has handled the resize. The expected cell is computed from the new
    // geometry, and a thumbnail still drawn at the old, larger size would cover the point 3 pixels
    // to its right that has to be gray.
    ui.script.onWindow(kPreview, [&](Window& w) {
        ASSERT_LT(w.geometry().width(), widthBefore);
        PreviewModel model(3, letterUnits());
        const QRect cell = model.POSITIONTHUMBNAILS(w.geometry().width(), w.geometry().height())[0];
        const QRect pixels = platform::unitsToPixels(cell, w.baseUnits());
        auto* surface = w.widget()->findChild<QWidget*>("previewSurface");
        ASSERT_NE(surface, nullptr);
        ASSERT_GE(surface->width(), pixels.right() + 3);
        const QImage shot = surface->grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(pixels.right() - 3, pixels.bottom() - 3)), QColor(Qt::white));
        EXPECT_EQ(QColor(shot.pixel(pixels.right() + 3, pixels.center().y())), QColor(128, 128, 128));
        w.post(EventKind::CloseWindow);
    });
    REPORTPREVIEW(ui.desktop, list, response);
}

TEST_F(PreviewWindowTest, TypingFifteenIntoATenPageSpinBoxGivesTen) {
    layOut(10);
    // The value is set beyond the limit in one step and read in the next, after the window has
    // answered the change. Both the box and the page shown must then be at 10; the 0 for the
    // columns is raised to 1 in the same way.
    ui.script.onWindow(kPreview, [](Window& w) { spin(w, kPreviewPageSpin)->setValue(15); });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(spin(w, kPreviewPageSpin)->value(), 10);
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Page 10 of 10");
        spin(w, kPreviewAcrossSpin)->setValue(0);
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(spin(w, kPreviewAcrossSpin)->value(), 1);
        w.post(EventKind::CloseWindow);
    });
    REPORTPREVIEW(ui.desktop, list, response);
}

TEST_F(PreviewWindowTest, ZoomButtonOffersThePopupMenu) {
    layOut(3);
    // The answer counts the choices from 1 and skips the separator: No Zoom, Page Width, 50%, 75%,
    // 100%. Answers are used in the order queued, so the second click on the button gets the 0.
    ui.script.answerPopup(5);  // 100 %
    ui.script.answerPopup(0);  // then no choice, which changes nothing
    ui.script.onWindow(kPreview, [](Window& w) { click(w, kPreviewZoomButton); });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewZoomTextPart), "Zoom (100%)");
        EXPECT_TRUE(w.isChecked(kPreview100Item));
        click(w, kPreviewZoomButton);
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewZoomTextPart), "Zoom (100%)");
        w.post(EventKind::Accepted, kPreview50Item);
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewZoomTextPart), "Zoom (50%)");
        EXPECT_FALSE(w.isChecked(kPreview100Item));
        spin(w, kPreviewDownSpin)->setValue(2);  // a grid change returns to the thumbnails
    });
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewZoomTextPart), "No Zoom");
        // One column by two rows holds two of the three pages.
        EXPECT_EQ(status(w, kPreviewPageTextPart), "Pages 1-2 of 3");
        w.post(EventKind::CloseWindow);
    });
    REPORTPREVIEW(ui.desktop, list, response);
}

TEST_F(PreviewWindowTest, SaveAsPdfKeepsThePreviewOpen) {
    layOut(2);
    const std::string pdf = dir.file("saved.pdf");
    ui.script.answerFileDialog(pdf);
    ui.script.onWindow(kPreview, [](Window& w) { w.post(EventKind::Accepted, kPreviewSavePdfItem); });
    // The save command was only posted by the handler before, so the file can be looked for no
    // earlier than here. That this handler runs at all shows that saving left the window open, and
    // the empty message list shows that no message box came up.
    ui.script.onWindow(kPreview, [&](Window& w) {
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(pdf)));
        EXPECT_TRUE(ui.script.messages().empty());
        w.post(EventKind::Accepted, kPreviewExitItem);
    });
    REPORTPREVIEW(ui.desktop, list, response);
    ASSERT_EQ(ui.script.fileDialogs().size(), 1u);
    EXPECT_TRUE(ui.script.fileDialogs()[0].save);
    EXPECT_EQ(response, 2);
}

// A menu item's help shows in the status bar's first part while it is the
// current item, as a person moving through the menu sees it.
TEST_F(PreviewWindowTest, StatusHelpOfTheCurrentMenuItemShowsInTheStatusBar) {
    // More than one page is needed, because the View menu is disabled for a single page.
    layOut(3);
    ui.script.onWindow(kPreview, [](Window& w) {
        auto* view = w.widget()->findChild<QMenu*>(QString("ctl_%1").arg(kPreviewViewMenu));
        auto* bar = w.widget()->findChild<QMenuBar*>("menubar");
        ASSERT_NE(view, nullptr);
        ASSERT_NE(bar, nullptr);
        bar->setActiveAction(view->menuAction());  // opened from the menu bar, as by a click on "View"
        // The menu has to be on screen before the key presses are sent to it. The first Down then
        // makes its first item current.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(status(w, 1), "View the next page or pages of the report");
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(status(w, 1), "Change the number of pages displayed");
        // The menu is closed before the Exit button is clicked, so that no open popup stands in
        // the way.
        view->hide();
        click(w, kPreviewExitButton);
    });
    REPORTPREVIEW(ui.desktop, list, response);
    EXPECT_EQ(response, 2);
}

TEST_F(PreviewWindowTest, EmptyListShowsThatNoPageIsInTheRange) {
    // No pages are laid out here, so list is empty when the window opens.
    ui.script.onWindow(kPreview, [](Window& w) {
        EXPECT_EQ(status(w, kPreviewPageTextPart), "No pages in the chosen range");
        EXPECT_FALSE(w.isEnabled(kPreviewPrintButton));
        EXPECT_FALSE(w.isEnabled(kPreviewPrintItem));
        EXPECT_FALSE(w.isEnabled(kPreviewViewMenu));
        auto* notice = w.widget()->findChild<QWidget*>("noPagesNotice");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        w.post(EventKind::Accepted, kPreviewPrintItem);  // refused: nothing to print
    });
    // This handler is reached only if the posted print command left the window open. Had it been
    // carried out, the answer would be 1 instead of the 2 expected below.
    ui.script.onWindow(kPreview, [](Window& w) { click(w, kPreviewExitButton); });
    REPORTPREVIEW(ui.desktop, list, response);
    EXPECT_EQ(response, 2);
}

}  // namespace
}  // namespace gl::ui

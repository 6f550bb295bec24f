// Windows open wholly on the screen: the picture window on a scan far larger
// than the screen (scaled down, keeping its shape, OK within reach and
// working) and the report preview. Offscreen the screen is the platform's
// small one; under Xvfb (tests/scripts/xvfb_focus.sh) it is 1280 x 1024 with
// a window manager's frames around the windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "catalog/album_record.h"
#include "platform/widgets/report_demo.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"
#include "ui/report_preview.h"
#include "tests/support/temp_dir.h"
#include "ui/graphic_window.h"

namespace gl::testing {
namespace {

using platform::Window;

// The window's outer frame (with the window manager's decoration once it
// has one) lies inside the screen's free area.
void expectWhollyOnScreen(Window& w) {
    QWidget* frame = w.widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QTest::qWait(100);  // a window manager frames the window after mapping it
    const QScreen* screen = frame->screen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    const QRect outer = frame->frameGeometry();
    EXPECT_TRUE(room.contains(outer)) << "window at " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                      << outer.height() << " on a screen of " << room.width() << "x" << room.height();
}

class WindowPlacementTest : public ::testing::Test {
protected:
    WindowPlacementTest() {
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
    }
    std::string picture(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::red);  // the top left quarter
        painter.end();
        const std::string path = dir.file("scan.png");
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    TempDir dir;
    platform::ScriptedInteraction script;
    platform::Desktop desktop{script};
};

TEST_F(WindowPlacementTest, AScanLargerThanTheScreenIsShownScaledDownWithOkInReach) {
    const struct {
        QSize size;
        const char* name;
    } scans[] = {{QSize(3000, 3000), "3000 x 3000"}, {QSize(4500, 1500), "3:1 banner"}};
    for (const auto& scan : scans) {
        SCOPED_TRACE(scan.name);
        catalog::AlbumRecord album;
        album.clear();
        album.GRAPHICFILE.set(picture(scan.size));
        bool seen = false;
        script.onWindow("VIEWGRAPHIC", [&seen, &scan](Window& w) {
            seen = true;
            QApplication::setActiveWindow(w.widget());
            expectWhollyOnScreen(w);
            QWidget* image = w.controlWidget(ui::kGraphicImage);
            QWidget* ok = w.controlWidget(ui::kGraphicOk);
            const QSize shown = image->size();
            EXPECT_LT(shown.width(), scan.size.width());
            const double wanted = double(scan.size.width()) / scan.size.height();
            EXPECT_NEAR(double(shown.width()) / shown.height(), wanted, 0.05) << "keeps its shape";
            const QRect screen = w.widget()->screen()->availableGeometry();
            const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            EXPECT_TRUE(screen.contains(okOnScreen)) << "OK is within reach";
            EXPECT_GT(okOnScreen.top(), image->mapToGlobal(QPoint(0, 0)).y() + shown.height() - 1)
                << "OK below the picture";
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        ui::VIEWGRAPHIC(desktop, album);
        EXPECT_TRUE(seen);
    }
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

TEST_F(WindowPlacementTest, TheReportPreviewOpensWhollyOnTheScreen) {
    QTemporaryDir pages;
    ASSERT_TRUE(pages.isValid());
    platform::PageImageList list;
    platform::Report report(platform::demoReportLayout());
    ASSERT_TRUE(report.keepPageImages(list, pages.path()));
    ASSERT_TRUE(platform::layOutDemoReport(report, 60));
    bool seen = false;
    script.onWindow("PREVIEW:WINDOW", [&seen](Window& w) {
        seen = true;
        QApplication::setActiveWindow(w.widget());
        expectWhollyOnScreen(w);
        QWidget* exit = w.controlWidget(ui::kPreviewExitButton);
        ASSERT_NE(exit, nullptr);
        const QRect exitOnScreen(exit->mapToGlobal(QPoint(0, 0)), exit->size());
        EXPECT_TRUE(w.widget()->screen()->availableGeometry().contains(exitOnScreen));
        QTest::mouseClick(exit, Qt::LeftButton);
    });
    std::int32_t response = 0;
    ui::REPORTPREVIEW(desktop, list, response);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

}  // namespace
}  // namespace gl::testing

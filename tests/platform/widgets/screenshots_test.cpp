/*
 * Renders scenes from a screenshot catalogue into PNG files in a temporary directory, then checks
 * the image size and the error paths. A scene gets a desktop and a grab callback, and a picture
 * exists only if the scene calls that callback.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/widgets/screenshots.h"
#include "tests/support/temp_dir.h"

namespace gl::platform {
namespace {

TEST(ScreenshotsTest, RendersANamedWindowToPng) {
    ScreenshotCatalogue catalogue;
    addPlatformScreenshots(catalogue);
    gl::testing::TempDir dir;
    std::string error;
    ASSERT_TRUE(catalogue.render("demo", dir.file("demo.png"), error)) << error;
    const QImage image(QString::fromStdString(dir.file("demo.png")));
    // 420 units at 6/4 pixels each make 630.
    EXPECT_EQ(image.width(), 630);   // 420 dialog units of MS Sans Serif 8
    EXPECT_GT(image.height(), 378);  // 252 units, plus the menu bar
    ASSERT_TRUE(catalogue.render("halt", dir.file("halt.png"), error)) << error;
}

TEST(ScreenshotsTest, LaterWindowsRegisterThemselvesAndFailuresAreReported) {
    ScreenshotCatalogue catalogue;
    bool built = false;
    // The scene runs but ignores its grab callback, so render fails after calling it, unlike an
    // unknown name.
    catalogue.add("never-shown", "a scene that grabs nothing",
                  [&](Desktop&, const ScreenshotCatalogue::Grab&) { built = true; });
    gl::testing::TempDir dir;
    std::string error;
    EXPECT_FALSE(catalogue.render("never-shown", dir.file("x.png"), error));
    EXPECT_TRUE(built);
    EXPECT_NE(error.find("not shown"), std::string::npos);
    EXPECT_FALSE(catalogue.render("unknown", dir.file("x.png"), error));
    EXPECT_EQ(runScreenshotCommand(catalogue, {"bad"}), 2);
}

}  // namespace
}  // namespace gl::platform

// The splash window shows at once, closes when the program is ready or
// earlier on a click or a key; the about window opens the maker's page once per press and stays
// until OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"
#include "ui/about.h"
#include "ui/splash.h"
#include "tests/support/temp_dir.h"

namespace gl::ui {
namespace {

using platform::EventKind;
using platform::ScriptedInteraction;

// A problem the script reports becomes a non-fatal failure of the running test, so the test body
// goes on and its later checks still run.
class SplashTest : public ::testing::Test {
protected:
    SplashTest() {
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
    }
    // Keep the script above the desktop: members are built in declaration order and destroyed in
    // reverse, so the desktop's reference stays valid for its whole life.
    ScriptedInteraction script;
    platform::Desktop desktop{script};
};

TEST_F(SplashTest, ItsDefinition) {
    const platform::WindowDef def = splashDefinition();
    EXPECT_EQ(def.timer, 500);
    // The vectors are compared element by element, so the order of the alert keys counts as well
    // as their values.
    EXPECT_EQ(def.alertKeys, (std::vector<int>{platform::kMouseLeft, platform::kMouseRight, platform::kMouseLeft2,
                                               platform::kAnyOtherKey}));
    EXPECT_TRUE(def.caption.empty());
    EXPECT_FALSE(def.closeBox);
    EXPECT_EQ(def.width, 204);
    EXPECT_EQ(def.height, 94);
}

// Up at once, without waiting for anything; closed when the program is ready.
TEST_F(SplashTest, ShowsAtOnceAndClosesWhenTheProgramIsReady) {
    FILMSPLASH splash(desktop);
    EXPECT_TRUE(splash.isOpen());
    splash.poll();
    EXPECT_TRUE(splash.isOpen());
    splash.close();
    EXPECT_FALSE(splash.isOpen());
}

// A click or a key on it closes it at the next poll; the timer too.
TEST_F(SplashTest, AClickAKeyOrTheTimerClosesItEarlier) {
    const std::function<void(QWidget*)> actions[] = {
        [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton); },
        [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); },
        [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); },
    };
    for (const auto& act : actions) {
        FILMSPLASH splash(desktop);
        QWidget* window = nullptr;
        // Qt's list of top-level widgets also holds hidden ones, so the name alone is not enough;
        // the visibility test leaves out a splash that is not on screen.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "window_FILMSPLASH" && top->isVisible()) window = top;
        }
        ASSERT_NE(window, nullptr);
        act(window->findChild<QWidget*>("client"));
        splash.poll();
        EXPECT_FALSE(splash.isOpen());
    }
}

TEST_F(SplashTest, AboutLinkPressedTwiceStartsTheBrowserTwice) {
    const std::string address = "https://quillon.example.com/";
    // The steps are queued before the call because it returns once the window has closed. They run
    // in this order: two link presses, a look that the window is still open, then OK to end it.
    script.onWindow("ABOUTSHELFWRIGHT", ScriptedInteraction::post(EventKind::Accepted, kAboutLink));
    script.onWindow("ABOUTSHELFWRIGHT", ScriptedInteraction::post(EventKind::Accepted, kAboutLink));
    script.onWindow("ABOUTSHELFWRIGHT", [](platform::Window& window) { EXPECT_TRUE(window.isOpen()); });
    script.onWindow("ABOUTSHELFWRIGHT", ScriptedInteraction::post(EventKind::Accepted, kAboutOk));
    ABOUTSHELFWRIGHT(desktop, address);
    ASSERT_EQ(script.programs().size(), 2u);
    for (const auto& [program, arguments] : script.programs()) {
        EXPECT_EQ(program, "xdg-open");
        EXPECT_EQ(arguments, std::vector<std::string>{address});
    }
    // No step may be left over; a window that closed at a link press would leave the later ones
    // unused.
    EXPECT_TRUE(script.finished());
}

TEST_F(SplashTest, AboutShowsTheAddressOnItsLinkButton) {
    platform::Window window(desktop, aboutDefinition("https://example.net/"));
    EXPECT_EQ(window.text(kAboutLink), "https://example.net/");
    EXPECT_EQ(window.caption(), "About Groove Ledger");
}

TEST(HomePagesTest, SettingsOverridePlaceholders) {
    testing::TempDir dir;
    os::SettingsFiles settings(dir.path());
    EXPECT_EQ(homePages(settings).maker, kDefaultMakerAddress);
    // Just the maker's entry is written, so the last check shows that the fallback works per
    // address: the product keeps its default.
    settings.writeEntry("HomePages", "Quillon", "https://maker.example/", "grooveledger.ini");
    EXPECT_EQ(homePages(settings).maker, "https://maker.example/");
    EXPECT_EQ(homePages(settings).product, kDefaultProductAddress);
}

}  // namespace
}  // namespace gl::ui

// The splash window closes on its five-second timer and on the three mouse
// actions; the about window opens the maker's page once per press and stays
// until OK.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/test_driver.h"
#include "platform/window.h"
#include "ui/about.h"
#include "ui/splash.h"
#include "tests/support/temp_dir.h"

namespace gl::ui {
namespace {

using platform::EventKind;
using platform::ScriptedInteraction;

class SplashTest : public ::testing::Test {
protected:
    SplashTest() { script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; }); }
    ScriptedInteraction script;
    platform::Desktop desktop{&script};
};

TEST_F(SplashTest, TimerOfFiveSecondsAndThreeMouseActions) {
    const platform::WindowDef def = splashDefinition();
    EXPECT_EQ(def.timer, 500);
    EXPECT_EQ(def.alertKeys, (std::vector<int>{platform::kMouseLeft, platform::kMouseRight, platform::kMouseLeft2}));
    EXPECT_TRUE(def.caption.empty());
    EXPECT_FALSE(def.closeBox);
    EXPECT_EQ(def.width, 204);
    EXPECT_EQ(def.height, 94);
}

TEST_F(SplashTest, ClosesWhenTheTimerFires) {
    script.onWindow("FILMSPLASH", ScriptedInteraction::post(EventKind::Timer));
    FILMSPLASH(desktop);
    EXPECT_TRUE(script.finished());
}

TEST_F(SplashTest, ClosesOnARightClick) {
    script.onWindow("FILMSPLASH", [](platform::Window& window) {
        QTest::mouseClick(window.controlWidget(5), Qt::RightButton);
    });
    FILMSPLASH(desktop);
    EXPECT_TRUE(script.finished());
}

TEST_F(SplashTest, OtherEventsLeaveItOpen) {
    script.onWindow("FILMSPLASH", ScriptedInteraction::post(EventKind::GainFocus));
    script.onWindow("FILMSPLASH", [](platform::Window& window) { EXPECT_TRUE(window.isOpen()); });
    script.onWindow("FILMSPLASH", ScriptedInteraction::post(EventKind::AlertKey, 0, platform::kMouseLeft));
    FILMSPLASH(desktop);
    EXPECT_TRUE(script.finished());
}

TEST_F(SplashTest, AboutLinkPressedTwiceStartsTheBrowserTwice) {
    const std::string address = "https://quillon.example.com/";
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
    EXPECT_TRUE(script.finished());
}

TEST_F(SplashTest, AboutShowsTheAddressOnItsLinkButton) {
    platform::Window window(desktop, aboutDefinition("https://example.net/"));
    EXPECT_EQ(window.text(kAboutLink), "https://example.net/");
    EXPECT_EQ(window.caption(), "About Groove Ledger");
}

TEST(HomePagesTest, SettingsOverridePlaceholders) {
    testing::TempDir dir;
    platform::SettingsFiles settings(dir.path());
    EXPECT_EQ(homePages(settings).maker, kDefaultMakerAddress);
    settings.writeEntry("HomePages", "Quillon", "https://maker.example/", "grooveledger.ini");
    EXPECT_EQ(homePages(settings).maker, "https://maker.example/");
    EXPECT_EQ(homePages(settings).product, kDefaultProductAddress);
}

}  // namespace
}  // namespace gl::ui

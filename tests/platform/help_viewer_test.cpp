/*
 * Checks the help text from parsing to display. Heading lines split the text into topics, a search
 * returns topic indexes, and the viewer shows both in tabs. The viewer's widgets are looked up by
 * object name, so renaming one in the viewer breaks these tests.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>

#include "platform/help_viewer.h"

namespace gl::platform {
namespace {

const char* kGuide =
    "# First\r\n"
    "Adding albums is easy.\r\n"
    "\r\n"
    "# Reports\n"
    "Print sorted lists and labels.\n";

TEST(HelpViewerTest, TopicsStartAtHeadingLines) {
    const auto topics = parseHelpText(kGuide);
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].title, "First");
    // The body keeps its blank line, and the carriage returns are gone.
    EXPECT_EQ(topics[0].text, "Adding albums is easy.\n\n");
    EXPECT_EQ(topics[1].title, "Reports");
}

TEST(HelpViewerTest, SearchNeedsEveryWordInAnyLetterCase) {
    const auto topics = parseHelpText(kGuide);
    EXPECT_EQ(searchHelp(topics, "ALBUMS"), std::vector<int>{0});
    EXPECT_EQ(searchHelp(topics, "print labels"), std::vector<int>{1});
    // Both words occur in the guide but in different topics, and one topic must hold them all. A
    // blank query matches nothing.
    EXPECT_TRUE(searchHelp(topics, "print albums").empty());
    EXPECT_TRUE(searchHelp(topics, "   ").empty());
}

TEST(HelpViewerTest, TheShippedGuideOpensAtContentsOrSearch) {
    // Three steps up from this source file lead to the root of the tree. The variable must be set
    // before the guide is located, and it stays set for the rest of the process.
    const auto data = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
    ::setenv("GL_DATA_DIR", data.c_str(), 1);
    const std::string guide = locateHelpFile("groove.hlp");
    EXPECT_NE(guide.find("data/groove.hlp"), std::string::npos) << guide;

    auto contents = buildHelpViewer("groove.hlp", HelpAction::Contents);
    auto* list = contents->findChild<QListWidget*>("contents");
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->count(), 5);
    EXPECT_EQ(list->item(0)->text(), "Welcome to GrooveLedger");
    EXPECT_EQ(contents->findChild<QTabWidget*>("helptabs")->currentIndex(), 0);

    auto search = buildHelpViewer("groove.hlp", HelpAction::Search);
    EXPECT_EQ(search->findChild<QTabWidget*>("helptabs")->currentIndex(), 1);
    // The results are read straight after setText, so the search must run on the text change
    // itself, without the event loop.
    search->findChild<QLineEdit*>("query")->setText("picture");
    auto* results = search->findChild<QListWidget*>("results");
    ASSERT_GE(results->count(), 1);
    results->setCurrentRow(0);
    EXPECT_TRUE(search->findChild<QTextBrowser*>("page")->toPlainText().contains("picture"));
}

TEST(HelpViewerTest, MissingHelpFileSaysSo) {
    auto viewer = buildHelpViewer("/nonexistent/groove.hlp", HelpAction::Contents);
    EXPECT_TRUE(viewer->findChild<QTextBrowser*>("page")->toPlainText().contains("could not be read"));
}

}  // namespace
}  // namespace gl::platform

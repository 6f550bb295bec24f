/*
 * Checks the help viewer from its text file up to its window. The guide is parsed into topics, a
 * search returns the indexes of matching topics, and the built window shows them in a contents tab
 * and a search tab beside a page of text. The window tests find widgets by object name, so those
 * names must stay as they are in the viewer.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>

#include "platform/dialog_units.h"
#include "platform/widgets/help_viewer.h"

namespace gl::platform {
namespace {

// Mixes both kinds of line ending, since the parser must accept either.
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
    // The carriage returns are gone, while the blank line before the next heading still belongs to
    // this topic.
    EXPECT_EQ(topics[0].text, "Adding albums is easy.\n\n");
    EXPECT_EQ(topics[1].title, "Reports");
}

TEST(HelpViewerTest, SearchNeedsEveryWordInAnyLetterCase) {
    const auto topics = parseHelpText(kGuide);
    EXPECT_EQ(searchHelp(topics, "ALBUMS"), std::vector<int>{0});
    EXPECT_EQ(searchHelp(topics, "print labels"), std::vector<int>{1});
    EXPECT_TRUE(searchHelp(topics, "print albums").empty());
    // A query of blanks holds no words. It must find nothing, although every topic would trivially
    // contain all of its words.
    EXPECT_TRUE(searchHelp(topics, "   ").empty());
}

TEST(HelpViewerTest, TheShippedGuideOpensAtContentsOrSearch) {
    // Three steps up from this source file is the tests folder, so the variable points at
    // tests/data. It has to be set before the guide is looked up.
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
    // Setting the text is enough to fill the results; no button is pressed.
    search->findChild<QLineEdit*>("query")->setText("picture");
    auto* results = search->findChild<QListWidget*>("results");
    ASSERT_GE(results->count(), 1);
    // Choosing a result row brings its topic into the page.
    results->setCurrentRow(0);
    EXPECT_TRUE(search->findChild<QTextBrowser*>("page")->toPlainText().contains("picture"));
}

TEST(HelpViewerTest, MissingHelpFileSaysSo) {
    // A viewer is built even when the file cannot be read, and its page carries the message.
    auto viewer = buildHelpViewer("/nonexistent/groove.hlp", HelpAction::Contents);
    EXPECT_TRUE(viewer->findChild<QTextBrowser*>("page")->toPlainText().contains("could not be read"));
}

// The viewer speaks in the program's window font, and every topic name shows
// whole in the contents list.
TEST(HelpViewerTest, TheProgramsFontAndWholeTopicNames) {
    const auto data = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
    ::setenv("GL_DATA_DIR", data.c_str(), 1);
    auto viewer = buildHelpViewer("groove.hlp", HelpAction::Contents);
    viewer->show();
    // Lets the pending layout and show events run, so that the widths measured below are the final
    // ones.
    QCoreApplication::processEvents();
    const QFont programFont = qtFont(FontSpec{});
    auto* list = viewer->findChild<QListWidget*>("contents");
    auto* page = viewer->findChild<QTextBrowser*>("page");
    for (QWidget* widget : {static_cast<QWidget*>(list), static_cast<QWidget*>(page)}) {
        EXPECT_EQ(widget->font().family(), programFont.family()) << widget->objectName().toStdString();
        EXPECT_EQ(widget->font().pointSize(), programFont.pointSize()) << widget->objectName().toStdString();
    }
    ASSERT_GE(list->count(), 5);
    for (int row = 0; row < list->count(); ++row) {
        const QString title = list->item(row)->text();
        // The 6 extra pixels leave room for the space around the text in a row.
        EXPECT_LE(list->fontMetrics().horizontalAdvance(title) + 6, list->viewport()->width()) << title.toStdString();
    }
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

}  // namespace
}  // namespace gl::platform

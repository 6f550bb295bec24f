// The statistics and loans windows in the real main window over real
// catalogue files: opened from their menu items, driven with the mouse and
// keyboard, and the file reopened to see what a "Returned" or "Lend..."
// stored; both are saves that Undo takes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "catalog/browse_context.h"
#include "platform/code_page.h"
#include "platform/os/date_serial.h"
#include "tests/ui/person_fixture.h"
#include "ui/main_window_layout.h"

namespace gl::ui {
namespace {

using namespace gl::catalog;

// Types the text a key at a time, letters the keyboard has no key code for
// (Ł, ë) as the text of the key event, as an input method delivers them.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class CollectionWindowsTest : public testing::PersonFixture {
protected:
    void SetUp() override {
        today = os::nowStamp().date;
        startOn({{"Kind of Grey", "Miles Dahl", "Jazz", "Priscilla", std::to_string(today - 90)},
                 {"Blue Train", "Coltrane", "Jazz"},
                 {"Fjord Lights", "Bj\xF6rna Lund", "M\xFAsica", "Jonas", std::to_string(today - 3)}});
    }

    // The stored live albums by title.
    std::map<std::string, AlbumRecord> storedByTitle() {
        std::map<std::string, AlbumRecord> albums;
        for (const AlbumRecord& album : storedAlbums(catalogue)) albums[album.TITLE.str()] = album;
        return albums;
    }

    std::int32_t today = 0;
};

TEST_F(CollectionWindowsTest, StartUpTellsTheOverdueCountInTheStatusBar) {
    EXPECT_EQ(main->window().statusText(1), "1 album is overdue (out more than 60 days)");
}

TEST_F(CollectionWindowsTest, ReturnedTakesTheChosenAlbumBackAndUndoLendsItAgain) {
    std::vector<std::string> shown;
    script.driveModal([&](QDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>("loanList");
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            shown.push_back(
                (item->text(0) + "|" + item->text(2) + "|" + item->text(4) + "|" + item->text(5)).toStdString());
        }
        // The second row (Fjord Lights) is chosen with the keyboard, then Returned clicked.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::mouseClick(dialog.findChild<QPushButton*>("returnedButton"), Qt::LeftButton);
    });
    script.driveModal([](QDialog& dialog) {  // shown again with one loan left; Escape closes it
        EXPECT_EQ(dialog.findChild<QTreeWidget*>("loanList")->topLevelItemCount(), 1);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    chooseMenu(kMenuAlbum, kMenuLoans);
    EXPECT_EQ(shown, (std::vector<std::string>{"Kind of Grey|Priscilla|90|Overdue", "Fjord Lights|Jonas|3|"}));
    EXPECT_TRUE(script.finished()) << script.leftOver();
    EXPECT_EQ(main->state().MOV.TITLE.str(), "Fjord Lights");
    EXPECT_TRUE(main->state().MOV.LENTTO.blank());

    chooseMenu(kMenuAlbum, kMenuUndo);
    auto albums = storedByTitle();
    EXPECT_EQ(albums.at("Fjord Lights").LENTTO.str(), "Jonas");
    EXPECT_EQ(albums.at("Fjord Lights").LENDDATE.str(), std::to_string(today - 3));
    EXPECT_EQ(albums.size(), 3u);
}

TEST_F(CollectionWindowsTest, ReturnedIsStoredAsANewVersion) {
    script.driveModal([](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("returnedButton"), Qt::LeftButton);  // the oldest loan
    });
    script.driveModal([](QDialog& dialog) { dialog.reject(); });
    chooseMenu(kMenuAlbum, kMenuLoans);
    const auto albums = storedByTitle();
    EXPECT_TRUE(albums.at("Kind of Grey").LENTTO.blank());
    EXPECT_TRUE(albums.at("Kind of Grey").LENDDATE.blank());
    EXPECT_EQ(albums.at("Fjord Lights").LENTTO.str(), "Jonas");
}

TEST_F(CollectionWindowsTest, LendTypesTheBorrowerAndRefusesWhatTheCodePageLacks) {
    // Blue Train is shown after a click on its row; a label typed into its
    // field is still being typed when Album > Lend... is chosen.
    clickRow(1);
    ASSERT_EQ(state().MOV.TITLE.str(), "Blue Train");
    typeInto(615, "Blue Note");  // the Label field
    script.driveModal([](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("borrowerField");
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        name->setFocus();
        typeText(name, QString::fromUtf8("Łukasz"));
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_NE(dialog.findChild<QLabel*>("borrowerProblem")->text().indexOf(QString::fromUtf8("Ł")), -1);
        name->clear();
        typeText(name, QString::fromUtf8("Zoë"));
        EXPECT_TRUE(ok->isEnabled());
        QTest::keyClick(name, Qt::Key_Return);
    });
    chooseMenu(kMenuAlbum, kMenuLend);
    const auto albums = storedByTitle();
    EXPECT_EQ(albums.at("Blue Train").LENTTO.str(), "Zo\xEB");
    EXPECT_EQ(albums.at("Blue Train").LENDDATE.str(), std::to_string(today));
    EXPECT_EQ(albums.at("Blue Train").LABEL.str(), "Blue Note");
}

TEST_F(CollectionWindowsTest, StatisticsShowTotalsAndOneChartPerGroupingAndSaveAPng) {
    const std::string png = dir.file("chart.png");
    std::vector<std::string> tabs;
    script.driveModal([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Collection Statistics");
        auto* charts = dialog.findChild<QTabWidget*>("statisticsCharts");
        ASSERT_NE(charts, nullptr);
        for (int i = 0; i < charts->count(); ++i) tabs.push_back(platform::toCodePage(charts->tabText(i)));
        charts->setCurrentIndex(0);
        script.answerFileDialog(png);
        QTest::mouseClick(dialog.findChild<QPushButton*>("saveChartButton"), Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    chooseMenu(kMenuReports, kMenuStatistics);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Category", "Media", "Decade", "Rating", "Value by Category"}));
    ASSERT_TRUE(std::filesystem::exists(png));
    std::ifstream file(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const QImage saved =
        QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
    EXPECT_GT(saved.width(), 100);
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

}  // namespace
}  // namespace gl::ui

// Import from Spreadsheet in the real main window over a real catalogue: the
// file chosen, the mapping window read and changed with the keyboard, the
// albums already there skipped, the list shown again, and Undo taking the
// whole import back in one step; the file reopened to see what is stored.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "catalog/browse_context.h"
#include "platform/code_page.h"
#include "tests/ui/person_fixture.h"

namespace gl::ui {
namespace {

using namespace gl::catalog;

class ImportWindowTest : public testing::PersonFixture {
protected:
    void SetUp() override {
        std::ofstream(sheet, std::ios::binary) << "Album;Band;Shelf;Genre\n"
                                                  "POST;Bjork;A1;Pop\n"
                                                  "Homogenic;Bj\xC3\xB6rk;A2;Pop\n"
                                                  "Debut;Bj\xC3\xB6rk;A3;Pop\n";
        startOn({{"Post", "Bj\xF6rk", "Pop"}, {"Blue Train", "Coltrane", "Jazz"}});
    }

    // Title and location of the stored live albums, in record order.
    std::vector<std::string> storedTitlesAndShelves() {
        std::vector<std::string> out;
        for (const AlbumRecord& album : storedAlbums(catalogue))
            out.push_back(album.TITLE.str() + "/" + album.LOCATION.str());
        return out;
    }

    std::string sheet = dir.file("sheet.csv");
};

TEST_F(ImportWindowTest, ImportSkipsWhatIsThereAndUndoTakesItAllBack) {
    script.answerFileDialog(sheet);
    std::string summary;
    script.driveModal([&](QDialog& dialog) {
        summary = dialog.findChild<QLabel*>("importSummary")->text().toStdString();
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("skipDuplicates")->isChecked());
        // Shelf is guessed as the location; the user chooses to skip it.
        auto* shelf = dialog.findChild<QComboBox*>("fieldOfColumn3");
        ASSERT_NE(shelf, nullptr);
        EXPECT_EQ(shelf->currentText().toStdString(), "LOCATION");
        shelf->setFocus();
        QTest::keyClick(shelf, Qt::Key_Home);
        EXPECT_EQ(shelf->currentText().toStdString(), "(skip)");
        QTest::mouseClick(dialog.findChild<QPushButton*>("importButton"), Qt::LeftButton);
    });
    chooseMenu(kMenuFile, kMenuImportSpreadsheet);
    EXPECT_TRUE(script.finished()) << script.leftOver();
    EXPECT_EQ(summary, "3 rows: 3 albums, 1 like albums already in the catalogue");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Train (Coltrane)", "Debut (Bj\xF6rk)", "Homogenic (Bj\xF6rk)",
                                                "Post (Bj\xF6rk)"}));
    EXPECT_EQ(main->window().statusText(1), "2 albums imported from " + sheet);

    chooseMenu(kMenuAlbum, kMenuUndo);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Train (Coltrane)", "Post (Bj\xF6rk)"}));
    EXPECT_EQ(storedTitlesAndShelves(), (std::vector<std::string>{"Post/", "Blue Train/"}));
}

TEST_F(ImportWindowTest, FindDuplicatesGroupsLookAlikesAndShowsTheChosenOne) {
    script.answerFileDialog(sheet);
    script.driveModal([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>("addAll")->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>("importButton"), Qt::LeftButton);
    });
    chooseMenu(kMenuFile, kMenuImportSpreadsheet);
    std::vector<std::string> groups;
    script.driveModal([&](QDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>("duplicateGroups");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = list->topLevelItem(i);
            for (int j = 0; j < group->childCount(); ++j)
                groups.push_back(platform::toCodePage(group->child(j)->text(0)));
        }
        list->setCurrentItem(list->topLevelItem(0)->child(0));  // "POST" as the spreadsheet spelt it
        QTest::mouseClick(dialog.findChild<QPushButton*>("showDuplicateButton"), Qt::LeftButton);
    });
    chooseMenu(kMenuAlbum, kMenuFindDuplicates);
    EXPECT_EQ(groups, (std::vector<std::string>{"Post", "POST"}));
    EXPECT_EQ(main->state().MOV.TITLE.str(), "Post");
}

TEST_F(ImportWindowTest, CancelWritesNothing) {
    script.answerFileDialog(sheet);
    script.driveModal([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    chooseMenu(kMenuFile, kMenuImportSpreadsheet);
    EXPECT_EQ(storedTitlesAndShelves(), (std::vector<std::string>{"Post/", "Blue Train/"}));
}

}  // namespace
}  // namespace gl::ui

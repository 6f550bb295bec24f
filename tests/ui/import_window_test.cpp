// Import from Spreadsheet in the real main window over a real catalogue: the
// file chosen, the mapping window read and changed with the keyboard, the
// albums already there skipped, the list shown again, and Undo taking the
// whole import back in one step; the file reopened to see what is stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "catalog/browse_context.h"
#include "catalog/catalogue_scan.h"
#include "platform/code_page.h"
#include "tests/ui/main_window_fixture.h"

namespace gl::ui {
namespace {

using namespace gl::catalog;
using platform::EventKind;

class ImportWindowTest : public testing::MainWindowFixture {
protected:
    void SetUp() override {
        writeCatalogue(catalogue, {{"Post", "Bj\xF6rk", "Pop"}, {"Blue Train", "Coltrane", "Jazz"}});
        platform::SettingsFiles(folders.settings)
            .writeEntry("CurrentFile", "ShelfwrightFile", catalogue.string(), "grooveledger.ini");
        std::ofstream(sheet, std::ios::binary) << "Album;Band;Shelf;Genre\n"
                                                  "POST;Bjork;A1;Pop\n"
                                                  "Homogenic;Bj\xC3\xB6rk;A2;Pop\n"
                                                  "Debut;Bj\xC3\xB6rk;A3;Pop\n";
        start();
    }

    void chooseMenuItem(int control) {
        auto* action = main->window().widget()->findChild<QAction*>(QString("ctl_%1").arg(control));
        ASSERT_NE(action, nullptr) << control;
        action->trigger();
        while (const auto event = main->window().waitEvent()) {
            main->handle(*event);
            if (event->control == control && event->kind == EventKind::Accepted) return;
        }
        ADD_FAILURE() << "the loop ended before the menu item ran";
    }

    std::vector<std::string> storedTitles() {
        main->finish();
        ProgramState state;
        state.SHELFWRIGHTFILE.set(catalogue.string());
        storage::FileDeclaration file = makeShelfwright(state, &kind);
        storage::FileOps ops;
        ops.OPEN(file, storage::kProgramOpenMode);
        std::vector<std::string> titles;
        EXPECT_EQ(forEachListedAlbum(ops, file, state.MOV, [&](std::int32_t, const AlbumRecord& a) {
                      titles.push_back(a.TITLE.str() + "/" + a.LOCATION.str());
                  }),
                  0);
        ops.CLOSE(file);
        return titles;
    }

    std::filesystem::path catalogue = dir.path() / "mine.grv";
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
    chooseMenuItem(kMenuImportSpreadsheet);
    EXPECT_TRUE(script.finished()) << script.leftOver();
    EXPECT_EQ(summary, "3 rows: 3 albums, 1 like albums already in the catalogue");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Train (Coltrane)", "Debut (Bj\xF6rk)", "Homogenic (Bj\xF6rk)",
                                                "Post (Bj\xF6rk)"}));
    EXPECT_EQ(main->window().statusText(1), "2 albums imported from " + sheet);

    chooseMenuItem(kMenuUndo);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Train (Coltrane)", "Post (Bj\xF6rk)"}));
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"Post/", "Blue Train/"}));
}

TEST_F(ImportWindowTest, FindDuplicatesGroupsLookAlikesAndShowsTheChosenOne) {
    script.answerFileDialog(sheet);
    script.driveModal([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>("addAll")->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>("importButton"), Qt::LeftButton);
    });
    chooseMenuItem(kMenuImportSpreadsheet);
    std::vector<std::string> groups;
    script.driveModal([&](QDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>("duplicateGroups");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = list->topLevelItem(i);
            for (int j = 0; j < group->childCount(); ++j) groups.push_back(platform::toCodePage(group->child(j)->text(0)));
        }
        list->setCurrentItem(list->topLevelItem(0)->child(0));  // "POST" as the spreadsheet spelt it
        QTest::mouseClick(dialog.findChild<QPushButton*>("showDuplicateButton"), Qt::LeftButton);
    });
    chooseMenuItem(kMenuFindDuplicates);
    EXPECT_EQ(groups, (std::vector<std::string>{"Post", "POST"}));
    EXPECT_EQ(main->state().MOV.TITLE.str(), "Post");
}

TEST_F(ImportWindowTest, CancelWritesNothing) {
    script.answerFileDialog(sheet);
    script.driveModal([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    chooseMenuItem(kMenuImportSpreadsheet);
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"Post/", "Blue Train/"}));
}

}  // namespace
}  // namespace gl::ui

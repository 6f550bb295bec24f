// The desktop's backups and its key build at open, over real catalogue files
// in the real main window: a person edits, deletes, chooses File > Restore
// from Backup... with the mouse and the keyboard; the catalogue and the
// backups are reopened to see what they hold.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "catalog/backups.h"
#include "catalog/browse_context.h"
#include "catalog/catalogue_declaration.h"
#include "tests/ui/person_fixture.h"
#include "ui/backup_window.h"
#include "ui/key_build_window.h"

namespace gl::ui {
namespace {

using namespace gl::catalog;

constexpr int kLabelField = 615;

class BackupWindowTest : public testing::PersonFixture {
protected:
    std::filesystem::path backupFolder() const { return folders.working / "backups"; }
    std::vector<std::filesystem::path> backups() const { return backupsOf(backupFolder(), catalogue.string()); }
    // Saves a label typed into the album shown.
    void saveLabel(const QString& label) {
        typeInto(kLabelField, label);
        press(Qt::Key_S, Qt::ControlModifier);
    }
    // An older backup of the catalogue, as an earlier run would have left it.
    std::filesystem::path oldBackup(const std::string& stamp) {
        std::filesystem::create_directories(backupFolder());
        const std::filesystem::path path = backupFolder() / ("Example-" + stamp + ".grv");
        std::filesystem::copy_file(catalogue, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    const std::vector<testing::TestAlbum> kThree{
        {"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}, {"Tapestry", "King", "Pop"}};
};

// Opening and browsing change nothing and copy nothing; the first save of the
// run copies the catalogue as it was, later changes of the run do not.
TEST_F(BackupWindowTest, TheFirstChangeOfARunCopiesTheCatalogueAsItWasOnce) {
    startOn(kThree);
    clickRow(2);
    EXPECT_TRUE(backups().empty());
    saveLabel("Columbia");
    ASSERT_EQ(backups().size(), 1u);
    const std::filesystem::path first = backups().front();
    EXPECT_EQ(storedTitles(first), (std::vector<std::string>{"Blue Train", "Kind of Blue", "Tapestry"}));
    for (const AlbumRecord& album : storedAlbums(first)) EXPECT_TRUE(album.LABEL.blank()) << album.TITLE.str();
    // Another save and a delete in the same run: still the one backup.
    saveLabel("Columbia Records");
    press(Qt::Key_D, Qt::ControlModifier);
    closeWindow();
    EXPECT_EQ(backups(), std::vector<std::filesystem::path>{first});
    EXPECT_EQ(storedTitles(catalogue).size(), 2u);
    // The next run copies again before its first change.
    startShown();
    saveLabel("Asylum");
    closeWindow();
    EXPECT_EQ(backups().size(), 2u);
    EXPECT_EQ(storedTitles(backups().front()).size(), 2u);
}

// A copy from the size the setup names on shows the window BACKUPCOPY with
// the catalogue's name and a bar that reaches the end, closed once the copy
// is made; smaller copies show nothing. (The second run's backup comes at
// its open, which purges the version the first run's save left.)
TEST_F(BackupWindowTest, ALongBackupShowsHowFarItIsAndAShortOneShowsNothing) {
    struct Watch : QObject {
        std::vector<std::string> texts;
        int percentAtClose = -1;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Show && object->objectName() == "window_BACKUPCOPY") {
                for (auto* label : static_cast<QWidget*>(object)->findChildren<QLabel*>()) {
                    texts.push_back(label->text().toStdString());
                }
            }
            if (event->type() == QEvent::Hide && object->objectName() == "window_BACKUPCOPY") {
                for (auto* bar : static_cast<QWidget*>(object)->findChildren<QProgressBar*>())
                    percentAtClose = bar->value();
            }
            return false;
        }
    };
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "from the size on" : "below the size");
        backupProgressFrom = large ? 0 : kBackupProgressFrom;
        Watch watch;
        qApp->installEventFilter(&watch);
        if (large) {
            startShown();
        } else {
            startOn(kThree);
        }
        clickRow(1);
        saveLabel(large ? "Asylum" : "Columbia");
        for (QWidget* window : qApp->findChildren<QWidget*>("window_BACKUPCOPY")) EXPECT_FALSE(window->isVisible());
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QWidget* window : top->findChildren<QWidget*>("window_BACKUPCOPY")) EXPECT_FALSE(window->isVisible());
        }
        closeWindow();
        qApp->removeEventFilter(&watch);
        EXPECT_EQ(backups().size(), large ? 2u : 1u);
        if (!large) {
            EXPECT_TRUE(watch.texts.empty()) << ::testing::PrintToString(watch.texts);
            continue;
        }
        EXPECT_NE(
            std::find(watch.texts.begin(), watch.texts.end(), "Backing up the catalogue before its first change:"),
            watch.texts.end())
            << ::testing::PrintToString(watch.texts);
        EXPECT_NE(std::find(watch.texts.begin(), watch.texts.end(), catalogue.string()), watch.texts.end())
            << ::testing::PrintToString(watch.texts);
        EXPECT_EQ(watch.percentAtClose, 100);
    }
}

// The settings file says how many are kept; the oldest go.
TEST_F(BackupWindowTest, TheSettingSaysHowManyBackupsAreKept) {
    catalogue = folders.working / "Example.grv";
    writeCatalogue(catalogue, kThree);
    const auto oldest = oldBackup("20200101-080000");
    const auto older = oldBackup("20200102-080000");
    const auto old = oldBackup("20200103-080000");
    os::SettingsFiles(folders.settings).writeEntry(kBackupsSection, kBackupsKeepEntry, "3", "grooveledger.ini");
    startShown();
    saveLabel("Columbia");
    closeWindow();
    const auto kept = backups();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1], old);
    EXPECT_EQ(kept[2], older);
    EXPECT_FALSE(std::filesystem::exists(oldest));
}

// File > Restore from Backup... lists the backups with when they were taken
// and how many albums each holds; the chosen one takes the catalogue's place,
// the catalogue as it was is backed up first, and restoring that backup
// undoes the restore.
TEST_F(BackupWindowTest, RestoreListsTheBackupsAndIsUndoneByTheBackupItMakes) {
    catalogue = folders.working / "Example.grv";
    writeCatalogue(catalogue, {{"Blue Train", "Coltrane", "Jazz"}});
    const auto single = oldBackup("20250305-101500");
    writeCatalogue(catalogue, kThree);
    startShown();
    press(Qt::Key_D, Qt::ControlModifier);  // Blue Train goes; the run's backup holds three
    ASSERT_EQ(rows(), (std::vector<std::string>{"Kind of Blue (Davis)", "Tapestry (King)"}));
    ASSERT_EQ(backups().size(), 2u);

    std::vector<std::string> listed;
    std::string intro;
    script.driveModal([&](QDialog& dialog) {
        intro = dialog.findChild<QLabel*>("restoreIntro")->text().toStdString();
        auto* list = dialog.findChild<QTreeWidget*>("backupList");
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            listed.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
        }
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0)) << "the newest is offered first";
        EXPECT_TRUE(dialog.findChild<QPushButton*>("restoreButton")->isEnabled());
        // The older backup (one album) is chosen with the keyboard and restored with Enter.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    chooseMenu(kMenuFile, kMenuRestoreBackup);
    EXPECT_TRUE(script.finished()) << script.leftOver();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].substr(19), "|3|" + backups()[1].filename().string());
    EXPECT_EQ(listed[1], "2025-03-05 10:15:00|1|Example-20250305-101500.grv");
    EXPECT_NE(intro.find("backed up first"), std::string::npos) << intro;

    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Train (Coltrane)"}));
    EXPECT_EQ(storedTitles(catalogue), (std::vector<std::string>{"Blue Train"}));
    ASSERT_EQ(backups().size(), 3u);
    const std::filesystem::path beforeRestore = backups().front();
    EXPECT_EQ(storedTitles(beforeRestore), (std::vector<std::string>{"Kind of Blue", "Tapestry"}));
    EXPECT_EQ(main->window().statusText(1), restoredText(single, beforeRestore));
    EXPECT_FALSE(main->window().isEnabled(kMenuUndo)) << "the undo list spoke of the catalogue as it was";

    // The restore is undone by restoring the backup it made (the newest): a double click.
    script.driveModal([](QDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>("backupList");
        const QRect at = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
    });
    chooseMenu(kMenuFile, kMenuRestoreBackup);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kind of Blue (Davis)", "Tapestry (King)"}));
    closeWindow();
    EXPECT_EQ(storedTitles(catalogue), (std::vector<std::string>{"Kind of Blue", "Tapestry"}));
    EXPECT_TRUE(std::filesystem::exists(single));
}

TEST_F(BackupWindowTest, RestoreWithNoBackupOrCancelledChangesNothing) {
    startOn(kThree);
    script.answerMessage(platform::kButtonOk, kRestoreTitle);
    chooseMenu(kMenuFile, kMenuRestoreBackup);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_NE(script.messages().back().text.find("There is no backup of"), std::string::npos);
    oldBackup("20250305-101500");
    script.driveModal([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    chooseMenu(kMenuFile, kMenuRestoreBackup);
    EXPECT_TRUE(script.finished()) << script.leftOver();
    EXPECT_EQ(backups().size(), 1u) << "a cancelled restore copies nothing";
    EXPECT_EQ(rows().size(), 3u);
}

// A backup that cannot be made is said, and the change is made all the same.
TEST_F(BackupWindowTest, ABackupThatCannotBeMadeIsSaidAndTheChangeStillSaved) {
    startOn(kThree);
    std::ofstream(backupFolder()) << "a file where the backups folder should be";
    script.answerMessage(platform::kButtonOk, kBackupFailedTitle);
    saveLabel("Columbia");
    EXPECT_TRUE(script.finished()) << script.leftOver();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_NE(script.messages().back().text.find("could not back up"), std::string::npos)
        << script.messages().back().text;
    saveLabel("Columbia Records");  // said once per run
    closeWindow();
    EXPECT_EQ(stored(catalogue, "Blue Train").LABEL.str(), "Columbia Records");
}

// Records whose keys were never built (an import killed before its key
// build): the open builds them, with the progress window, after copying the
// catalogue as it was; then every key lists every album.
TEST_F(BackupWindowTest, TheOpenBuildsUnbuiltKeysWithAProgressWindow) {
    catalogue = folders.working / "Example.grv";
    std::filesystem::create_directories(folders.working);
    {
        catalog::ProgramState state;
        state.SHELFWRIGHTFILE.set(catalogue.string());
        storage::FileDeclaration file = catalog::makeShelfwright(state, &kind);
        storage::FileOps ops;
        ops.CREATE(file);
        ops.OPEN(file, storage::kProgramOpenMode);
        ops.STREAM(file);
        for (const char* title : {"", "Blue Train", "Kind of Blue", "A Love Supreme"}) {
            state.MOV.clear();
            state.MOV.TITLE.set(title);
            state.MOV.BUILDKEYS();
            ops.APPEND(file);
        }
        ops.CLOSE(file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }
    const auto unbuiltKeys = [this](const std::filesystem::path& path) {
        os::FileSystem ownFiles;
        storage::TpsFileKind ownKind{ownFiles};
        catalog::ProgramState state;
        state.SHELFWRIGHTFILE.set(path.string());
        storage::FileDeclaration file = catalog::makeShelfwright(state, &ownKind);
        storage::FileOps ops;
        ops.OPEN(file, storage::kAccessRead | storage::kDenyNone);
        std::vector<int> keys;
        EXPECT_TRUE(ownKind.keysToBuild(file, keys));
        ops.CLOSE(file);
        return keys.size();
    };
    // Every key but the dynamic indexes, which are built when used.
    const std::size_t unbuilt = unbuiltKeys(catalogue);
    ASSERT_GT(unbuilt, 3u);

    // The window is seen when it is shown.
    std::vector<std::string> shown;
    struct ShowWatch : QObject {
        std::vector<std::string>* shown;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Show && object->objectName() == "window_KEYBUILD") {
                for (auto* label : static_cast<QWidget*>(object)->findChildren<QLabel*>()) {
                    shown->push_back(label->text().toStdString());
                }
            }
            return false;
        }
    } watch;
    watch.shown = &shown;
    qApp->installEventFilter(&watch);
    startShown();
    qApp->removeEventFilter(&watch);

    EXPECT_NE(std::find(shown.begin(), shown.end(),
                        "CREATEDKEY, GIVENTOKEY, DATEGIVENKEY and " + std::to_string(unbuilt - 3) +
                            " more keys, over 3 albums"),
              shown.end())
        << ::testing::PrintToString(shown);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A Love Supreme ()", "Blue Train ()", "Kind of Blue ()"}));
    closeWindow();
    EXPECT_EQ(unbuiltKeys(catalogue), 0u);
    ASSERT_EQ(backups().size(), 1u) << "the build is a change: the catalogue was copied before it";
    EXPECT_EQ(unbuiltKeys(backups().front()), unbuilt);
}

}  // namespace
}  // namespace gl::ui

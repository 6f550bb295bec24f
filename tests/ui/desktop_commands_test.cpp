// The main window's desktop commands as a person meets them: recent
// catalogues in the File menu (kept across runs, opened with one click), the
// usual Open and Save As shortcuts, Remove Graphic, a cover whose file moved,
// the Undo item naming what it undoes, a catalogue named at start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include "catalog/browse_selection.h"
#include "catalog/file_commands.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/graphic_window.h"
#include "ui/main_window_layout.h"

namespace gl::testing {
namespace {

using catalog::kMenuFile;
using platform::Event;
using platform::EventKind;

// Tests write small catalogues to disk, name one in the settings, start the real main window and
// send it menu choices as Accepted events, then read its state, menu texts and settings. An answer
// for a file dialog has to be queued before the command that opens the dialog. A later run of the
// program is played by finish(), dropping main and calling start() again over the same folders, so
// only what reached the disk carries over.
class DesktopCommandsTest : public MainWindowFixture {
protected:
    // The entry has to be written before start(), which opens the catalogue it names.
    void startOn(const std::filesystem::path& path) {
        os::SettingsFiles(folders.settings)
            .writeEntry("CurrentFile", "ShelfwrightFile", path.string(), "grooveledger.ini");
        start();
    }
    void accept(int control) { deliver(Event{EventKind::Accepted, control}); }
    // Gives an empty string for a hidden item, so an unused place compares equal to "". The index
    // counts from 0 but the menu numbers from 1: recentItem(0) begins with "&1 ".
    std::string recentItem(int i) {
        return main->window().isHidden(ui::kMenuFirstRecent + i) ? std::string()
                                                                 : main->window().text(ui::kMenuFirstRecent + i);
    }
};

TEST_F(DesktopCommandsTest, RecentCataloguesAreKeptAndOpenWithOneChoice) {
    const auto jazz = folders.working / "Jazz.grv";
    const auto rock = folders.working / "Rock.grv";
    writeCatalogue(jazz, {{"Kind of Grey", "Miles Davies", "Jazz"}});
    writeCatalogue(rock, {{"Ace of Spades", "Motorhead", "Rock"}});
    startOn(jazz);
    script.answerFileDialog(rock.string());
    accept(catalog::kMenuOpenFile);
    // The catalogue just opened goes to the top and the earlier one moves down a place; the third
    // item stays hidden.
    EXPECT_EQ(recentItem(0), "&1 " + rock.string());
    EXPECT_EQ(recentItem(1), "&2 " + jazz.string());
    EXPECT_EQ(recentItem(2), "");
    // Next run: the list is back; choosing the second opens Jazz again.
    main->finish();
    main.reset();
    start();
    EXPECT_EQ(recentItem(1), "&2 " + jazz.string());
    accept(ui::kMenuFirstRecent + 1);
    EXPECT_EQ(main->state().SHELFWRIGHTFILE.str(), jazz.string());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kind of Grey (Miles Davies)"}));
    // Reopening a listed catalogue moves it up without a second entry: Rock, Jazz becomes Jazz,
    // Rock.
    EXPECT_EQ(recentItem(0), "&1 " + jazz.string());
    EXPECT_EQ(recentItem(1), "&2 " + rock.string());
}

TEST_F(DesktopCommandsTest, OpenAndSaveAsHaveTheUsualShortcutsAndDialogsStartInTheCataloguesFolder) {
    const auto jazz = folders.working / "Jazz.grv";
    writeCatalogue(jazz, {{"Kind of Grey", "Miles Davies", "Jazz"}});
    startOn(jazz);
    main->window().widget()->show();
    // Qt delivers window shortcuts only in the active window, so it is shown and activated before
    // the keys are sent.
    QApplication::setActiveWindow(main->window().widget());
    // One empty answer for each of the two dialogs, so no catalogue is opened or written.
    script.answerFileDialog(std::nullopt);
    script.answerFileDialog(std::nullopt);
    // The shortcut leaves events pending; the loop after it works them off, so the Open dialog is
    // over before the next shortcut is sent.
    QTest::keyClick(main->window().widget(), Qt::Key_O, Qt::ControlModifier);
    while (main->window().hasPendingEvents()) main->step();
    QTest::keyClick(main->window().widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    while (main->window().hasPendingEvents()) main->step();
    // Has to stop the test on a mismatch, since the lines below index both entries.
    ASSERT_EQ(script.fileDialogs().size(), 2u);
    EXPECT_EQ(script.fileDialogs()[0].title, catalog::kOpenCatalogueTitle);
    EXPECT_EQ(script.fileDialogs()[1].title, catalog::kSaveCatalogueAsTitle);
    EXPECT_EQ(std::filesystem::path(script.fileDialogs()[1].folder), jazz.parent_path());
}

TEST_F(DesktopCommandsTest, RemoveGraphicAndAMovedPicture) {
    const auto jazz = folders.working / "Jazz.grv";
    writeCatalogue(jazz, {{"Kind of Grey", "Miles Davies", "Jazz"}});
    const auto cover = dir.path() / "grey.png";
    // A plain blue picture lets a single pixel tell whether the cover is being drawn.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(cover.string())));
    startOn(jazz);
    script.answerFileDialog(cover.string());
    accept(catalog::kMenuNewGraphic);
    EXPECT_EQ(main->state().MOV.GRAPHICFILE.str(), cover.string());
    EXPECT_EQ(main->window().controlWidget(catalog::kCoverPicture)->toolTip().toStdString(), cover.string());
    // Choosing a graphic saves the album at once, so Undo already names it.
    EXPECT_EQ(main->window().text(catalog::kMenuUndo), "&Undo Save of 'Kind of Grey (Miles Davies)'");

    // The file moves away: the placeholder that says so, the path still named.
    std::filesystem::rename(cover, dir.path() / "elsewhere.png");
    // Moving the file on disk tells the window nothing, so the picture is redrawn by hand.
    catalog::showCoverPicture(main->context());
    const QImage shown = main->window().controlWidget(catalog::kCoverPicture)->grab().toImage();
    // Qt::blue has blue 255 and red 0, so the cover itself would make this condition true; the
    // centre pixel has to fail it.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).blue() > 200 &&
                  shown.pixelColor(shown.width() / 2, shown.height() / 2).red() < 50,
              false);
    EXPECT_EQ(main->window().controlWidget(catalog::kCoverPicture)->toolTip().toStdString(), cover.string());

    accept(ui::kMenuRemoveGraphic);
    EXPECT_TRUE(main->state().MOV.GRAPHICFILE.blank());
    main->finish();
    // A new window reads the album from the file again, so the blank path below cannot be left
    // over in memory.
    main.reset();
    start();
    EXPECT_TRUE(main->state().MOV.GRAPHICFILE.blank());  // stored so
}

TEST_F(DesktopCommandsTest, ThePictureDialogListsEveryPictureKindFirst) {
    const std::string filter = ui::kGraphicFilter;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(filter.rfind("All pictures|", 0), 0u);
    for (const char* kind : {"*.png", "*.jpg", "*.gif", "*.bmp", "*.pcx", "*.wmf"}) {
        // The search for the bar starts after the 13 characters of "All pictures|", so it finds
        // the end of the first pattern list. A kind named only in a later entry lies past that
        // bar, and a missing one gives npos; both fail.
        EXPECT_LT(filter.find(kind), filter.find('|', std::string("All pictures|").size())) << kind;
    }
}

TEST_F(DesktopCommandsTest, ACatalogueNamedAtStartIsOpened) {
    const auto jazz = folders.working / "Jazz.grv";
    const auto named = dir.path() / "elsewhere" / "Named.grv";
    writeCatalogue(jazz, {{"Kind of Grey", "Miles Davies", "Jazz"}});
    writeCatalogue(named, {{"Blue Train", "John Coalman", "Jazz"}});
    // The settings name Jazz while the setup names another catalogue, so the rows below show which
    // one wins.
    os::SettingsFiles(folders.settings).writeEntry("CurrentFile", "ShelfwrightFile", jazz.string(), "grooveledger.ini");
    // Built here instead of through start() because the catalogue has to be set before the window
    // is made.
    ui::MainWindowSetup setup;
    setup.catalogueKind = &kind;
    setup.folders = folders;
    setup.clientSize = QSize(424, 256);
    setup.catalogue = named;
    main = std::make_unique<ui::MainWindow>(desktop, std::move(setup));
    main->start();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Train (John Coalman)"}));
    // The named catalogue also replaces Jazz in the settings entry that a start without a name
    // goes by.
    EXPECT_EQ(main->settings().readEntry("CurrentFile", "ShelfwrightFile", "", "grooveledger.ini"), named.string());
}

}  // namespace
}  // namespace gl::testing

// The main window over real catalogue files: first start with and without
// the example, the layouts, the menus, the field-focus rule, the event loop.
#include <gtest/gtest.h>

#include <QTest>
#include <map>

#include "catalog/browse_context.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/main_window_layout.h"

namespace gl::ui {
namespace {

using namespace gl::catalog;
using platform::Event;
using platform::EventKind;

class MainWindowTest : public testing::MainWindowFixture {
protected:
    // Reads through the window's own settings, so start() must have run first: main is null until
    // then.
    std::string storedCatalogue() const {
        return main->settings().readEntry("CurrentFile", "ShelfwrightFile", "", "grooveledger.ini");
    }
};

TEST_F(MainWindowTest, FirstStartOpensTheShippedExample) {
    // The example lies outside the working folder, so finding it there after the start proves that
    // it was copied and that the copy's path was stored.
    const auto shipped = dir.path() / "shipped" / "Example.grv";
    writeCatalogue(shipped, {{"Blue Train", "Coltrane", "Jazz"}, {"Abbey Lane", "The Band", "Rock"}});
    start(shipped);
    const auto example = folders.working / "Example.grv";
    EXPECT_TRUE(std::filesystem::exists(example));
    EXPECT_EQ(storedCatalogue(), example.string());
    EXPECT_EQ(newFileWindows, 0);
    // Blue Train was written first, so this order shows that the list sorts by title. The record
    // shown in the fields is the first of the list, too, not the first in the file.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey Lane (The Band)", "Blue Train (Coltrane)"}));
    // One tab for the whole list plus one each for Jazz and Rock; a catalogue without categories
    // has the single tab.
    EXPECT_EQ(main->window().tabCount(kSheet), 3);
    EXPECT_EQ(main->state().MOV.TITLE.str(), "Abbey Lane");
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

TEST_F(MainWindowTest, FirstStartWithoutExampleMakesANewFile) {
    start();
    const auto made = folders.working / "NewFile.grv";
    EXPECT_EQ(storedCatalogue(), made.string());
    EXPECT_EQ(newFileWindows, 1);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(main->state().TOTALENTRIES, 0);
    EXPECT_EQ(main->window().tabCount(kSheet), 1);
    // The window must let go of the catalogue before the file is opened a second time below. That
    // second look uses its own state and declaration, so it sees what was stored and not what the
    // window holds in memory.
    main->finish();
    // The new file holds its header record and nothing else.
    catalog::ProgramState state;
    state.SHELFWRIGHTFILE.set(made.string());
    storage::FileDeclaration file = makeShelfwright(state, &kind);
    storage::FileOps ops;
    ops.OPEN(file, storage::kProgramOpenMode);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    // The record count includes the header, so an empty catalogue has 1 here although TOTALENTRIES
    // is 0.
    EXPECT_EQ(ops.RECORDS(file), 1);
}

TEST_F(MainWindowTest, LaterStartsOpenTheStoredCatalogueWithoutFallback) {
    const auto mine = dir.path() / "mine.grv";
    writeCatalogue(mine, {{"Only", "", ""}});
    // The entry has to be in place before start(), which reads it to choose the catalogue. The
    // file lies outside the working folder and is opened where it is.
    os::SettingsFiles(folders.settings).writeEntry("CurrentFile", "ShelfwrightFile", mine.string(), "Grooveledger.ini");
    start();
    // An empty artist still gets its brackets in the row text.
    EXPECT_EQ(rows(), std::vector<std::string>{"Only ()"});
    EXPECT_FALSE(std::filesystem::exists(folders.working / "NewFile.grv"));
    EXPECT_EQ(newFileWindows, 0);
}

// The tab shows a category's ampersand as itself (not as a mnemonic mark), and
// choosing the tab shows that category's albums.
TEST_F(MainWindowTest, AnAmpersandInACategoryTabIsShownAsItself) {
    // The second album has no category: it adds no tab, and it must be missing from the rows once
    // the R&B tab is chosen.
    writeCatalogue(folders.working / "Example.grv", {{"One", "", "R&B"}, {"Two", "", ""}});
    start();
    platform::Window& w = main->window();
    EXPECT_EQ(w.text(kAllTab + 1), "R&&B");
    w.selectTab(kAllTab + 1);
    // The test posts the selection event itself and runs the loop until it is handled, so the list
    // has been refilled before the rows are read. The filter text then holds a single ampersand,
    // while the caption keeps the doubled one.
    deliver(Event{EventKind::NewSelection, kSheet});
    EXPECT_EQ(main->state().CURRENTTEXT.str(), "R&B");
    EXPECT_EQ(rows(), std::vector<std::string>{"One ()"});
}

TEST_F(MainWindowTest, InitialStateAfterStartUp) {
    writeCatalogue(folders.working / "Example.grv", {{"One", "", ""}});
    start();
    platform::Window& w = main->window();
    EXPECT_FALSE(w.isEnabled(kMenuUndo));
    EXPECT_FALSE(w.isEnabled(kUndoButton));
    EXPECT_FALSE(w.isEnabled(kSaveButton));
    EXPECT_TRUE(w.isEnabled(kNewButton));
    EXPECT_TRUE(w.isEnabled(kMenuDuplicate));
    // Tabs and rows count from 1, so this is the first tab and, below, the first album.
    EXPECT_EQ(w.selectedTabPosition(kSheet), 1);
    EXPECT_EQ(w.selectedRow(kAlbumList), 1);
}

TEST_F(MainWindowTest, ScaledLayoutFromWidth430NotAt429) {
    EXPECT_TRUE(wantsScaledLayout(430));
    EXPECT_FALSE(wantsScaledLayout(429));
    struct Case {
        int width;
        bool scaled;
        QRect list;
    };
    // The list starts under the filter box (13 units); in the designed layout
    // it is shorter, so that the cover and its buttons fit below it.
    for (const Case& c : {Case{429, false, QRect(9, 34, 185, 112)}, Case{430, true, QRect(14, 46, 287, 220)}}) {
        start({}, QSize(c.width, 400));
        EXPECT_EQ(main->scaledLayout(), c.scaled) << c.width;
        const QRect list = main->window().controlGeometry(kAlbumList);
        // Scaled values are rounded to whole pixels, hence the tolerance of one. With the factor
        // 1.55, x is 9 x 1.55 = 13.95 and the width 185 x 1.55 = 286.75. The top and the height
        // have scaled values of their own: 34 x 1.55 would give 52.7, not 46.
        EXPECT_NEAR(list.x(), c.list.x(), 1) << c.width;
        EXPECT_NEAR(list.y(), c.list.y(), 1) << c.width;
        EXPECT_NEAR(list.width(), c.list.width(), 1) << c.width;
        EXPECT_NEAR(list.height(), c.list.height(), 1) << c.width;
        // The old window goes before the next start(): make_unique would otherwise build the new
        // one while the old one still exists.
        main.reset();
    }
}

TEST_F(MainWindowTest, ScaledLayoutPlacesToolButtonsAndLetters) {
    start({}, QSize(660, 400));
    platform::Window& w = main->window();
    // Tool button i at the whole part of 205 x 1.55 plus 25 x 1.55 x i.
    EXPECT_NEAR(w.controlGeometry(kNewButton).x(), 317, 1);
    // The step is 25 x 1.55 = 38.75, and seven steps make 271.25, so this is the eighth place in
    // the row.
    EXPECT_NEAR(w.controlGeometry(kSongsButton).x(), 317 + 271, 1);
    EXPECT_NEAR(w.controlGeometry(kNewButton).y(), 34, 1);
    EXPECT_NEAR(w.controlGeometry(kNewButton).width(), 25, 1);
    EXPECT_NEAR(w.controlGeometry(kFirstLetter).x(), 29, 1);
    // Letters step by 13 x 1.55 = 20.15, so the last one is 25 x 20.15 = 503.75 to the right of
    // the first: 29 + 503.75 = 532.75. Their width stays 13, as the tool buttons stay 25 wide:
    // positions are scaled here, sizes are not.
    EXPECT_NEAR(w.controlGeometry(kFirstLetter + 25).x(), 533, 1);
    EXPECT_NEAR(w.controlGeometry(kFirstLetter).width(), 13, 1);
    EXPECT_NEAR(w.controlGeometry(627).y(), 307, 1);  // the Condition row: 198 x 1.55
}

TEST_F(MainWindowTest, DesignedLayoutPositions) {
    start();
    platform::Window& w = main->window();
    EXPECT_EQ(w.controlGeometry(kFirstLetter), QRect(9, 235, 13, 13));
    // Without scaling the letters touch: each is 13 wide and the step is 13, which puts the last
    // at 334.
    EXPECT_EQ(w.controlGeometry(kFirstLetter + 25).x(), 9 + 13 * 25);
    EXPECT_EQ(w.controlGeometry(kUndoButton), QRect(305, 20, 25, 25));
    EXPECT_EQ(w.controlGeometry(599), QRect(239, 63, 150, 12));
    EXPECT_EQ(w.controlGeometry(617).x(), 375);
    // The panel ends at 58 + 173 = 231, just above the row of letters at 235; making it taller
    // would soon cover them.
    EXPECT_EQ(w.controlGeometry(kFormPanel), QRect(199, 58, 213, 173));
}

TEST_F(MainWindowTest, MenuTextsAndShortcuts) {
    start();
    platform::Window& w = main->window();
    EXPECT_EQ(w.text(kMenuNew), "&New");
    EXPECT_EQ(w.text(kMenuSaveAs), "&Save GrooveLedger File As ...");
    EXPECT_EQ(w.text(17), "Print Audio Cassette (1.67\" x 3.5\")");
    // Items 26 ... 40 follow the captions once the window has started.
    EXPECT_EQ(w.text(31), "Print Sorted by CopyRight Date - Short Report");
    EXPECT_EQ(w.text(kMenuAbout), "About GrooveLedger ...");
    // A menu item is a QAction named after its control number, and the shortcut is read from it
    // because the caption does not contain it.
    auto* item = w.widget()->findChild<QAction*>("ctl_13");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+U"));
}

TEST_F(MainWindowTest, CtrlUWithAnEmptyUndoListDoesNothing) {
    writeCatalogue(folders.working / "Example.grv", {{"One", "", ""}});
    start();
    QWidget* widget = main->window().widget();
    // Qt gives a shortcut to the active window only, so the window is shown, activated and its
    // events processed before the key is sent. The second key press below proves that keys do
    // arrive, so the first check cannot pass merely because the key was lost.
    widget->show();
    widget->activateWindow();
    QApplication::processEvents();
    QTest::keyClick(widget, Qt::Key_U, Qt::ControlModifier);
    EXPECT_FALSE(main->window().hasPendingEvents());
    // With the command enabled the same keys reach the loop.
    main->window().enable(kMenuUndo);
    QTest::keyClick(widget, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(main->window().hasPendingEvents());
}

TEST_F(MainWindowTest, EnteringAFieldOfAnEmptyCatalogueShowsHowToAdd) {
    start();
    deliver(Event{EventKind::Selected, 599, platform::kNoKey});
    // The fixture replaced this routine with a counter, so no window opens and the script needs no
    // step for it.
    EXPECT_EQ(pressAddWindows, 1);
    EXPECT_EQ(main->state().RECORDCHANGED, 0);
    EXPECT_FALSE(main->window().isEnabled(kSaveButton));
}

TEST_F(MainWindowTest, EnteringAFieldOfAnAlbumEnablesSave) {
    writeCatalogue(folders.working / "Example.grv", {{"One", "", ""}});
    start();
    deliver(Event{EventKind::Selected, 613, platform::kNoKey});
    EXPECT_EQ(pressAddWindows, 0);
    // Entering the field is enough to mark the record as changed; no text has been typed. The Save
    // button and the menu item must be switched together.
    EXPECT_EQ(main->state().RECORDCHANGED, 1);
    EXPECT_TRUE(main->window().isEnabled(kSaveButton));
    EXPECT_TRUE(main->window().isEnabled(kMenuSave));
}

TEST_F(MainWindowTest, ExitEndsTheLoopAndTheCatalogueIsClosed) {
    start();
    // The exit command waits in the queue until the loop below takes it; step() returns false once
    // the loop is to end. Closing the catalogue is checked after finish(), which follows the loop.
    main->window().post(EventKind::Accepted, kMenuExit);
    while (main->step()) {
    }
    main->finish();
    EXPECT_FALSE(main->catalogue().state & storage::kOpen);
}

TEST_F(MainWindowTest, PictureMarshalRunsUntilExitThenClosesTheCatalogue) {
    const auto example = folders.working / "Example.grv";
    writeCatalogue(example, {{"One", "", ""}});
    // The step must be registered first, since the call below runs the whole loop and returns
    // after Exit. The fixture's start() is not used here, so main stays null.
    script.onWindow("PICTUREMARSHAL", platform::ScriptedInteraction::post(EventKind::Accepted, kMenuExit));
    MainWindowSetup setup;
    setup.catalogueKind = &kind;
    setup.folders = folders;
    setup.clientSize = QSize(424, 256);
    PICTUREMARSHAL(desktop, std::move(setup));
    EXPECT_TRUE(script.finished()) << script.leftOver();
    // Closed: the file can be opened exclusively again.
    catalog::ProgramState state;
    state.SHELFWRIGHTFILE.set(example.string());
    storage::FileDeclaration file = makeShelfwright(state, &kind);
    storage::FileOps ops;
    ops.OPEN(file, storage::kAccessReadWrite | storage::kDenyAll);
    EXPECT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
}

TEST_F(MainWindowTest, ListKeysActAsNewAndDelete) {
    start();
    deliver(Event{EventKind::AlertKey, kAlbumList, platform::kInsertKey});
    // deliver() returns as soon as the key is handled, which leaves the command posted by the
    // handler in the queue. Taking it here without dispatching it checks the translation alone: no
    // album is added or deleted.
    EXPECT_EQ(nextControlEvent(), (Event{EventKind::Accepted, kMenuNew, platform::kNoKey}));
    deliver(Event{EventKind::AlertKey, kAlbumList, platform::kDeleteKey});
    EXPECT_EQ(nextControlEvent(), (Event{EventKind::Accepted, kMenuDelete, platform::kNoKey}));
}

// Control numbers are how every handler finds its control; two controls
// with one number would send one's events to the other's handler.
TEST(MainWindowDefinition, EveryControlNumberIsUsedOnce) {
    ProgramState state;
    const platform::WindowDef def = mainWindowDefinition(state);
    std::map<int, std::string> seen;
    for (const platform::ControlDef& control : def.controls) {
        if (control.number == 0) continue;  // rules and other anonymous controls
        // emplace keeps the first entry when the number is taken and returns its position, so the
        // message can name both captions.
        const auto [at, added] = seen.emplace(control.number, control.text);
        EXPECT_TRUE(added) << control.number << " is both \"" << at->second << "\" and \"" << control.text << "\"";
    }
}

}  // namespace
}  // namespace gl::ui

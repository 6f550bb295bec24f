// What a person types or keeps is never lost: typing into the real fields
// of the main window, saving by every route, shortcuts while a field has the
// focus, leaving new albums, refused entries, closing; each checked in the
// catalogue file as stored.
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/edit_commands.h"
#include "catalog/undo_commands.h"
#include "platform/entry_picture.h"
#include "ui/find_window.h"
#include "tests/ui/person_fixture.h"

namespace gl::testing {
namespace {

using namespace gl::catalog;

constexpr int kTitleField = 599;
constexpr int kValueField = 613;
constexpr int kLabelField = 615;
constexpr int kLendDateField = 633;

class PersonEditsTest : public PersonFixture {};

// Every route that saves takes the text of the field being edited first.
TEST_F(PersonEditsTest, EverySaveRouteKeepsTheTextBeingTyped) {
    struct Route {
        const char* name;
        std::function<void(PersonEditsTest&)> save;
    };
    const std::vector<Route> routes = {
        {"Ctrl+S", [](PersonEditsTest& t) { t.press(Qt::Key_S, Qt::ControlModifier); }},
        {"SAVE button", [](PersonEditsTest& t) { t.clickButton(kSaveButton); }},
        {"Album menu", [](PersonEditsTest& t) { t.chooseMenu(kMenuAlbum, kMenuSave); }},
        {"row change", [](PersonEditsTest& t) { t.clickRow(2); }},
        {"close box", [](PersonEditsTest& t) { t.closeWindow(); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        restartIn(route.name);
        startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
        typeInto(kLabelField, "Blue Note");
        route.save(*this);
        if (main->window().isOpen()) closeWindow();
        EXPECT_EQ(stored(catalogue, "Blue Train").LABEL.str(), "Blue Note");
        EXPECT_EQ(storedAlbums(catalogue).size(), 2u);
    }
}

// After Ctrl+S the cursor is still in the field: what is typed next is saved
// too, and Save is on for it.
TEST_F(PersonEditsTest, TypingOnAfterCtrlSIsSavedAsWell) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    typeInto(kLabelField, "Blue Note");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(line(kLabelField)->text(), "Blue Note");
    EXPECT_EQ(focused(), line(kLabelField));
    EXPECT_TRUE(main->window().isEnabled(kSaveButton));
    typeOn(" Records");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(line(kLabelField)->text(), "Blue Note Records");
    closeWindow();
    EXPECT_EQ(stored(catalogue, "Blue Train").LABEL.str(), "Blue Note Records");
}

// The menu's shortcuts reach the menu while a field has the focus and never
// edit the field (a line edit takes Ctrl+U as "delete to the start").
TEST_F(PersonEditsTest, CtrlUUndoesAndNeverEditsTheField) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    QTest::mouseClick(line(kTitleField), Qt::LeftButton);
    settle();
    QTest::keyClick(line(kTitleField), Qt::Key_End);
    press(Qt::Key_U, Qt::ControlModifier);  // nothing to undo: the command is off
    EXPECT_EQ(line(kTitleField)->text(), "Blue Train");

    typeInto(kLabelField, "Blue Note");
    press(Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(line(kLabelField), Qt::Key_End);
    press(Qt::Key_U, Qt::ControlModifier);  // undoes the save
    EXPECT_TRUE(state().UNDOQUEUE.empty());
    EXPECT_EQ(main->window().text(kTitleField), "Blue Train");
    EXPECT_EQ(main->window().text(kLabelField), "");
    closeWindow();
    EXPECT_EQ(stored(catalogue, "Blue Train").LABEL.str(), "");
}

TEST_F(PersonEditsTest, OtherMenuShortcutsRunTheirCommandFromAField) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
    QTest::mouseClick(line(kTitleField), Qt::LeftButton);
    settle();
    press(Qt::Key_D, Qt::ControlModifier);  // Delete
    EXPECT_EQ(line(kTitleField)->text(), "Kind of Blue");
    EXPECT_EQ(rows(), std::vector<std::string>{"Kind of Blue (Davis)"});
    QTest::mouseClick(line(kTitleField), Qt::LeftButton);
    settle();
    press(Qt::Key_M, Qt::ControlModifier);  // Duplicate
    EXPECT_NE(state().PENDINGADD, 0);
    EXPECT_EQ(line(kTitleField)->text(), "Kind of Blue");
    closeWindow();
    EXPECT_EQ(storedTitles(catalogue), std::vector<std::string>{"Kind of Blue"});
}

// Editing a field and then pressing ADD keeps the edit; the new album is
// saved when it gets a title.
TEST_F(PersonEditsTest, EditThenAddKeepsTheEdit) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    typeInto(kLabelField, "Blue Note");
    clickButton(kNewButton);
    EXPECT_EQ(focused(), line(kTitleField));
    typeOn("Giant Steps");
    press(Qt::Key_S, Qt::ControlModifier);
    closeWindow();
    EXPECT_EQ(stored(catalogue, "Blue Train").LABEL.str(), "Blue Note");
    EXPECT_EQ(storedTitles(catalogue), (std::vector<std::string>{"Blue Train", "Giant Steps"}));
}

// The found albums are shown read-only: typing there does not pretend.
TEST_F(PersonEditsTest, FieldsAreReadOnlyWhileFoundAlbumsAreShown) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
    script.onWindow("GETFINDSTRING", [](platform::Window& w) {
        QTest::keyClicks(w.controlWidget(ui::kFindText), "Train");
        QTest::mouseClick(w.controlWidget(ui::kFindOk), Qt::LeftButton);
    });
    clickButton(kFindButton);
    ASSERT_NE(state().PENDINGFIND, 0);
    QTest::mouseClick(line(kLabelField), Qt::LeftButton);
    settle();
    typeOn("Blue Note");
    EXPECT_EQ(line(kLabelField)->text(), "");
    EXPECT_TRUE(line(kLabelField)->isReadOnly());
    EXPECT_FALSE(main->window().isEnabled(kNewButton));
    clickTab(1);  // back to ALL: editable again
    EXPECT_FALSE(line(kLabelField)->isReadOnly());
    closeWindow();
    EXPECT_EQ(stored(catalogue, "Blue Train").LABEL.str(), "");
}

// A text the picture refuses stays in the field with a message saying what
// is expected; nothing is saved over it until it is put right.
TEST_F(PersonEditsTest, RefusedDatesStayWithAMessageAndAreNotSaved) {
    for (const char* typed : {"18", "2024-04-01"}) {
        SCOPED_TRACE(typed);
        restartIn(typed);
        startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
        typeInto(kLendDateField, typed);
        script.answerMessage(platform::kButtonOk);
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(script.messages().empty());
        EXPECT_EQ(script.messages().back().text, "Type the date as mm/dd/yyyy.");
        EXPECT_EQ(line(kLendDateField)->text().toStdString(), typed);
        EXPECT_EQ(focused(), line(kLendDateField));
        script.answerMessage(platform::kButtonOk);
        clickRow(2);  // the row change is held back as well
        EXPECT_EQ(main->window().selectedRow(kAlbumList), 1);
        EXPECT_EQ(line(kLendDateField)->text().toStdString(), typed);
        typeInto(kLendDateField, "04/01/2024");
        press(Qt::Key_S, Qt::ControlModifier);
        closeWindow();
        EXPECT_EQ(stored(catalogue, "Blue Train").LENDDATE.str(), std::to_string(platform::dateSerial(2024, 4, 1)));
        EXPECT_TRUE(script.finished()) << script.leftOver();
    }
}

TEST_F(PersonEditsTest, AmountsTakeADecimalCommaAndThousandsCommas) {
    const std::vector<std::pair<const char*, double>> cases = {
        {"12,50", 12.50}, {"12,5", 12.50}, {"1,250", 1250.00}, {"1,250.75", 1250.75}, {"$12.50", 12.50}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [typed, expected] = cases[i];
        SCOPED_TRACE(typed);
        restartIn("amount" + std::to_string(i));
        startOn({{"Blue Train", "Coltrane", "Jazz"}});
        typeInto(kValueField, typed);
        press(Qt::Key_S, Qt::ControlModifier);
        closeWindow();
        EXPECT_EQ(stored(catalogue, "Blue Train").VALUE.hundredths(), std::llround(expected * 100));
    }
}

// Leaving an untouched new album just drops it, with no message: after ADD
// and after Duplicate, by a row click, a letter button or a tab.
TEST_F(PersonEditsTest, LeavingAnUntouchedNewAlbumDropsIt) {
    struct Case {
        const char* name;
        int command;
        std::function<void(PersonEditsTest&)> leave;
    };
    const std::vector<Case> cases = {
        {"ADD, row", kNewButton, [](PersonEditsTest& t) { t.clickRow(1); }},
        {"COPY, row", kDuplicateButton, [](PersonEditsTest& t) { t.clickRow(1); }},
        {"ADD, letter, row", kNewButton,
         [](PersonEditsTest& t) {
             t.clickButton(kFirstLetter + 1);  // B
             t.clickRow(2);
         }},
        {"ADD, tab", kNewButton, [](PersonEditsTest& t) { t.clickTab(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartIn(c.name);
        startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
        clickButton(c.command);
        EXPECT_EQ(rows().size(), 3u);
        const std::size_t boxes = script.messages().size();
        c.leave(*this);
        EXPECT_EQ(script.messages().size(), boxes);
        EXPECT_EQ(state().PENDINGADD, 0);
        EXPECT_EQ(state().TOTALENTRIES, 2);
        EXPECT_EQ(state().ALLQUEUE.RECORDS(), 2u);
        EXPECT_TRUE(main->window().isEnabled(kNewButton));
        EXPECT_TRUE(main->window().isEnabled(kDuplicateButton));
        closeWindow();
        EXPECT_EQ(storedTitles(catalogue), (std::vector<std::string>{"Blue Train", "Kind of Blue"}));
    }
}

// A duplicate the user changed is kept as an album when they move on.
TEST_F(PersonEditsTest, AChangedDuplicateIsKeptWhenLeft) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
    clickButton(kDuplicateButton);
    typeInto(kTitleField, "Blue Train (mono)");
    clickRow(1);
    EXPECT_TRUE(script.messages().empty());
    closeWindow();
    EXPECT_EQ(storedTitles(catalogue), (std::vector<std::string>{"Blue Train", "Blue Train (mono)", "Kind of Blue"}));
    EXPECT_EQ(stored(catalogue, "Blue Train (mono)").ARTIST.str(), "Coltrane");
}

// File, Exit with an edited field saves it, as closing the window does.
TEST_F(PersonEditsTest, ExitSavesThePendingEdit) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}});
    typeInto(kLabelField, "Blue Note");
    chooseMenu(kMenuFile, kMenuExit);
    EXPECT_FALSE(main->window().isOpen());
    main->finish();
    EXPECT_EQ(stored(catalogue, "Blue Train").LABEL.str(), "Blue Note");
}

// A failed write shows the failure and changes neither the list nor the undo
// list; the album stays as it is on disk.
TEST_F(PersonEditsTest, DeleteWhoseWriteFailsLeavesTheAlbum) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
    faults.failWrite(faults.writes() + 1);
    script.answerMessage(platform::kButtonOk, kDeleteFailedCaption);
    clickButton(kDeleteButton);
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_TRUE(state().UNDOQUEUE.empty());
    EXPECT_FALSE(main->window().isEnabled(kUndoButton));
    closeWindow();
    EXPECT_EQ(storedTitles(catalogue), (std::vector<std::string>{"Blue Train", "Kind of Blue"}));
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

TEST_F(PersonEditsTest, UndoOfDeleteWhoseWriteFailsKeepsItDeleted) {
    startOn({{"Blue Train", "Coltrane", "Jazz"}, {"Kind of Blue", "Davis", "Jazz"}});
    clickButton(kDeleteButton);
    ASSERT_EQ(rows().size(), 1u);
    faults.failWrite(faults.writes() + 1);
    script.answerMessage(platform::kButtonOk, kUndoDeleteCaption);
    clickButton(kUndoButton);
    EXPECT_EQ(rows(), std::vector<std::string>{"Kind of Blue (Davis)"});
    EXPECT_EQ(state().UNDOQUEUE.RECORDS(), 1u);
    closeWindow();
    // Still flagged on disk; the next open purges it, as the list said.
    EXPECT_EQ(storedTitles(catalogue), std::vector<std::string>{"Kind of Blue"});
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

}  // namespace
}  // namespace gl::testing

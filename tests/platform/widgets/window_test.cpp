/*
 * Drives windows through scripted user actions and compares the events they deliver, the variables
 * they write and the widgets they show. A test queues actions under a window's name; when that
 * window waits with no event pending, the next action runs and what it causes comes back from
 * waitEvent. An action that ends the loop makes waitEvent return nothing, which is how the reading
 * loops stop. Most tests share one definition, whose controls are bound to the fixture's
 * variables. Geometry asked of the window is in dialog units, geometry asked of a Qt widget in
 * pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/scripted_answers.h"
#include "platform/widgets/qt_interaction.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"

namespace gl::platform {
namespace {

// Variables a window binds.
struct Bound {
    std::string title = "Blue Train";
    // The price field shows 12.5 as "$12.50" and zero as an empty field.
    double price = 12.5;
    std::uint8_t byArtist = 0;
    // Holds the position of the chosen option button, counted from 1, so 2 means control 549; 0
    // leaves none chosen.
    std::int32_t letter = 0;
};

// The controls keep working on the members of v after this returns, so v must outlive a window
// built from the definition.
WindowDef demoDefinition(Bound& v) {
    WindowDef def;
    def.name = "DEMO";
    def.caption = "Demo";
    // A definition that leaves this unset gives an application-modal window, as the CHILD window
    // further down shows.
    def.modal = false;
    def.width = 420;
    def.height = 252;
    // The tests address controls by these numbers. Option buttons 548 to 550 name group 547 as
    // their parent, and their order gives the values written to v.letter. Hiding and disabling by
    // range also relies on the numbering, so renumbering a control can change which ones a range
    // reaches.
    def.controls = {
        menu(1, "&File"),
        menuItem(2, 1, "&New", "Ctrl N"),
        menuSeparator(1),
        menuItem(7, 1, "E&xit"),
        sheet(46, 3, 3, 417, 249),
        tab(47, 46, "ALL"),
        optionGroup(547, 9, 14, 347, 22, bindNumber(v.letter)),
        optionButton(548, 547, 9, 235, 13, 13).withIcon("LA.ICO"),
        optionButton(549, 547, 22, 235, 13, 13).withIcon("B.ICO"),
        optionButton(550, 547, 35, 235, 13, 13).withIcon("C.ICO"),
        button(574, 205, 20, 25, 25).withIcon("jnotes.ico").withTip("Add New Album"),
        pictureBox(590, 0, 0, "noimage.gif"),
        listBox(593, 9, 21, 185, 192).withAlertKeys({kInsertKey, kDeleteKey}),
        checkBox(595, 9, 217, "Sort by Artist:", bindNumber(v.byArtist)),
        text(598, 203, 65, "&Title:"),
        entry(599, 239, 63, 150, 12, "s100", bindText(v.title, 100)),
        entry(613, 355, 130, 50, 12, "N$9.2B", bindNumber(v.price)),
    };
    return def;
}

class WindowTest : public ::testing::Test {
protected:
    // Problems the script meets, such as a window waiting with nothing queued, become test
    // failures here; a test that expects such a problem installs its own reporter.
    WindowTest() {
        script.setReporter([](const std::string& p) { ADD_FAILURE() << p; });
    }

    // The events of a loop, without the focus and activation events that
    // whichever window the test platform activates brings.
    static bool isFocusEvent(const Event& e) {
        return e.kind == EventKind::GainFocus || e.kind == EventKind::LoseFocus || e.kind == EventKind::Selected;
    }
    // Reads until the window's loop ends, so the script must contain something that ends it, such
    // as endLoop or a user close. Tests that look at variables or widgets between events write
    // this loop out themselves.
    std::vector<Event> drain(Window& window) {
        std::vector<Event> events;
        while (auto e = window.waitEvent()) {
            if (!isFocusEvent(*e)) events.push_back(*e);
        }
        return events;
    }

    // Declared before the desktop, which is built on it, and therefore destroyed after it. Windows
    // are locals of the test bodies and go before both, and before the variables they are bound
    // to.
    ScriptedInteraction script;
    Desktop desktop{script};
    Bound v;
};

TEST_F(WindowTest, ControlsArePlacedInDialogUnitsOfTheWindowFont) {
    Window window(desktop, demoDefinition(v));
    // A horizontal dialog unit is a quarter of the first number and a vertical one an eighth of
    // the second, so x pixels are units * 6 / 4 and y pixels units * 13 / 8, rounded.
    EXPECT_EQ(window.baseUnits(), (BaseUnits{6, 13}));
    // Button 574 lies at 205, 20 with size 25 x 25: 307.5 rounds to 308, 32.5 to 33, 37.5 to 38
    // and 40.6 to 41.
    EXPECT_EQ(window.controlWidget(574)->geometry(), QRect(308, 33, 38, 41));
    EXPECT_EQ(window.controlGeometry(593), QRect(9, 21, 185, 192));
    EXPECT_EQ(window.geometry().size(), QSize(420, 252));
    window.setControlPosition(574, 10, 16);
    // 10 * 6 / 4 = 15 and 16 * 13 / 8 = 26.
    EXPECT_EQ(window.controlWidget(574)->pos(), QPoint(15, 26));
    EXPECT_EQ(window.controlWidget(574)->toolTip(), "Add New Album");
}

TEST_F(WindowTest, OpenWindowComesFirstThenPostedEventsInOrder) {
    Window window(desktop, demoDefinition(v));
    // Both events are posted before the loop has begun, yet OpenWindow must still come ahead of
    // them.
    window.post(EventKind::Accepted, 574);
    window.post(EventKind::AlertKey, 593, kInsertKey);
    script.onWindow("DEMO", ScriptedInteraction::endLoop());
    const auto events = drain(window);
    EXPECT_EQ(events,
              (std::vector<Event>{
                  {EventKind::OpenWindow, 0}, {EventKind::Accepted, 574}, {EventKind::AlertKey, 593, kInsertKey}}));
    EXPECT_FALSE(window.isOpen());
    // Once the loop has ended the window counts as closed, and a further wait returns at once
    // without asking the script for an action.
    EXPECT_FALSE(window.waitEvent());
}

TEST_F(WindowTest, UserCloseDeliversCloseWindowThenEndsTheLoop) {
    Window window(desktop, demoDefinition(v));
    // No endLoop is queued: after CloseWindow has been delivered, the next wait returns nothing by
    // itself.
    script.onWindow("DEMO", ScriptedInteraction::userClose());
    const auto events = drain(window);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, EventKind::CloseWindow);
    EXPECT_FALSE(window.widget()->isVisible());
}

TEST_F(WindowTest, WindowWithoutCloseBoxIgnoresTheCloseBox) {
    WindowDef def;
    def.name = "SPLASH";
    def.closeBox = false;
    def.width = 204;
    def.height = 94;
    Window window(desktop, std::move(def));
    script.onWindow("SPLASH", ScriptedInteraction::userClose());
    // The refused close uses up its action without producing an event, so the window waits again
    // and needs a second action to finish.
    script.onWindow("SPLASH", ScriptedInteraction::endLoop());
    const auto events = drain(window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::OpenWindow);
}

TEST_F(WindowTest, ProgramTabSelectionPostsNothingButUserSelectionDoes) {
    Window window(desktop, demoDefinition(v));
    // A tab made at run time starts hidden but already counts and has a position, so the sheet
    // reports two tabs before unhide.
    window.createTab(46, 48, "Jazz");
    EXPECT_EQ(window.tabCount(46), 2);
    EXPECT_TRUE(window.isHidden(48));
    window.unhide(48);
    window.setText(48, "Blues");
    EXPECT_EQ(window.text(48), "Blues");
    window.selectTab(48);
    // Tab positions count from 1, while the tab bar of Qt used below counts from 0; its tab 0 is
    // position 1 here.
    EXPECT_EQ(window.selectedTabPosition(46), 2);
    EXPECT_EQ(window.tabAt(46, 2), 48);

    script.onWindow("DEMO", [](Window& w) {
        auto* bar = static_cast<QTabWidget*>(w.controlWidget(46))->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    });
    script.onWindow("DEMO", ScriptedInteraction::endLoop());
    const auto events = drain(window);
    // The event names the sheet, 46, and not the tab that was clicked; a handler asks the sheet
    // for its selected position. The earlier selectTab call left no event.
    EXPECT_EQ(events, (std::vector<Event>{{EventKind::OpenWindow, 0}, {EventKind::NewSelection, 46}}));
    EXPECT_EQ(window.selectedTabPosition(46), 1);
    window.destroy(48);
    EXPECT_EQ(window.tabCount(46), 1);
    EXPECT_FALSE(window.exists(48));
}

TEST_F(WindowTest, ListShowsTheSourceAndReportsOnlyUserSelections) {
    // The window gets a pointer to this source and reads it again on redraw, so it is declared
    // first and outlives the window.
    StringListSource albums({"Alpha", "Zappa", "alpha"});
    Window window(desktop, demoDefinition(v));
    window.setListSource(593, &albums);
    // Rows count from 1: this picks "Zappa", and the model index 2 clicked below is row 3. The
    // selection made here is absent from the events.
    window.selectRow(593, 2);
    EXPECT_EQ(window.selectedRow(593), 2);
    script.onWindow("DEMO", [](Window& w) {
        auto* list = static_cast<QListView*>(w.controlWidget(593));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
        // Delete is reported because the list names it among its alert keys.
        QTest::keyClick(list, Qt::Key_Delete);
    });
    script.onWindow("DEMO", ScriptedInteraction::endLoop());
    const auto events = drain(window);
    EXPECT_EQ(events,
              (std::vector<Event>{
                  {EventKind::OpenWindow, 0}, {EventKind::NewSelection, 593}, {EventKind::AlertKey, 593, kDeleteKey}}));
    EXPECT_EQ(window.selectedRow(593), 3);
    albums.rows().push_back("beta");
    // The redraw brings the added row into the list's model and keeps row 3 selected.
    window.redraw(593);
    EXPECT_EQ(static_cast<QListView*>(window.controlWidget(593))->model()->rowCount(), 4);
    EXPECT_EQ(window.selectedRow(593), 3);
}

TEST_F(WindowTest, UserEditsReachTheBoundVariablesBeforeTheirEvents) {
    Window window(desktop, demoDefinition(v));
    EXPECT_EQ(static_cast<QLineEdit*>(window.controlWidget(599))->text(), "Blue Train");
    EXPECT_EQ(static_cast<QLineEdit*>(window.controlWidget(613))->text(), "$12.50");
    std::vector<std::string> seenTitles;
    script.onWindow("DEMO", [](Window& w) {
        auto* title = static_cast<QLineEdit*>(w.controlWidget(599));
        title->selectAll();
        QTest::keyClicks(title, "Kind of Blue");
        // Return ends the edit: the text goes into v.title and Accepted is queued for the field.
        QTest::keyClick(title, Qt::Key_Return);
        auto* price = static_cast<QLineEdit*>(w.controlWidget(613));
        price->selectAll();
        // The price cannot be read from these letters, so Return yields Rejected, v.price keeps
        // 12.5 and the field keeps "abc".
        QTest::keyClicks(price, "abc");
        QTest::keyClick(price, Qt::Key_Return);
        static_cast<QCheckBox*>(w.controlWidget(595))->click();
        static_cast<QToolButton*>(w.controlWidget(550))->click();
    });
    script.onWindow("DEMO", ScriptedInteraction::endLoop());
    std::vector<Event> events;
    while (auto e = window.waitEvent()) {
        if (isFocusEvent(*e)) continue;
        events.push_back(*e);
        // The title is noted at the moment its event arrives, which proves that a handler already
        // finds the new value in the variable.
        if (e->kind == EventKind::Accepted && e->control == 599) seenTitles.push_back(v.title);
    }
    // The refused price stays in its field and holds the two clicks back (in
    // a window that is not modal), reported once, so nothing acts on a value
    // the user did not mean.
    EXPECT_EQ(events,
              (std::vector<Event>{{EventKind::OpenWindow, 0}, {EventKind::Accepted, 599}, {EventKind::Rejected, 613}}));
    EXPECT_EQ(seenTitles, std::vector<std::string>{"Kind of Blue"});
    EXPECT_EQ(v.price, 12.5);
    EXPECT_EQ(static_cast<QLineEdit*>(window.controlWidget(613))->text(), "abc");
    EXPECT_EQ(v.byArtist, 0);
    EXPECT_EQ(v.letter, 0);
}

TEST_F(WindowTest, CommandsAndClosingTakeTheTextBeingTypedFirst) {
    Window window(desktop, demoDefinition(v));
    script.onWindow("DEMO", [](Window& w) {
        // A widget gains keyboard focus only in the active window, so without this the setFocus
        // below would not take hold and the title would not count as being typed in.
        QApplication::setActiveWindow(w.widget());
        auto* title = static_cast<QLineEdit*>(w.controlWidget(599));
        title->setFocus();
        ASSERT_TRUE(title->hasFocus());
        title->selectAll();
        QTest::keyClicks(title, "Giant Steps");
        // A click made by the program moves no focus, so the field gets no focus loss to finish
        // its edit. The command itself has to take the text, which puts Accepted for 599 ahead of
        // Accepted for 595.
        static_cast<QCheckBox*>(w.controlWidget(595))->click();  // the focus stays in the title
        QTest::keyClicks(title, " Again");
        // Closing takes the unfinished text in the same way, hence the second Accepted for 599
        // before CloseWindow.
        w.widget()->close();
    });
    EXPECT_EQ(drain(window), (std::vector<Event>{{EventKind::OpenWindow, 0},
                                                 {EventKind::Accepted, 599},
                                                 {EventKind::Accepted, 595},
                                                 {EventKind::Accepted, 599},
                                                 {EventKind::CloseWindow, 0}}));
    // The cursor stayed where the user was typing when the text was taken.
    EXPECT_EQ(v.title, "Giant Steps Again");
}

TEST_F(WindowTest, ProgramChangesToVariablesShowWhenTheLoopWaits) {
    Window window(desktop, demoDefinition(v));
    script.onWindow("DEMO", [&](Window& w) {
        v.title = "Giant Steps";
        v.letter = 2;
        v.price = 0;
        // This event is pending when the action returns, so it is delivered before the window
        // waits again. The handler below therefore still sees the old title in the field, although
        // the variable has changed.
        w.post(EventKind::Accepted, 574);
    });
    script.onWindow("DEMO", ScriptedInteraction::endLoop());
    while (auto e = window.waitEvent()) {
        if (e->kind == EventKind::Accepted) {
            EXPECT_EQ(static_cast<QLineEdit*>(window.controlWidget(599))->text(), "Blue Train");
        }
    }
    // Brings all bound controls up to date with their variables without a running loop.
    window.redraw();
    EXPECT_EQ(static_cast<QLineEdit*>(window.controlWidget(599))->text(), "Giant Steps");
    EXPECT_EQ(static_cast<QLineEdit*>(window.controlWidget(613))->text(), "");
    // v.letter is 2, so the second button of the group is down and the first is not.
    EXPECT_TRUE(static_cast<QToolButton*>(window.controlWidget(549))->isChecked());
    EXPECT_FALSE(static_cast<QToolButton*>(window.controlWidget(548))->isChecked());
}

TEST_F(WindowTest, MenuShortcutsAcceptTheirItemAndRunTimeTextsApply) {
    Window window(desktop, demoDefinition(v));
    // Only the caption changes; the item keeps the Ctrl N shortcut from its definition.
    window.setText(2, "&New Album");
    EXPECT_EQ(window.text(2), "&New Album");
    script.onWindow("DEMO", [](Window& w) {
        // Qt delivers shortcuts to the active window, so the key press would find no menu item
        // without this.
        QApplication::setActiveWindow(w.widget());
        QTest::keyClick(w.widget(), Qt::Key_N, Qt::ControlModifier);
        // The same keys pressed again after this must add nothing, which is why a single Accepted
        // is expected.
        w.disable(2);
        QTest::keyClick(w.widget(), Qt::Key_N, Qt::ControlModifier);
    });
    script.onWindow("DEMO", ScriptedInteraction::endLoop());
    std::vector<Event> accepted;
    while (auto e = window.waitEvent()) {
        if (e->kind == EventKind::Accepted) accepted.push_back(*e);
    }
    EXPECT_EQ(accepted, (std::vector<Event>{{EventKind::Accepted, 2}}));
    EXPECT_FALSE(window.isEnabled(2));
}

TEST_F(WindowTest, RangesOfControlsAreEnabledAndHiddenTogether) {
    Window window(desktop, demoDefinition(v));
    // Both ends of a range belong to it: 548, 549 and 550 are hidden.
    window.hide(548, 550);
    for (int c = 548; c <= 550; ++c) EXPECT_TRUE(window.isHidden(c));
    EXPECT_FALSE(window.isHidden(574));
    window.unhide(548, 550);
    // A range may contain numbers that no control has, such as 596. Controls 595, 598, 599 and 613
    // fall inside it; the list, 593, lies outside and stays enabled.
    window.disable(595, 613);
    EXPECT_FALSE(window.isEnabled(599));
    EXPECT_FALSE(window.controlWidget(613)->isEnabled());
    EXPECT_TRUE(window.isEnabled(593));
}

TEST_F(WindowTest, ModalWindowRunsItsOwnLoopInsideTheHandler) {
    Window main(desktop, demoDefinition(v));
    std::vector<std::string> log;
    // Actions are queued by window name, so the one for CHILD waits until that window runs,
    // whatever its place in this list. The second DEMO action is used only after the child has
    // returned and the main window waits again.
    script.onWindow("DEMO", ScriptedInteraction::post(EventKind::Accepted, 574));
    script.onWindow("CHILD", ScriptedInteraction::post(EventKind::Accepted, 2));
    script.onWindow("DEMO", ScriptedInteraction::post(EventKind::Accepted, 7));
    main.run([&](const Event& e) {
        if (isFocusEvent(e)) return;
        log.push_back("main " + std::string(eventName(e.kind)) + " " + std::to_string(e.control));
        if (e.kind == EventKind::Accepted && e.control == 574) {
            WindowDef def;
            def.name = "CHILD";
            def.width = 100;
            def.height = 40;
            def.controls = {button(2, 30, 20, 40, 14, "OK")};
            Window child(desktop, std::move(def));
            EXPECT_EQ(child.widget()->windowModality(), Qt::ApplicationModal);
            // This nested run blocks the main handler until the child closes, so "child returned"
            // is logged before the main window gets its next event.
            child.run([&](const Event& ce) {
                if (isFocusEvent(ce)) return;
                log.push_back("child " + std::string(eventName(ce.kind)) + " " + std::to_string(ce.control));
                // Closing from the program ends the run without a CloseWindow event, as the log
                // shows.
                if (ce.kind == EventKind::Accepted) child.close();
            });
            log.push_back("child returned");
        }
        if (e.kind == EventKind::Accepted && e.control == 7) main.close();
    });
    EXPECT_EQ(log, (std::vector<std::string>{"main OpenWindow 0", "main Accepted 574", "child OpenWindow 0",
                                             "child Accepted 2", "child returned", "main Accepted 7"}));
    // Nothing may be left queued; an unused action would mean that a window waited less often than
    // planned.
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

TEST_F(WindowTest, AWindowThatWaitsWithNothingScriptedFailsInsteadOfHanging) {
    std::vector<std::string> problems;
    // Replaces the fixture's reporter, which would turn the expected problem into a failure.
    script.setReporter([&](const std::string& p) { problems.push_back(p); });
    Window window(desktop, demoDefinition(v));
    // OpenWindow needs no script and is delivered; the next wait finds no action, reports the
    // window by name and ends the loop.
    const auto events = drain(window);
    EXPECT_EQ(events.size(), 1u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("DEMO"), std::string::npos);
}

// The answers without the widgets' script run no window: a window that waits
// under them would wait for ever, so the program stops and says why; a modal
// dialog is rejected.
TEST_F(WindowTest, UnderAnswersAloneAWaitingWindowStopsTheProgramAndAModalDialogIsRejected) {
    std::vector<std::string> problems;
    ScriptedAnswers answers;
    answers.setReporter([&](const std::string& p) { problems.push_back(p); });
    Desktop plain(answers);
    QDialog dialog;
    // The dialog is turned down without being shown, and the problem is reported rather than
    // stopping the program.
    EXPECT_EQ(answers.runModal(dialog), QDialog::Rejected);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("modal dialog"), std::string::npos);
    EXPECT_FALSE(dialog.isVisible());

    // In this style the death test runs in a freshly started process instead of a bare fork, which
    // suits a program where Qt may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Window window(plain, demoDefinition(v));
    // The stop happens in the child process, on the wait after OpenWindow, and the text is matched
    // against its error output.
    EXPECT_DEATH(drain(window), "a window waits for events where no window is scripted");
}

TEST_F(WindowTest, PictureControlTakesThePictureSize) {
    Window window(desktop, demoDefinition(v));
    // Pixels turn back into units by the inverse factors: 80 * 4 / 6 = 53.3 gives 53 and 100 * 8 /
    // 13 = 61.5 gives 62.
    EXPECT_EQ(window.controlGeometry(590).size(), QSize(53, 62));  // 80 x 100 pixels
    window.setControlSize(590, 60, 80);
    EXPECT_EQ(window.controlGeometry(590).size(), QSize(60, 80));
    // A picture that cannot be loaded returns false and shrinks the control to nothing, even after
    // an explicit size.
    EXPECT_FALSE(window.setPicture(590, "/nonexistent/cover.jpg"));
    EXPECT_EQ(window.controlGeometry(590).size(), QSize(0, 0));
    // A built-in picture shown again (drawn once, kept) takes its size again
    // after the control was sized meanwhile; after a picture that failed it
    // shows once more.
    auto* label = qobject_cast<QLabel*>(window.controlWidget(590));
    ASSERT_NE(label, nullptr);
    QSize natural;
    for (const char* picture : {"noimage.gif", "noimage.gif", "/nonexistent/cover.jpg", "noimage.gif"}) {
        // Forces a size that differs from the picture's own, so that a setPicture call which left
        // the size alone would be caught below.
        window.setControlSize(590, 60, 80);
        const bool builtin = picture[0] != '/';
        EXPECT_EQ(window.setPicture(590, picture), builtin) << picture;
        EXPECT_EQ(label->pixmap().isNull(), !builtin) << picture;
        if (!builtin) continue;
        // The first successful round sets the size that the later ones must match.
        if (natural.isEmpty()) natural = window.controlGeometry(590).size();
        EXPECT_EQ(window.controlGeometry(590).size(), natural);
        EXPECT_NE(natural, QSize(60, 80));
    }
}

TEST_F(WindowTest, WindowAlertKeysReportMouseActionsAnywhere) {
    WindowDef def;
    def.name = "SPLASH";
    def.width = 204;
    def.height = 94;
    def.closeBox = false;
    // These keys belong to the window and not to a control, so their events carry control 0
    // wherever the mouse was.
    def.alertKeys = {kMouseLeft, kMouseRight, kMouseLeft2};
    def.controls = {panel(1, 7, 6, 191, 83), text(2, 84, 29, "GrooveLedger")};
    Window window(desktop, std::move(def));
    script.onWindow("SPLASH", [](Window& w) {
        // The click lands on a text control and is still reported for the window; the second one
        // hits the bare client area.
        QTest::mouseClick(w.controlWidget(2), Qt::RightButton);
        QTest::mouseClick(w.widget()->findChild<QWidget*>("client"), Qt::LeftButton);
    });
    script.onWindow("SPLASH", ScriptedInteraction::endLoop());
    EXPECT_EQ(drain(window), (std::vector<Event>{{EventKind::OpenWindow, 0},
                                                 {EventKind::AlertKey, 0, kMouseRight},
                                                 {EventKind::AlertKey, 0, kMouseLeft}}));
}

TEST_F(WindowTest, SpinBoxReportsValuesOutsideItsRange) {
    std::int32_t page = 3;
    WindowDef def;
    def.name = "PREVIEW";
    def.width = 120;
    def.height = 30;
    def.controls = {spinBox(5, 10, 5, 33, 12, "n4", bindNumber(page)).withRange(1, 10)};
    Window window(desktop, std::move(def));
    script.onWindow("PREVIEW", [](Window& w) {
        auto* spin = static_cast<QAbstractSpinBox*>(w.controlWidget(5));
        spin->selectAll();
        // Each key is judged as it is typed. "1" replaces the selected 3, lies within 1 to 10 and
        // is written to page; "15" is refused and page stays 1.
        QTest::keyClicks(spin, "15");
    });
    script.onWindow("PREVIEW", ScriptedInteraction::endLoop());
    std::vector<Event> events;
    std::vector<std::int32_t> pages;
    while (auto e = window.waitEvent()) {
        if (isFocusEvent(*e)) continue;
        events.push_back(*e);
        // Both keys are typed within one action, before NewSelection is read, so page is already 1
        // for both later events.
        pages.push_back(page);
        if (e->kind == EventKind::Rejected) {
            // The handler answers the refusal by choosing the upper limit; the redraw then
            // replaces the refused text with 10.
            page = 10;
            window.redraw(5);
        }
    }
    EXPECT_EQ(events,
              (std::vector<Event>{{EventKind::OpenWindow, 0}, {EventKind::NewSelection, 5}, {EventKind::Rejected, 5}}));
    EXPECT_EQ(pages, (std::vector<std::int32_t>{3, 1, 1}));  // "1" is in range, "15" is not
    EXPECT_EQ(static_cast<QSpinBox*>(window.controlWidget(5))->value(), 10);
}

TEST_F(WindowTest, CheckMenuItemsAndTextBoxesWriteTheirVariables) {
    std::uint8_t zoom = 0;
    std::string notes;
    WindowDef def;
    def.name = "NOTES";
    def.width = 230;
    def.height = 147;
    def.controls = {menu(1, "&Zoom"), menuItem(2, 1, "No &Zoom").asCheckable().bound(bindNumber(zoom)),
                    textBox(3, 10, 25, 210, 95, bindText(notes), 5)};
    Window window(desktop, std::move(def));
    EXPECT_FALSE(window.isChecked(2));
    script.onWindow("NOTES", [](Window& w) {
        // A menu item is an action and is looked up here by its object name. Triggering it flips
        // the check mark, writes 1 to zoom and posts Accepted.
        w.widget()->findChild<QAction*>("ctl_2")->trigger();
        // The box holds at most 5 characters, so "fgh" is dropped; typing in it posts no event.
        QTest::keyClicks(w.controlWidget(3), "abcdefgh");
    });
    script.onWindow("NOTES", ScriptedInteraction::endLoop());
    std::vector<Event> events;
    while (auto e = window.waitEvent()) {
        if (!isFocusEvent(*e)) events.push_back(*e);
    }
    EXPECT_EQ(events, (std::vector<Event>{{EventKind::OpenWindow, 0}, {EventKind::Accepted, 2}}));
    EXPECT_EQ(zoom, 1);
    EXPECT_EQ(notes, "abcde");
    zoom = 0;
    window.redraw();
    EXPECT_FALSE(window.isChecked(2));
}

// Notes and song lists refuse what the code page lacks, typed or pasted, and
// keep the rest as code-page bytes; the width counts characters.
TEST_F(WindowTest, TextBoxesRefuseCharactersOutsideTheCodePage) {
    std::string notes;
    WindowDef def;
    def.name = "NOTES";
    def.width = 230;
    def.height = 147;
    def.controls = {textBox(3, 10, 25, 210, 95, bindText(notes), 6)};
    Window window(desktop, std::move(def));
    script.onWindow("NOTES", [](Window& w) {
        QWidget* box = w.controlWidget(3);
        for (const QChar c : QStringLiteral("\u00E9t\u0141\u00E9")) {
            // The characters go in one at a time as the text of a key event, since they have no
            // plain key. The third is refused and the others stay, leaving three characters.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        // A paste with one refused character is refused whole: the x does not reach the notes
        // either.
        QApplication::clipboard()->setText(QStringLiteral("x\u65E5"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // Three characters are already in the box and the limit is 6, so the first three of these
        // five go in and the rest is cut.
        QApplication::clipboard()->setText(QStringLiteral("\u20AC\u00DF\u00F1\u00E6\u0153"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    });
    script.onWindow("NOTES", ScriptedInteraction::endLoop());
    while (window.waitEvent()) {
    }
    EXPECT_EQ(notes, "\xE9t\xE9\x80\xDF\xF1");  // "été€ßñ" cut at six characters; nothing stands for Ł or 日
    // The message names the latest refusal, from the first paste; cutting the second paste to
    // length does not replace it.
    EXPECT_TRUE(window.lastRefusal().contains(QStringLiteral("(U+65E5)"))) << window.lastRefusal().toStdString();
}

TEST_F(WindowTest, ControlsCreatedAtRunTimeBehaveLikeDefinedOnes) {
    std::int32_t page = 5;
    Window window(desktop, demoDefinition(v));
    window.create(panel(700, 1, 1, 60, 80));
    window.create(spinBox(701, 85, 3, 33, 12, "n4", bindNumber(page)).withRange(1, 1));
    window.create(pictureBox(702, 1, 1, "noimage.gif"));
    EXPECT_TRUE(window.exists(700));
    // The range is 1 to 1, yet the bound value 5 is shown as it is and not pulled into the range.
    EXPECT_EQ(static_cast<QSpinBox*>(window.controlWidget(701))->value(), 5);
    window.setRange(701, 1, 10);
    window.setTip(701, "Enter a page number from 1 to 10");
    EXPECT_EQ(window.controlWidget(701)->toolTip(), "Enter a page number from 1 to 10");
    window.destroy(700);
    window.destroy(701);
    EXPECT_FALSE(window.exists(700));
    // A destroyed control yields null here, so callers must check before using the widget.
    EXPECT_EQ(window.controlWidget(701), nullptr);
    // The picture still gives its control its size at run time, and destroying the others leaves
    // it alone.
    EXPECT_EQ(window.controlGeometry(702).size(), QSize(53, 62));
}

TEST_F(WindowTest, DropDownsListTheirSourceAndAcceptTypedText) {
    std::string category = "Jazz";
    StringListSource categories({"Blues", "Jazz"});
    WindowDef def;
    def.name = "FORM";
    def.width = 200;
    def.height = 40;
    def.controls = {combo(601, 10, 10, 100, 12, "s80", bindText(category, 80)).asEditable(),
                    entry(599, 10, 25, 150, 12, "s100", bindText(v.title, 100))};
    Window window(desktop, std::move(def));
    window.setListSource(601, &categories);
    auto* box = static_cast<QComboBox*>(window.controlWidget(601));
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), "Jazz");
    // The start counts from 1 and the last number is a length: in "Blue Train" character 6 is the
    // T, and five characters make "Train".
    window.selectTextRange(599, 6, 5);
    EXPECT_EQ(static_cast<QLineEdit*>(window.controlWidget(599))->selectedText(), "Train");
    script.onWindow("FORM", [](Window& w) {
        auto* combo = static_cast<QComboBox*>(w.controlWidget(601));
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "Bebop");
        // "Bebop" is not among the rows; an editable drop-down accepts it all the same and writes
        // it to its variable.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    });
    script.onWindow("FORM", ScriptedInteraction::endLoop());
    std::vector<Event> accepted;
    while (auto e = window.waitEvent()) {
        if (e->kind == EventKind::Accepted) accepted.push_back(*e);
    }
    EXPECT_EQ(accepted, (std::vector<Event>{{EventKind::Accepted, 601}}));
    EXPECT_EQ(category, "Bebop");
}

// Only a drop-down defined editable takes typed text; a plain one shows its
// bound value as the chosen row and gives back the row the user picks.
TEST_F(WindowTest, ADropDownTakesTypedTextOnlyWhenDefinedEditable) {
    std::string sortBy = "Artist";
    std::string low = "A";
    StringListSource fields({"Artist", "Category", "Title"});
    WindowDef def;
    def.name = "OPTIONS";
    def.width = 200;
    def.height = 40;
    def.controls = {combo(1, 10, 10, 100, 12, "s40", bindText(sortBy, 40)),
                    combo(2, 10, 25, 100, 12, "s80", bindText(low, 80)).asEditable()};
    Window window(desktop, std::move(def));
    window.setListSource(1, &fields);
    window.setListSource(2, &fields);
    auto* plain = static_cast<QComboBox*>(window.controlWidget(1));
    auto* editable = static_cast<QComboBox*>(window.controlWidget(2));
    EXPECT_FALSE(plain->isEditable());
    // Qt gives a line edit only to an editable combo box, so code that handles both kinds must
    // expect null.
    EXPECT_EQ(plain->lineEdit(), nullptr);
    EXPECT_TRUE(editable->isEditable());
    script.onWindow("OPTIONS", [](Window& w) {
        auto* box = static_cast<QComboBox*>(w.controlWidget(1));
        EXPECT_EQ(box->currentText(), "Artist");
        box->setFocus();
        QTest::keyClicks(box, "Zebra");  // typing only searches the rows
        // Home goes to the first row wherever the search left the selection, so Down ends on
        // "Category" and the result does not depend on the typed letters.
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Down);
    });
    script.onWindow("OPTIONS", ScriptedInteraction::endLoop());
    while (window.waitEvent()) {
    }
    EXPECT_EQ(sortBy, "Category");
}

TEST_F(WindowTest, RunTimeWindowProperties) {
    Window window(desktop, demoDefinition(v));
    window.setCaption("Demo (x.grv)");
    EXPECT_EQ(window.caption(), "Demo (x.grv)");
    window.setSize(430, 260);
    EXPECT_EQ(window.geometry().size(), QSize(430, 260));
    window.setPosition(10, 8);
    // The position is given in units: 10 * 6 / 4 = 15 and 8 * 13 / 8 = 13 pixels.
    EXPECT_EQ(window.widget()->pos(), QPoint(15, 13));
    window.setTimer(20);
    EXPECT_EQ(window.timer(), 20);
    // Zero switches the timer off.
    window.setTimer(0);
    EXPECT_EQ(window.timer(), 0);
}

TEST(WindowTimerTest, TimerPostsTimerEventsUntilSwitchedOff) {
    // Timer events need time to pass, so this test does without the scripted fixture and waits in
    // the event loop of Qt.
    QtInteraction real;  // the real event loop
    Desktop desktop(real);
    WindowDef def;
    def.name = "PROGRESS";
    def.width = 142;
    def.height = 59;
    def.timer = 1;
    Window window(desktop, std::move(def));
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Should the timer events fail to come, closing the window after ten seconds ends the wait, so
    // the test fails instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [&] { window.close(); });
    watchdog.start(10000);
    int timers = 0;
    while (auto e = window.waitEvent()) {
        if (e->kind == EventKind::Accepted) window.close();
        if (e->kind != EventKind::Timer) continue;
        EXPECT_EQ(e->control, 0);
        if (++timers == 3) {
            window.setTimer(0);
            EXPECT_EQ(window.timer(), 0);
            // Posted behind whatever is already queued, this event closes the window. A timer
            // event delivered before it would raise the count above 3 and fail the test.
            window.post(EventKind::Accepted, 1);
        }
        EXPECT_FALSE(timers > 3) << "timer still running";
    }
    EXPECT_EQ(timers, 3);
    // A single-shot timer turns inactive once it fires, so an active one proves that the loop
    // ended through the posted event.
    EXPECT_TRUE(watchdog.isActive()) << "the loop ended only through the watchdog";
}

}  // namespace
}  // namespace gl::platform

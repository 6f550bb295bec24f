// The custom report options window: ticks and sort choice kept between uses,
// range cleared at every opening, the range list rebuilt by the sort combo,
// Print running the report and Cancel setting CANCELPRINT.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include "catalog/startup_captions.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"
#include "ui/custom_options_window.h"
#include "tests/reports/report_fixture.h"

namespace gl::ui {
namespace {

using namespace gl::reports;

using platform::EventKind;
using platform::ScriptedInteraction;
using platform::Window;

// Each test queues its callbacks on script and then calls open(), which runs CUSTOMOPTIONS against
// them; a callback acts on the open window, and the last one posts the event that ends it. The
// options, state and host objects come from the fixture and outlive a call, so results are read
// from them afterwards and a second open() starts from what the first left. Captions, albums and
// CUSTOMKEY have to be in place before open().
class CustomOptionsTest : public reports::testing::ReportFixture {
protected:
    CustomOptionsTest() : desktop(script) {
        // A problem the script reports fails the running test without stopping it.
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
        catalog::fillDefaultCaptions(state);
        // Caption slots count from 1 up to and including kCaptionCount, hence no slot 0.
        for (int slot = 1; slot <= catalog::kCaptionCount; ++slot) {
            state.FIELD[static_cast<std::size_t>(slot)] = state.DEF[static_cast<std::size_t>(slot)];
            state.FIELDQUEUE.current.FIELD.set(state.FIELD[static_cast<std::size_t>(slot)]);
            state.FIELDQUEUE.ADD();
        }
        ops.OPEN(SHELFWRIGHT);  // held by the main window
        used = 0;
    }
    void open() {
        ReportContext context{state, CatalogueFile{ops, SHELFWRIGHT, used}, options, host};
        CUSTOMOPTIONS(desktop, context);
    }
    // The index counts from 0. click() toggles the box and emits clicked as a user's click does,
    // so ticking a ticked box would clear it. A control that is not a button makes the cast null.
    static void tick(Window& w, int index) {
        qobject_cast<QAbstractButton*>(w.controlWidget(kOptionsFirstTick + index))->click();
    }
    static bool ticked(Window& w, int index) {
        return qobject_cast<QAbstractButton*>(w.controlWidget(kOptionsFirstTick + index))->isChecked();
    }

    // Declared ahead of desktop because members are built in declaration order and desktop's
    // constructor takes script.
    ScriptedInteraction script;
    platform::Desktop desktop;
};

TEST_F(CustomOptionsTest, CaptionsBesideTheTicksAndTheWindowLayout) {
    // Slot order and tick order differ: the caption of slot 17 stands beside tick 14.
    state.FIELD[17] = "Composer";
    int checks = 0;
    for (const platform::ControlDef& c : customOptionsWindow(options, state.FIELD).controls)
        checks += c.kind == platform::ControlKind::Check;
    EXPECT_EQ(checks, 18);
    script.onWindow("OPTIONS", [](Window& w) {
        EXPECT_EQ(w.caption(), "Set Custom Report Options");
        EXPECT_EQ(w.text(kOptionsFirstTickCaption + 0), "Title");
        EXPECT_EQ(w.text(kOptionsFirstTickCaption + 14), "Composer");
        EXPECT_EQ(w.text(kOptionsFirstTickCaption + 12), "CopyRight Date");
        w.post(EventKind::Accepted, kOptionsCancel);
    });
    open();
    EXPECT_EQ(options.CANCELPRINT, 1);
}

// Sort By offers the captions only; the two range lists also take typed values.
TEST_F(CustomOptionsTest, OnlyTheRangeListsTakeTypedText) {
    script.onWindow("OPTIONS", [](Window& w) {
        auto* sortBy = qobject_cast<QComboBox*>(w.controlWidget(kOptionsSortBy));
        ASSERT_NE(sortBy, nullptr);
        EXPECT_FALSE(sortBy->isEditable());
        sortBy->setFocus();
        // A combo that is not editable uses typed keys to search its entries, so they can never
        // become its text.
        QTest::keyClicks(sortBy, "Zzz");
        EXPECT_NE(sortBy->currentText(), "Zzz");
        for (int range : {kOptionsRangeLow, kOptionsRangeHigh}) {
            auto* list = qobject_cast<QComboBox*>(w.controlWidget(range));
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->isEditable()) << range;
        }
        w.post(EventKind::Accepted, kOptionsCancel);
    });
    open();
}

// Three albums by two artists must give two range entries, sorted and without the repeated Doors:
// Beatles at 1, Doors at 2.
TEST_F(CustomOptionsTest, SortComboRebuildsTheRangeList) {
    add("a", "Doors");
    add("b", "Beatles");
    add("c", "Doors");
    options.CUSTOMKEY = "Artist";
    // CUSTOMKEY already says Artist, so the event alone has to trigger the rebuild. The window
    // stays open for the next callback.
    script.onWindow("OPTIONS", [](Window& w) { w.post(EventKind::NewSelection, kOptionsSortBy); });
    script.onWindow("OPTIONS", [this](Window& w) {
        EXPECT_EQ(state.CUSTOMQUEUE.RECORDS(), 2u);
        w.post(EventKind::Accepted, kOptionsCancel);
    });
    open();
    EXPECT_EQ(state.CUSTOMQUEUE.at(1).QUEUEKEY.str(), "Beatles");
    EXPECT_EQ(state.CUSTOMQUEUE.at(2).QUEUEKEY.str(), "Doors");
}

TEST_F(CustomOptionsTest, PrintWithNothingTickedPrintsOnlyTheSeparator) {
    add("One", "A");
    options.CUSTOMKEY = "Title";
    script.onWindow("OPTIONS", ScriptedInteraction::post(EventKind::Accepted, kOptionsPrint));
    open();
    EXPECT_EQ(options.CANCELPRINT, 0);
    ASSERT_EQ(host.previewed.size(), 1u);
    // The album adds no text of its own; only the heading and page number remain.
    EXPECT_EQ(texts(host.previewed[0]), (std::vector<std::string>{"Groove Ledger - Custom Report", "Page #", "1"}));
    EXPECT_EQ(state.GLOBALRESPONSE, 1);
}

TEST_F(CustomOptionsTest, ReopeningKeepsTicksAndSortChoiceButClearsTheRange) {
    add("One", "A");
    options.CUSTOMKEY = "Artist";
    // Posts no closing event, so the same opening goes on to the next callback.
    script.onWindow("OPTIONS", [](Window& w) {
        tick(w, 0);
        tick(w, 16);  // Notes
    });
    script.onWindow("OPTIONS", [this](Window& w) {
        options.RANGELOW = "B";  // as if typed
        options.RANGEHIGH = "C";
        w.post(EventKind::Accepted, kOptionsCancel);
    });
    open();
    // The opening ended with Cancel, yet the ticks stay: index 0 set PRINTTITLE and index 16
    // PRINTBIGREVIEW.
    EXPECT_EQ(options.PRINTTITLE, 1);
    EXPECT_EQ(options.PRINTBIGREVIEW, 1);
    script.onWindow("OPTIONS", [](Window& w) {
        EXPECT_TRUE(ticked(w, 0));
        EXPECT_TRUE(ticked(w, 16));
        EXPECT_FALSE(ticked(w, 1));
        EXPECT_EQ(w.text(kOptionsSortBy), "Artist");
        EXPECT_EQ(w.text(kOptionsRangeLow), "");
        EXPECT_EQ(w.text(kOptionsRangeHigh), "");
        w.post(EventKind::Accepted, kOptionsCancel);
    });
    open();
    // The B and C left by the first opening are gone from the options too, not just from the
    // lists.
    EXPECT_EQ(options.RANGELOW, "");
    EXPECT_EQ(options.CUSTOMKEY, "Artist");
}

}  // namespace
}  // namespace gl::ui

/*
 * Runs the page range window from opening to answer and checks what it hands back. A test first
 * queues its steps by window name, then calls PRINTPAGES, which works through them and fills a
 * PageRangeAnswer. The last step has to close the window by OK, Cancel or the close box, and the
 * answer is read after the call. PRINTOK tells whether to print; the two page numbers are -1 for
 * all pages, otherwise the numbers in the boxes.
 */
#include "ui/page_range_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>

#include "tests/ui/window_input.h"

namespace gl::ui {
namespace {

using namespace gl::reports;

using platform::EventKind;
using platform::Window;
using reports::testing::click;
using reports::testing::ScriptedDesktop;
using reports::testing::type;

// Steps are matched by this window name, which is not the name of the function that opens the
// window.
constexpr const char* kWindow = "PRINTPAGE";

TEST(PrintPagesTest, OpensWithAllPagesAndTheEntriesDisabled) {
    ScriptedDesktop ui;
    ui.script.onWindow(kWindow, [](Window& w) {
        EXPECT_EQ(w.caption(), "Choose Pages to Print");
        EXPECT_FALSE(w.isEnabled(kPrintPageFromPage));
        EXPECT_FALSE(w.isEnabled(kPrintPageToPage));
        // QAbstractButton is the common base of radio and push buttons, so this reads the checked
        // state whichever it is; the casts below settle the kind.
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(w.controlWidget(kPrintPageAllPages))->isChecked());
        // The two choices are radio choices, not push buttons.
        EXPECT_NE(qobject_cast<QRadioButton*>(w.controlWidget(kPrintPageAllPages)), nullptr);
        EXPECT_NE(qobject_cast<QRadioButton*>(w.controlWidget(kPrintPageRange)), nullptr);
        EXPECT_EQ(w.text(kPrintPageFromPage), "0");
        click(w, kPrintPageOk);
    });
    PageRangeAnswer answer;
    PRINTPAGES(ui.desktop, answer);
    EXPECT_EQ(answer.PRINTOK, 1);
    // The From box shows 0 at this point, so -1 comes from the choice of all pages and not from
    // the box.
    EXPECT_EQ(answer.PRINTPROPFROM, -1);
    EXPECT_EQ(answer.PRINTPROPTO, -1);
}

TEST(PrintPagesTest, RangeHandsOverTheTypedNumbers) {
    ScriptedDesktop ui;
    ui.script.onWindow(kWindow, [](Window& w) { click(w, kPrintPageRange); });
    // A step of its own, so that the click on the range choice has been handled and the boxes are
    // enabled before anything is typed into them.
    ui.script.onWindow(kWindow, [](Window& w) {
        EXPECT_TRUE(w.isEnabled(kPrintPageFromPage));
        EXPECT_TRUE(w.isEnabled(kPrintPageToPage));
        type(w, kPrintPageFromPage, "2");
    });
    ui.script.onWindow(kWindow, [](Window& w) { type(w, kPrintPageToPage, "3"); });
    ui.script.onWindow(kWindow, [](Window& w) { click(w, kPrintPageOk); });
    PageRangeAnswer answer;
    PRINTPAGES(ui.desktop, answer);
    EXPECT_EQ(answer.PRINTOK, 1);
    EXPECT_EQ(answer.PRINTPROPFROM, 2);
    EXPECT_EQ(answer.PRINTPROPTO, 3);
}

TEST(PrintPagesTest, RangeLeftAtZeroIsHandedOverUnchecked) {
    ScriptedDesktop ui;
    ui.script.onWindow(kWindow, [](Window& w) { click(w, kPrintPageRange); });
    ui.script.onWindow(kWindow, [](Window& w) { click(w, kPrintPageOk); });
    PageRangeAnswer answer;
    PRINTPAGES(ui.desktop, answer);
    EXPECT_EQ(answer.PRINTOK, 1);
    // Zero is passed on as typed and differs from the -1 of all pages, so a caller has to deal
    // with a range of 0 to 0.
    EXPECT_EQ(answer.PRINTPROPFROM, 0);
    EXPECT_EQ(answer.PRINTPROPTO, 0);
}

TEST(PrintPagesTest, BackToAllPagesIgnoresTypedNumbers) {
    ScriptedDesktop ui;
    ui.script.onWindow(kWindow, [](Window& w) { click(w, kPrintPageRange); });
    ui.script.onWindow(kWindow, [](Window& w) { type(w, kPrintPageFromPage, "4"); });
    // The 4 is already in the box when the choice goes back, yet the answer must be -1: the choice
    // in force at OK decides, not the text.
    ui.script.onWindow(kWindow, [](Window& w) { click(w, kPrintPageAllPages); });
    ui.script.onWindow(kWindow, [](Window& w) {
        EXPECT_FALSE(w.isEnabled(kPrintPageFromPage));
        click(w, kPrintPageOk);
    });
    PageRangeAnswer answer;
    PRINTPAGES(ui.desktop, answer);
    EXPECT_EQ(answer.PRINTOK, 1);
    EXPECT_EQ(answer.PRINTPROPFROM, -1);
    EXPECT_EQ(answer.PRINTPROPTO, -1);
}

TEST(PrintPagesTest, CancelOrCloseBoxAnswersNotToPrint) {
    for (const bool useCloseBox : {false, true}) {
        ScriptedDesktop ui;
        ui.script.onWindow(kWindow, [useCloseBox](Window& w) {
            if (useCloseBox) {
                w.post(EventKind::CloseWindow);
            } else {
                click(w, kPrintPageCancel);
            }
        });
        PageRangeAnswer answer;
        // Starts at the opposite value, so the 0 checked below must have been written by the
        // window.
        answer.PRINTOK = 1;
        PRINTPAGES(ui.desktop, answer);
        EXPECT_EQ(answer.PRINTOK, 0) << (useCloseBox ? "close box" : "Cancel");
    }
}

// Each range box has its label on its line, left of it, whole and clear of
// every other control, inside the "Print Range" frame; the labels are greyed
// with their boxes while All Pages is chosen.
TEST(PrintPagesTest, TheRangeBoxesHaveLabels) {
    ScriptedDesktop ui;
    const auto checkLabels = [](Window& w, bool enabled) {
        const struct {
            int label;
            int box;
            const char* text;
        } pairs[] = {{kPrintPageFromLabel, kPrintPageFromPage, "From:"}, {kPrintPageToLabel, kPrintPageToPage, "To:"}};
        // geometry() is relative to the parent widget, so comparing these rectangles relies on the
        // frame, labels and boxes having the same parent.
        const QRect frame = w.controlWidget(kPrintPageGroupFrame)->geometry();
        for (const auto& pair : pairs) {
            SCOPED_TRACE(pair.text);
            auto* label = qobject_cast<QLabel*>(w.controlWidget(pair.label));
            // A failed assertion here leaves just the lambda; the step that called it still goes
            // on to its click, so the window is closed and the test ends.
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), pair.text);
            EXPECT_EQ(label->isEnabled(), enabled);
            const QRect at = label->geometry();
            const QRect box = w.controlWidget(pair.box)->geometry();
            EXPECT_LE(at.right(), box.left());
            EXPECT_LT(std::abs(at.center().y() - box.center().y()), 3) << "on the box's line";
            EXPECT_GE(at.width(), label->fontMetrics().horizontalAdvance(label->text())) << "whole";
            EXPECT_TRUE(frame.contains(at)) << "inside the frame";
            // Goes through the control numbers in sequence, so they must stay without gaps, and a
            // control added between the two ends is checked as well. The frame's number has to lie
            // outside: it contains the labels and would count as an overlap.
            for (int other = kPrintPageAllPages; other <= kPrintPageToLabel; ++other) {
                if (other == pair.label || other == kPrintPageOk || other == kPrintPageCancel) continue;
                EXPECT_FALSE(at.intersects(w.controlWidget(other)->geometry())) << "overlaps control " << other;
            }
        }
    };
    // Capturing by reference works because the steps run inside the PRINTPAGES call below, while
    // checkLabels still exists.
    ui.script.onWindow(kWindow, [&checkLabels](Window& w) {
        checkLabels(w, false);
        click(w, kPrintPageRange);
    });
    ui.script.onWindow(kWindow, [&checkLabels](Window& w) {
        checkLabels(w, true);
        click(w, kPrintPageCancel);
    });
    PageRangeAnswer answer;
    PRINTPAGES(ui.desktop, answer);
}

}  // namespace
}  // namespace gl::ui

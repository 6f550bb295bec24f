// The desktop program's report host: the progress window's caption, texts
// and Cancel button, and a whole run through the page range and preview
// windows.
#include <gtest/gtest.h>

#include "platform/widgets/test_driver.h"
#include "ui/report_host.h"
#include "ui/page_range_window.h"
#include "ui/report_preview.h"
#include "tests/reports/report_fixture.h"

namespace gl::ui {
namespace {

using namespace gl::reports;

using platform::EventKind;
using platform::ScriptedInteraction;
using platform::Window;

ReportVariant oneLineList() { return reports::testing::titleListVariant(250); }

class DesktopHostTest : public reports::testing::ReportFixture {
protected:
    DesktopHostTest() : desktop(script), desktopHost(desktop, ops) {
        // A problem the script reports becomes a test failure by itself, so a run that leaves its
        // scripted path fails even where no expectation looks at it.
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
    }
    // Runs the report to its end on the desktop host. The windows are answered by the handlers
    // queued in script, so these must be in place before the call; the outcome is read afterwards
    // from state, used and catalogue.
    void runOnDesktop() {
        ReportContext context{state, CatalogueFile{ops, SHELFWRIGHT, used}, options, desktopHost};
        runReport(context, oneLineList());
    }
    // The order of these three matters: desktop is built from script and desktopHost from desktop,
    // and members are initialised in the order they are declared.
    ScriptedInteraction script;
    platform::Desktop desktop;
    DesktopReportHost desktopHost;
};

TEST_F(DesktopHostTest, CancelInTheProgressWindowEndsTheRunWithoutPreview) {
    // Enough albums that the window's own timer cannot finish them before Cancel.
    for (int i = 0; i < 3000; ++i) add("Album " + std::to_string(i));
    script.onWindow("PRINTPAGE", ScriptedInteraction::post(EventKind::Accepted, kPrintPageOk));
    script.onWindow("PROGRESSWINDOW", [](Window& w) {
        EXPECT_EQ(w.caption(), "Generating Report");
        EXPECT_NE(w.text(kProgressPctText).find("% Completed"), std::string::npos);
        w.post(EventKind::Accepted, kProgressCancel);
    });
    runOnDesktop();
    // A cancelled run answers 2, where a completed one answers 1, and QUICKSCAN is switched off
    // again although the run stopped early.
    EXPECT_EQ(state.GLOBALRESPONSE, 2);
    EXPECT_EQ(catalogue.sent, (std::vector<std::string>{"QUICKSCAN=on", "QUICKSCAN=off"}));
    EXPECT_EQ(used, 0);
}

TEST_F(DesktopHostTest, WholeRunThroughPageRangeProgressAndPreview) {
    for (int i = 0; i < 30; ++i) add("Album " + std::to_string(i));
    script.onWindow("PRINTPAGE", ScriptedInteraction::post(EventKind::Accepted, kPrintPageOk));
    // Each call queues one answer for the progress window, used in turn, so the run can take three
    // timer events for its 30 albums.
    for (int i = 0; i < 3; ++i) script.onWindow("PROGRESSWINDOW", ScriptedInteraction::post(EventKind::Timer));
    script.onWindow("PREVIEW:WINDOW", [](Window& w) {
        EXPECT_EQ(w.statusText(kPreviewPageTextPart), "Page 1 of 1");
        w.post(EventKind::Accepted, kPreviewExitButton);
    });
    runOnDesktop();
    EXPECT_EQ(state.GLOBALRESPONSE, 1);
    EXPECT_TRUE(script.problems().empty());
}

TEST_F(DesktopHostTest, ProgressWindowLayout) {
    int thermometer = 0;
    const platform::WindowDef def = progressWindow(thermometer);
    EXPECT_EQ(def.caption, "Progress...");
    EXPECT_EQ(def.width, 142);
    EXPECT_EQ(def.height, 59);
    EXPECT_EQ(def.timer, 1);
    // Stops here when the count is wrong, since controls[3] is read next.
    ASSERT_EQ(def.controls.size(), 4u);
    EXPECT_EQ(def.controls[3].text, "Cancel");
}

}  // namespace
}  // namespace gl::ui

/*
 * Carries out a report run's requests on the desktop, turning them into windows, message boxes and
 * print output. While runProgressWindow loops, the run advances through the open, timer and cancel
 * events it is handed, and showProgress may redraw the window because m_progress points at it for
 * that span. Both write m_thermometer, which the bar is bound to; as a member of the host it
 * outlives the window.
 */
#include "ui/report_host.h"

#include "catalog/startup_catalogue.h"
#include "messages/standard_warning.h"
#include "platform/code_page.h"
#include "platform/widgets/print_output.h"
#include "ui/page_range_window.h"
#include "ui/report_preview.h"

namespace gl::ui {

using namespace gl::platform;
using namespace gl::reports;

// The bar keeps a binding to thermometer rather than a number, so the variable must live at least
// as long as the window built from this definition.
WindowDef progressWindow(int& thermometer) {
    WindowDef def;
    def.name = "PROGRESSWINDOW";
    def.caption = "Progress...";
    def.centred = true;
    def.width = 142;
    def.height = 59;
    def.timer = 1;
    def.closeBox = false;
    def.controls = {
        progressBar(kProgressThermometer, 15, 15, 111, 12, bindNumber(thermometer)).withRange(0, 100),
        text(kProgressUserString, 0, 3, "", 141, 10).asCentred(),
        text(kProgressPctText, 0, 30, "", 141, 10).asCentred(),
        button(kProgressCancel, 45, 42, 50, 15, "Cancel"),
    };
    return def;
}

void DesktopReportHost::CHECKOPEN(storage::FileDeclaration& file) {
    const messages::WarningContext warnings{m_desktop, m_ops.errors()};
    catalog::CHECKOPEN(m_ops, file, 1, 0, 0, 1,
                       catalog::CheckOpenWarnings{[warnings](int id, const std::string& text) {
                                                      return static_cast<int>(
                                                          messages::STANDARDWARNING(warnings, id, text));
                                                  },
                                                  [this](const std::string& text) { m_desktop.halt(text); }});
}

void DesktopReportHost::STANDARDWARNING(int id, const std::string& text) {
    messages::STANDARDWARNING(messages::WarningContext{m_desktop, m_ops.errors()}, id, text);
}

void DesktopReportHost::runProgressWindow(ReportRun& run) {
    m_thermometer = run.progress().thermometer;
    Window window(m_desktop, progressWindow(m_thermometer));
    window.setCaption(run.progress().caption);
    window.setText(kProgressUserString, run.progress().userString);
    window.setText(kProgressPctText, run.progress().pctText);
    // The window is a local, so this pointer is good just for the loop below and is cleared before
    // the window is destroyed.
    m_progress = &window;
    while (const std::optional<Event> event = window.waitEvent()) {
        if (event->kind == EventKind::OpenWindow) {
            run.windowOpened();
        } else if (event->kind == EventKind::Timer) {
            run.timer();
        } else if ((event->kind == EventKind::Accepted && event->control == kProgressCancel) ||
                   event->kind == EventKind::CloseWindow) {
            run.cancel();
        }
        // Checked after every event, so a run that ends in windowOpened(), timer() or cancel()
        // closes the window in the same pass.
        if (!run.windowOpen()) window.close();
    }
    m_progress = nullptr;
}

void DesktopReportHost::showProgress(const ProgressDisplay& display) {
    // Progress reported before the window opens or after its loop ends is dropped.
    if (!m_progress) return;
    m_thermometer = display.thermometer;
    m_progress->setText(kProgressPctText, display.pctText);
    m_progress->redraw();
}

void DesktopReportHost::PRINTPAGES(PageRangeAnswer& answer) { ui::PRINTPAGES(m_desktop, answer); }

void DesktopReportHost::REPORTPREVIEW(const PageImageList& list, std::int32_t& GLOBALRESPONSE) {
    ui::REPORTPREVIEW(m_desktop, list, GLOBALRESPONSE);
}

void DesktopReportHost::printKeptPages(const PageImageList& list) {
    const PrintResult result = platform::printKeptPages(list, desktopPrintSeams(m_desktop));
    // Only Failed brings up a message; other statuses return quietly.
    if (result.status == PrintStatus::Failed) {
        m_desktop.messageBox("The report could not be printed: " + platform::toCodePage(result.error), "Print",
                             MessageIcon::Exclamation);
    }
}

void DesktopReportHost::pagesNotKept(const std::string& reason) {
    m_desktop.messageBox("The report's pages could not be kept: " + reason, "Generating Report",
                         MessageIcon::Exclamation);
}

}  // namespace gl::ui

// The report host of the desktop program: the progress window with its
// timer and Cancel button, CHECKOPEN with the standard warnings, the page
// range window, the preview window, and the default printer (or a PDF file
// when the system has no printer).
#pragma once

#include "platform/desktop.h"
#include "platform/widgets/window.h"
#include "platform/window_definition.h"
#include "reports/run_loop.h"

namespace gl::ui {

// Control numbers of PROGRESSWINDOW.
enum ReportProgressControl : int {
    kProgressThermometer = 1,
    kProgressUserString = 2,
    kProgressPctText = 3,
    kProgressCancel = 4,
};

// The definition of PROGRESSWINDOW, its bar bound to thermometer.
platform::WindowDef progressWindow(int& thermometer);

class DesktopReportHost : public reports::ReportHost {
public:
    DesktopReportHost(platform::Desktop& desktop, storage::FileOps& ops) : m_desktop(desktop), m_ops(ops) {}

    void CHECKOPEN(storage::FileDeclaration& file) override;
    void STANDARDWARNING(int id, const std::string& text) override;
    void runProgressWindow(reports::ReportRun& run) override;
    void showProgress(const reports::ProgressDisplay& display) override;
    void PRINTPAGES(reports::PageRangeAnswer& answer) override;
    void REPORTPREVIEW(const platform::PageImageList& list, std::int32_t& GLOBALRESPONSE) override;
    void printKeptPages(const platform::PageImageList& list) override;
    void pagesNotKept(const std::string& reason) override;

private:
    platform::Desktop& m_desktop;
    storage::FileOps& m_ops;
    platform::Window* m_progress = nullptr;  // while the progress window is open
    int m_thermometer = 0;
};

}  // namespace gl::ui

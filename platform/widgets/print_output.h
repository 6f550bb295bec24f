// Sending page images to paper or to a PDF file. Every output draws the
// pages with the page image's own paint routine, one page per sheet in list
// order, at the device's resolution. The default printer is the system's
// (CUPS on Linux); when there is none, the user is offered to save the pages
// as a PDF file instead, which is the normal case on a desktop without a
// printer. The printer lookup and the save dialog are seams so that tests and
// command-line runs decide them.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/os/os_file.h"
#include "platform/report_engine.h"
#include "platform/report_page.h"

namespace gl::platform {

enum class PrintStatus {
    Printed,         // sent to the printer
    SavedAsPdf,      // written to a PDF file
    NothingToPrint,  // the list was empty: no job, no dialog
    Cancelled,       // the save dialog was cancelled
    Failed,          // a page image could not be read or the device refused; see error
};

struct PrintResult {
    PrintStatus status = PrintStatus::Failed;
    int pages = 0;        // pages written
    QString destination;  // printer name or PDF path
    QString error;
};

// Writes the page images of list to a PDF file at pdfPath, replacing an
// earlier file there only once the new one is complete. faults (tests only)
// makes the file services fail on purpose.
PrintResult writePageImagesToPdf(const PageImageList& pages, const QString& pdfPath, os::FaultPlan* faults = nullptr);

// Prints the page images of list on the named printer as one job.
PrintResult printPageImagesOn(const PageImageList& pages, const QString& printerName, const QString& jobName);

struct PrintSeams {
    // Name of the default printer; empty when there is none.
    std::function<QString()> defaultPrinterName;
    // The "save as PDF" dialog: the chosen path, or nothing when cancelled.
    std::function<std::optional<QString>(const QString& caption)> askPdfPath;
};

// The system's default printer (Qt PrintSupport, CUPS on Linux) and the
// desktop's save file dialog.
PrintSeams desktopPrintSeams(Desktop& desktop);

// Prints the kept pages on the default printer; with no default printer,
// asks for a PDF file and saves them there.
PrintResult printKeptPages(const PageImageList& pages, const PrintSeams& seams,
                           const QString& jobName = QStringLiteral("GrooveLedger report"));

// A page sink that draws each kept page straight into a PDF file, keeping no
// page images (for command-line output). The file is created and written
// through the program's file services, so a full disk (or a test's fault
// plan) stops the sink at the page where it happened.
class PdfPageSink : public PageSink {
public:
    PdfPageSink(const os::FileSystem& files, const std::string& pdfPath);
    ~PdfPageSink() override;

    bool takePage(const PageImage& page) override;
    QString error() const override;
    // Completes the file; false when it could not be written. Also done by the destructor.
    bool finish();
    int pages() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace gl::platform

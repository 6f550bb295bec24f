/*
 * Sends page images to a printer or into a PDF file and reports the outcome as a PrintResult.
 * printKeptPages picks the route: the default printer when there is one, otherwise a path asked
 * from the user. Both routes take the pages from handOverPages and draw them with PagedOutput, the
 * printer by way of drawAll and the PDF by way of PdfPageSink. The PDF writer's bytes go to an
 * OsFileDevice, which remembers the first failed write, so the sink has to ask the device after
 * drawing a page and again at the end.
 */
#include "platform/widgets/print_output.h"

#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cerrno>

#include "platform/code_page.h"

namespace gl::platform {

namespace {

// The size is given upright and the orientation separately, because QPageLayout itself swaps the
// sides for landscape. An image of 11000 by 8500 mils becomes a page of 8.5 by 11 inches, turned
// to landscape.
QPageLayout layoutFor(const PageImage& page) {
    const QSize mils = page.sizeMils();
    const bool landscape = mils.width() > mils.height();
    const QSizeF portraitInches(std::min(mils.width(), mils.height()) / 1000.0,
                                std::max(mils.width(), mils.height()) / 1000.0);
    return QPageLayout(QPageSize(portraitInches, QPageSize::Inch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Draws pages one per sheet on a paged device: the first page begins the
// painter, each further one starts a new sheet.
class PagedOutput {
public:
    explicit PagedOutput(QPagedPaintDevice& device) : m_device(device) {}

    bool add(const PageImage& page, QString* error) {
        if (m_pages == 0) {
            // The layout must be in place before the painter begins, and the first page's layout
            // serves the whole output.
            m_device.setPageLayout(layoutFor(page));
            if (!m_painter.begin(&m_device)) {
                *error = QStringLiteral("the output device cannot be opened");
                return false;
            }
        } else if (!m_device.newPage()) {
            *error = QStringLiteral("the output device refused a new page");
            return false;
        }
        page.paint(m_painter, QRectF(0, 0, m_device.width(), m_device.height()));
        // Counted after painting, so a refused page is not included. The count also tells add()
        // whether the painter has begun.
        ++m_pages;
        return true;
    }

    // A painter that never began, because no page came or the device did not open, has nothing to
    // end and counts as success.
    bool finish() { return !m_painter.isActive() || m_painter.end(); }
    int pages() const { return m_pages; }

private:
    QPagedPaintDevice& m_device;
    QPainter m_painter;
    int m_pages = 0;
};

// What the system said of a failed write, without the path: the file written
// may be a temporary one whose name means nothing to the user.
QString writeFailure(const os::OsStatus& status) {
    const std::string message = os::systemErrorMessage(status.code(), {});
    return message.empty() ? QStringLiteral("error %1 writing the file").arg(status.code()) : fromCodePage(message);
}

// Hands the kept pages in order to take, which says why it refuses one;
// returns what stopped the handing over, or nothing when every page went.
QString handOverPages(const PageImageList& pages, const std::function<bool(const PageImage&, QString*)>& take) {
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const std::optional<PageImage> page = pages.page(index);
        // The message counts from 1: index 0 is reported as page 1.
        if (!page) return QStringLiteral("kept page %1 cannot be read back").arg(index + 1);
        QString error;
        if (!take(*page, &error)) return error;
    }
    return {};
}

// The result starts out with the status for success and turns to Failed once an error is known;
// pages then tells how many were drawn before it.
PrintResult drawAll(const PageImageList& pages, QPagedPaintDevice& device, PrintStatus success,
                    const QString& destination) {
    PrintResult result{success, 0, destination, {}};
    PagedOutput output(device);
    result.error =
        handOverPages(pages, [&output](const PageImage& page, QString* error) { return output.add(page, error); });
    // The painter is ended even after a refused page. Its own failure is reported only when no
    // earlier error explains more.
    const bool ended = output.finish();
    if (result.error.isEmpty() && !ended) result.error = QStringLiteral("the output could not be completed");
    if (!result.error.isEmpty()) result.status = PrintStatus::Failed;
    result.pages = output.pages();
    return result;
}

}  // namespace

PrintResult writePageImagesToPdf(const PageImageList& pages, const QString& pdfPath, os::FaultPlan* faults) {
    // Tested before any file is touched, so an empty list leaves an existing PDF alone.
    if (pages.empty()) return {PrintStatus::NothingToPrint, 0, pdfPath, {}};
    const auto failed = [&pdfPath](QString error, int pages = 0) {
        return PrintResult{PrintStatus::Failed, pages, pdfPath, std::move(error)};
    };
    // The PDF is made beside the target and put in its place only when
    // complete, so a full disk or a refused page leaves an earlier file as
    // it was and no half-written one.
    const os::FileSystem files(faults);
    os::FileReplacement replacement(files);
    if (const os::OsStatus begun = replacement.begin(files.fullPath(toOsPath(pdfPath))); !begun.isOk())
        return failed(writeFailure(begun));
    int written = 0;
    {
        // The sink lives in a block of its own: its end closes the temporary file before
        // replacement.finish() puts that file in the target's place.
        PdfPageSink sink(files, replacement.temporaryPath());
        QString error = handOverPages(pages, [&sink](const PageImage& page, QString* refusal) {
            if (sink.takePage(page)) return true;
            *refusal = sink.error();
            return false;
        });
        // Called here because the destructor also finishes the sink but cannot report a failure.
        // After a refused page the call is skipped and the destructor does the work.
        if (error.isEmpty() && !sink.finish()) error = sink.error();
        written = sink.pages();
        if (!error.isEmpty()) return failed(error, written);
    }
    if (const os::OsStatus placed = replacement.finish(); !placed.isOk()) return failed(writeFailure(placed));
    return {PrintStatus::SavedAsPdf, written, pdfPath, {}};
}

PrintResult printPageImagesOn(const PageImageList& pages, const QString& printerName, const QString& jobName) {
    if (pages.empty()) return {PrintStatus::NothingToPrint, 0, printerName, {}};
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    // Checked before drawing, so a printer name the system does not know gives a clear message
    // instead of a failed painter.
    if (!printer.isValid())
        return {PrintStatus::Failed, 0, printerName, QStringLiteral("printer %1 is not available").arg(printerName)};
    printer.setFullPage(true);  // page images are drawn from the paper's corner
    printer.setDocName(jobName);
    printer.setCreator(QStringLiteral("GrooveLedger"));
    return drawAll(pages, printer, PrintStatus::Printed, printerName);
}

PrintSeams desktopPrintSeams(Desktop& desktop) {
    PrintSeams seams;
    seams.defaultPrinterName = [] { return QPrinterInfo::defaultPrinterName(); };
    // The lambda holds the desktop by reference, so the desktop must outlive the seams.
    seams.askPdfPath = [&desktop](const QString& caption) -> std::optional<QString> {
        // The string goes both ways: it offers "report.pdf" to the dialog and holds the chosen
        // path afterwards.
        std::string path = "report.pdf";
        if (!desktop.fileDialog(toCodePage(caption), path, "PDF files|*.pdf", true)) return std::nullopt;
        return fromOsPath(path);
    };
    return seams;
}

PrintResult printKeptPages(const PageImageList& pages, const PrintSeams& seams, const QString& jobName) {
    if (pages.empty()) return {PrintStatus::NothingToPrint, 0, {}, {}};
    // Either seam may be unset. Without a lookup there is taken to be no default printer, and
    // without a dialog the result is Failed, so a command-line run never waits for a user.
    const QString printer = seams.defaultPrinterName ? seams.defaultPrinterName() : QString();
    if (!printer.isEmpty()) return printPageImagesOn(pages, printer, jobName);
    if (!seams.askPdfPath) return {PrintStatus::Failed, 0, {}, QStringLiteral("there is no default printer")};
    const std::optional<QString> path = seams.askPdfPath(QStringLiteral("No printer: save the report as a PDF file"));
    if (!path) return {PrintStatus::Cancelled, 0, {}, {}};
    return writePageImagesToPdf(pages, *path);
}

namespace {

// The PDF writer's output: written through an os::File in blocks, and the
// first failure kept, since the writer itself does not look at what its
// writes return.
class OsFileDevice : public QIODevice {
public:
    OsFileDevice(const os::FileSystem& files, const std::string& path) {
        m_status = files.create(path, os::kAccessWrite | os::kShareDenyAll, m_file);
        // After a failed create the device stays closed and m_status keeps the reason, which the
        // sink finds before it draws the first page.
        if (m_status.isOk()) QIODevice::open(QIODevice::WriteOnly);
    }
    // Closing does not write out what is still held; PdfPageSink::finish() has to call writeOut()
    // before the device goes.
    ~OsFileDevice() override { m_file.close(); }

    // Writes out what is held; false once any write has failed.
    bool writeOut() {
        // Once m_status holds a failure nothing more is written, so the first cause is the one
        // reported.
        if (m_status.isOk() && !m_pending.isEmpty()) {
            std::size_t done = 0;
            // m_written is the offset in the file, so blocks follow one another without gaps.
            m_status = m_file.write(m_written, m_pending.constData(), std::size_t(m_pending.size()), done);
            // A write the disk took only part of is a full disk.
            if (m_status.isOk() && done < std::size_t(m_pending.size())) m_status = os::OsStatus::fromErrno(ENOSPC);
            m_written += done;
        }
        // Dropped after a failure too, so the bytes of a lost file do not pile up in memory.
        m_pending.clear();
        return m_status.isOk();
    }
    bool failed() const { return !m_status.isOk(); }
    QString failure() const { return writeFailure(m_status); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (failed()) return -1;
        m_pending.append(data, size);
        // Bytes count as accepted once they are held, so a full disk shows up at a later write or
        // in the last writeOut(), not at the write that brought them.
        if (m_pending.size() >= kBlock && !writeOut()) return -1;
        return size;
    }

private:
    // A threshold, not an exact size: with 60000 bytes held, 10000 more pass 65536 and go out as
    // one write of 70000.
    static constexpr qsizetype kBlock = 64 * 1024;
    os::File m_file;
    os::OsStatus m_status;
    QByteArray m_pending;
    std::uint64_t m_written = 0;
};

}  // namespace

struct PdfPageSink::State {
    State(const os::FileSystem& files, const std::string& path) : device(files, path), writer(&device), output(writer) {
        writer.setCreator(QStringLiteral("GrooveLedger"));
        // Set before the first page begins the painter. A page 8.5 inches wide is then 10200 dots
        // across.
        writer.setResolution(1200);
    }
    // The order of these members matters: the writer is built on the device and the output on the
    // writer. Destruction runs backwards, so the painter goes first and the file closes last.
    OsFileDevice device;
    QPdfWriter writer;
    PagedOutput output;
    QString error;
    bool finished = false;
};

PdfPageSink::PdfPageSink(const os::FileSystem& files, const std::string& pdfPath)
    : m_state(std::make_unique<State>(files, pdfPath)) {}

// Completes the file for callers that did not; m_state must still exist for this.
PdfPageSink::~PdfPageSink() { finish(); }

bool PdfPageSink::takePage(const PageImage& page) {
    if (m_state->finished) {
        m_state->error = QStringLiteral("the PDF file is already complete");
        return false;
    }
    // Catches a file that could not be created, or a write that failed earlier, before more is
    // drawn.
    if (m_state->device.failed()) {
        m_state->error = m_state->device.failure();
        return false;
    }
    if (!m_state->output.add(page, &m_state->error)) return false;
    // Drawing can succeed while the bytes it produced could not be written, so the device is asked
    // again.
    if (m_state->device.failed()) {
        m_state->error = m_state->device.failure();
        return false;
    }
    return true;
}

QString PdfPageSink::error() const { return m_state->error; }

bool PdfPageSink::finish() {
    // A second call, such as the destructor's, repeats the first outcome without touching the
    // file.
    if (m_state->finished) return m_state->error.isEmpty();
    m_state->finished = true;
    // Ending the painter makes the writer produce the closing part of the PDF, so it must come
    // before the last block is written out.
    const bool ended = m_state->output.finish();
    if (!m_state->device.writeOut()) {
        m_state->error = m_state->device.failure();
    } else if (!ended) {
        m_state->error = QStringLiteral("the PDF file could not be completed");
    }
    // An error left by an earlier takePage() also makes this false, even when the ending itself
    // went well.
    return m_state->error.isEmpty();
}

int PdfPageSink::pages() const { return m_state->output.pages(); }

}  // namespace gl::platform

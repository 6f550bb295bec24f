/*
 * Draws page images on a printer or into a PDF file, one image per sheet. Kept pages go through
 * drawAll, which reads them back one at a time and hands them to PagedOutput; PdfPageSink feeds
 * the same class with pages as they arrive. printKeptPages picks the route: the default printer if
 * there is one, otherwise a PDF file at the path the user gives. The first page sets the layout
 * for the whole output.
 */
#include "platform/print_output.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/code_page.h"

namespace gl::platform {

namespace {

// The paper size is given in portrait form with the orientation apart, because QPageLayout swaps
// the sides itself for landscape. A page of 11000 by 8500 mils becomes 8.5 by 11 inches,
// landscape.
QPageLayout layoutFor(const PageImage& page) {
    const QSize mils = page.sizeMils();
    const bool landscape = mils.width() > mils.height();
    const QSizeF portraitInches(std::min(mils.width(), mils.height()) / 1000.0,
                                std::max(mils.width(), mils.height()) / 1000.0);
    return QPageLayout(QPageSize(portraitInches, QPageSize::Inch), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// Draws pages one per sheet on a paged device: the first page begins the
// painter, each further one starts a new sheet.
class PagedOutput {
public:
    explicit PagedOutput(QPagedPaintDevice& device) : m_device(device) {}

    bool add(const PageImage& page, QString* error) {
        if (m_pages == 0) {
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
        ++m_pages;
        return true;
    }

    // When no page was added the painter never began, and having nothing to end counts as success.
    bool finish() { return !m_painter.isActive() || m_painter.end(); }
    int pages() const { return m_pages; }

private:
    QPagedPaintDevice& m_device;
    QPainter m_painter;
    int m_pages = 0;
};

// Stops at the first page that cannot be read back or drawn, and reports Failed with the number of
// pages drawn before it. If the third of five pages cannot be read, the error names kept page 3
// and the result counts 2 pages.
PrintResult drawAll(const PageImageList& pages, QPagedPaintDevice& device, PrintStatus success,
                    const QString& destination) {
    PrintResult result{success, 0, destination, {}};
    PagedOutput output(device);
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const std::optional<PageImage> page = pages.page(index);
        if (!page) {
            result.error = QStringLiteral("kept page %1 cannot be read back").arg(index + 1);
        } else if (output.add(*page, &result.error)) {
            continue;
        }
        // The painter is ended on this path too, but its answer is not used: the error already set
        // tells what went wrong first.
        output.finish();
        result.status = PrintStatus::Failed;
        result.pages = output.pages();
        return result;
    }
    if (!output.finish()) {
        result.status = PrintStatus::Failed;
        result.error = QStringLiteral("the output could not be completed");
    }
    result.pages = output.pages();
    return result;
}

}  // namespace

PrintResult writePageImagesToPdf(const PageImageList& pages, const QString& pdfPath) {
    if (pages.empty()) return {PrintStatus::NothingToPrint, 0, pdfPath, {}};
    QPdfWriter writer(pdfPath);
    writer.setCreator(QStringLiteral("GrooveLedger"));
    writer.setResolution(1200);
    return drawAll(pages, writer, PrintStatus::SavedAsPdf, pdfPath);
}

PrintResult printPageImagesOn(const PageImageList& pages, const QString& printerName, const QString& jobName) {
    if (pages.empty()) return {PrintStatus::NothingToPrint, 0, printerName, {}};
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    if (!printer.isValid()) return {PrintStatus::Failed, 0, printerName, QStringLiteral("printer %1 is not available").arg(printerName)};
    printer.setFullPage(true);  // page images are drawn from the paper's corner
    printer.setDocName(jobName);
    printer.setCreator(QStringLiteral("GrooveLedger"));
    return drawAll(pages, printer, PrintStatus::Printed, printerName);
}

PrintSeams desktopPrintSeams(Desktop& desktop) {
    PrintSeams seams;
    seams.defaultPrinterName = [] { return QPrinterInfo::defaultPrinterName(); };
    // The function keeps a reference to desktop, so desktop must outlive the returned seams.
    seams.askPdfPath = [&desktop](const QString& caption) -> std::optional<QString> {
        std::string path = "report.pdf";
        if (!desktop.fileDialog(toCodePage(caption), path, "PDF files|*.pdf", true)) return std::nullopt;
        return fromOsPath(path);
    };
    return seams;
}

PrintResult printKeptPages(const PageImageList& pages, const PrintSeams& seams, const QString& jobName) {
    if (pages.empty()) return {PrintStatus::NothingToPrint, 0, {}, {}};
    // A missing defaultPrinterName function counts as having no printer. The empty list was
    // answered before this, so the user is not asked for a path when there is nothing to save.
    const QString printer = seams.defaultPrinterName ? seams.defaultPrinterName() : QString();
    if (!printer.isEmpty()) return printPageImagesOn(pages, printer, jobName);
    if (!seams.askPdfPath) return {PrintStatus::Failed, 0, {}, QStringLiteral("there is no default printer")};
    const std::optional<QString> path = seams.askPdfPath(QStringLiteral("No printer: save the report as a PDF file"));
    if (!path) return {PrintStatus::Cancelled, 0, {}, {}};
    return writePageImagesToPdf(pages, *path);
}

struct PdfPageSink::State {
    explicit State(const QString& path) : writer(path), output(writer) {
        writer.setCreator(QStringLiteral("GrooveLedger"));
        writer.setResolution(1200);
    }
    // The writer must stay declared before output, which refers to it: members are destroyed in
    // reverse order, so the painter goes before the device it draws on.
    QPdfWriter writer;
    PagedOutput output;
    QString error;
    bool finished = false;
};

PdfPageSink::PdfPageSink(const QString& pdfPath) : m_state(std::make_unique<State>(pdfPath)) {}

PdfPageSink::~PdfPageSink() { finish(); }

bool PdfPageSink::takePage(const PageImage& page) {
    if (m_state->finished) {
        m_state->error = QStringLiteral("the PDF file is already complete");
        return false;
    }
    return m_state->output.add(page, &m_state->error);
}

QString PdfPageSink::error() const { return m_state->error; }

// Ends the painter once; the destructor calls this too, so calling it earlier does no harm. The
// answer depends on the stored error, so a page refused earlier in takePage also makes it false.
bool PdfPageSink::finish() {
    if (m_state->finished) return m_state->error.isEmpty();
    m_state->finished = true;
    if (!m_state->output.finish()) m_state->error = QStringLiteral("the PDF file could not be completed");
    return m_state->error.isEmpty();
}

int PdfPageSink::pages() const { return m_state->output.pages(); }

}  // namespace gl::platform

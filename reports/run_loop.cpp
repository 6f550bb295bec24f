/*
 * Runs one report, from opening the shared catalogue to handing back a response code. run() sets
 * up counters and filter names, then passes itself to the host, whose progress window calls
 * windowOpened() once and timer() until the window flag drops. Printing lags reading by one
 * record: timer() prints the album already in state.MOV, then fetches the next. LOCALRESPONSE
 * serves both as the result of the last read and as the outcome of the run, where 1 leads to the
 * preview and 2 skips it.
 */
#include "reports/run_loop.h"

#include <cstdio>

#include "platform/code_page.h"

namespace gl::reports {

std::string percentText(int percent) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3d%% Completed", percent);
    return buffer;
}

ReportRun::ReportRun(ReportContext& context, const ReportVariant& variant)
    : m_context(context),
      m_variant(variant),
      m_view(context.catalogue.ops, context.catalogue.SHELFWRIGHT, context.state.MOV),
      m_values(variant.layout) {}

ReportRun::~ReportRun() = default;

void ReportRun::run() {
    catalog::ProgramState& g = m_context.state;
    CatalogueFile& catalogue = m_context.catalogue;

    // A fresh scope of names for this run's filter.
    m_names = FilterNames();
    m_names.addRecord("MOV", g.MOV);
    for (const auto& [name, variable] : m_variant.textNames) m_names.addText(name, *variable);

    LOCALRESPONSE = 2;
    g.GLOBALREQUEST = 0;
    g.GLOBALRESPONSE = 0;
    // USED counts the procedures sharing the file: only the first opens it, and PROCEDURERETURN()
    // closes it when the count is back at 0. FILESOPENED records that this run holds one of those
    // uses.
    if (catalogue.USED == 0) m_context.host.CHECKOPEN(catalogue.SHELFWRIGHT);
    ++catalogue.USED;
    FILESOPENED = 1;
    RECORDSPROCESSED = 0;
    PERCENTPROGRESS = 0;

    m_progress = ProgressDisplay();
    m_progress.thermometer = 0;
    m_progress.pctText = "0% Completed";
    m_progress.caption = "Generating Report";
    m_progress.userString.clear();
    catalogue.ops.SEND(catalogue.SHELFWRIGHT, "QUICKSCAN=on");

    m_windowOpen = true;
    m_context.host.runProgressWindow(*this);
    m_windowOpen = false;

    catalogue.ops.SEND(catalogue.SHELFWRIGHT, "QUICKSCAN=off");
    if (m_report && m_variant.closingBand) {
        const bool printed = m_report->printBand(*m_variant.closingBand, m_values.of(g.MOV));
        if (!printed && LOCALRESPONSE == 1) failToKeepPages(platform::toCodePage(m_report->lastError()));
    }
    // Finishes the last, perhaps partly filled page before the preview. A failure here sets
    // LOCALRESPONSE to 2, which makes the test below skip both preview and printing.
    if (m_report && LOCALRESPONSE == 1 && !m_report->endPage())
        failToKeepPages(platform::toCodePage(m_report->lastError()));
    if (!m_keepFailure.empty()) m_context.host.pagesNotKept(m_keepFailure);
    if (m_report && LOCALRESPONSE == 1) {
        // GLOBALRESPONSE is borrowed for the preview's answer, 1 meaning print; PROCEDURERETURN()
        // later overwrites it with the run's own outcome.
        m_context.host.REPORTPREVIEW(PRINTPREVIEWQUEUE, g.GLOBALRESPONSE);
        if (g.GLOBALRESPONSE == 1) m_context.host.printKeptPages(PRINTPREVIEWQUEUE);
    }
    if (m_report) m_report->close();
    m_report.reset();
    PRINTPREVIEWQUEUE.clear();
    PROCEDURERETURN();
}

void ReportRun::windowOpened() {
    bool viewFailed = m_view.setOrder(m_variant.key) != 0;
    // setFilter() stands first so that it runs even when setOrder() failed; with the operands
    // swapped, || would skip it.
    viewFailed = !m_view.setFilter(m_variant.filter, m_names).empty() || viewFailed;
    if (viewFailed) m_context.host.STANDARDWARNING(kWarningFilterIgnored, "");

    // Reads the first album before asking for pages, so a report with nothing to print ends
    // without the question and without creating a report.
    GETNEXTRECORD();
    VALIDATERECORD();
    if (RECORDSTATUS == 1) {
        LOCALRESPONSE = 2;
        closeWindow();
        return;
    }
    m_report = std::make_unique<platform::Report>(m_variant.layout);
    PageRangeAnswer& pages = m_context.options.pages;
    m_context.host.PRINTPAGES(pages);
    if (pages.PRINTOK == 0) {
        LOCALRESPONSE = 2;
        closeWindow();
        return;
    }
    m_report->setPagesToKeep(pages.PRINTPROPFROM, pages.PRINTPROPTO);
    if (!m_context.host.keepPages(*m_report, PRINTPREVIEWQUEUE))
        failToKeepPages(platform::toCodePage(m_report->lastError()));
}

void ReportRun::failToKeepPages(std::string reason) {
    // The fallback text matters because run() takes a non-empty m_keepFailure as the sign that
    // keeping pages failed.
    m_keepFailure = reason.empty() ? "the pages could not be kept" : std::move(reason);
    LOCALRESPONSE = 2;
    closeWindow();
}

void ReportRun::timer() {
    if (!m_report || !m_windowOpen) return;
    for (int i = 0; i < kRecordsPerCycle; ++i) {
        if (!printAlbum()) {
            failToKeepPages(platform::toCodePage(m_report->lastError()));
            return;
        }
        GETNEXTRECORD();
        VALIDATERECORD();
        // A 2 here means no further record, which after printing counts as completion, hence 1.
        // Otherwise the 1 from a good read is put back to 2, so a full batch of 25 leaves the
        // window open for the next timer event.
        if (LOCALRESPONSE == 2) {
            LOCALRESPONSE = 1;
            break;
        }
        LOCALRESPONSE = 2;
    }
    if (LOCALRESPONSE == 1) closeWindow();
}

void ReportRun::cancel() {
    LOCALRESPONSE = 2;
    closeWindow();
}

bool ReportRun::printAlbum() { return m_report->printBands(m_variant.albumBands, m_values.of(m_context.state.MOV)); }

void ReportRun::GETNEXTRECORD() {
    const int code = m_view.next();
    if (code != 0) {
        if (code != kRecordNotAvailable) m_context.host.STANDARDWARNING(kWarningReadFailed, kCatalogueWarningText);
        LOCALRESPONSE = 2;
        return;
    }
    LOCALRESPONSE = 1;
    ++RECORDSPROCESSED;
    if (PERCENTPROGRESS < 100) {
        // With 500 as the assumed total, 7 albums give 700 / 500 = 1 percent. The total is a fixed
        // guess, so larger catalogues stay at 100, and the test above then ends the arithmetic.
        const std::int32_t percent = RECORDSPROCESSED * 100 / kRecordsToProcess;  // cut, not rounded
        PERCENTPROGRESS = static_cast<std::uint8_t>(percent > 100 ? 100 : percent);
        if (PERCENTPROGRESS != m_progress.thermometer) {
            m_progress.thermometer = PERCENTPROGRESS;
            m_progress.pctText = percentText(PERCENTPROGRESS);
            m_context.host.showProgress(m_progress);
        }
    }
}

void ReportRun::VALIDATERECORD() { RECORDSTATUS = LOCALRESPONSE == 2 ? 1 : 0; }

void ReportRun::PROCEDURERETURN() {
    CatalogueFile& catalogue = m_context.catalogue;
    if (FILESOPENED) {
        --catalogue.USED;
        // Only read here; the main window opens it again at once and reports
        // what it cannot open.
        if (catalogue.USED == 0) (void)catalogue.ops.CLOSE(catalogue.SHELFWRIGHT);
        FILESOPENED = 0;
    }
    m_context.state.GLOBALRESPONSE = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
}

void runReport(ReportContext& context, const ReportVariant& variant) {
    ReportRun run(context, variant);
    run.run();
}

void runProgressWithoutWindow(ReportRun& run) {
    run.windowOpened();
    while (run.windowOpen()) run.timer();
}

}  // namespace gl::reports

// Laying out a long report and printing it to PDF, two ways: keeping every
// page as a page image in the spool file and replaying them into the PDF (what the
// preview and the printer path do), against drawing each page straight into
// the PDF as it is finished (the command-line path, no images). Reports pages
// per second and how far the resident memory grew during the run: with page
// images spooled it should stay flat however many pages there are.
#include <benchmark/benchmark.h>

#include "bench/resident_memory.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/widgets/print_output.h"
#include "platform/code_page.h"
#include "platform/widgets/report_demo.h"

namespace {

using namespace gl::platform;

constexpr int kAlbumsPerPage = 33;  // demo report rows per page

using gl::bench::residentKilobytes;

// Passes pages on and samples the resident memory as they go.
class SamplingSink : public PageSink {
public:
    explicit SamplingSink(PageSink& next) : m_next(next) {}
    bool takePage(const PageImage& page) override {
        if (page.number() % 50 == 0) peak = std::max(peak, residentKilobytes());
        return m_next.takePage(page);
    }
    QString error() const override { return m_next.error(); }
    long peak = 0;

private:
    PageSink& m_next;
};

void report(benchmark::State& state, long startKb, long peakKb, int pages) {
    state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss_growth_MB"] = static_cast<double>(std::max(0L, peakKb - startKb)) / 1024.0;
}

void BM_PageImagesThenPdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    long start = 0, peak = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        start = residentKilobytes();
        peak = start;
        PageImageList list;
        {
            Report report(demoReportLayout());
            if (!report.keepPageImages(list, dir.path()) || !layOutDemoReport(report, pages * kAlbumsPerPage)) {
                state.SkipWithError("layout failed");
                return;
            }
            peak = std::max(peak, residentKilobytes());
            const PrintResult printed = writePageImagesToPdf(list, dir.filePath("kept.pdf"));
            if (printed.status != PrintStatus::SavedAsPdf) state.SkipWithError("pdf failed");
            peak = std::max(peak, residentKilobytes());
        }
        benchmark::DoNotOptimize(list.size());
    }
    report(state, start, peak, pages);
}

void BM_StraightToPdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    long start = 0, peak = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        start = residentKilobytes();
        const gl::os::FileSystem files;
        PdfPageSink pdf(files, toOsPath(dir.filePath("direct.pdf")));
        SamplingSink sink(pdf);
        Report report(demoReportLayout());
        report.keepPagesIn(sink);
        if (!layOutDemoReport(report, pages * kAlbumsPerPage) || !pdf.finish()) state.SkipWithError("pdf failed");
        peak = std::max({start, sink.peak, residentKilobytes()});
    }
    report(state, start, peak, pages);
}

BENCHMARK(BM_StraightToPdf)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PageImagesThenPdf)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

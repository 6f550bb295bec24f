// Report runs over 10,000 and 100,000 generated albums: JUSTARTISTREPORT and
// TITLEREPORT laid out to page images in the spool file, as the preview and printer get
// them, beside the baseline of the same run: a plain read of the same albums
// in the same key order. Reports albums and pages per second and the peak
// resident memory during the run.
#include <benchmark/benchmark.h>

#include "bench/resident_memory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_catalogues.h"
#include "catalog/catalogue_declaration.h"
#include "catalog/startup_catalogue.h"
#include "platform/os/os_file.h"
#include "reports/report_procedures.h"
#include "storage/tps_kind.h"

namespace {

using namespace gl;

using gl::bench::residentKilobytes;

// The generated catalogue of `albums` live albums, made once per size.
std::string catalogueOf(int albums) {
    static bench::BenchCatalogues made;
    return made.pristine(albums);
}

// The catalogue opened for reading, as a report run finds it.
struct OpenCatalogue {
    explicit OpenCatalogue(const std::string& path) : kind(files) {
        state.SHELFWRIGHTFILE.set(path);
        file = catalog::makeShelfwright(state, &kind);
    }
    catalog::ProgramState state;
    os::FileSystem files;
    storage::TpsFileKind kind;
    storage::FileDeclaration file;
    storage::FileOps ops;
};

// Lays the run out to spooled page images, answers the preview with Exit, and
// samples the resident memory after every group of albums.
class BenchHost : public reports::ReportHost {
public:
    explicit BenchHost(storage::FileOps& ops) : m_ops(ops) {}
    void CHECKOPEN(storage::FileDeclaration& file) override { m_ops.OPEN(file, storage::kAccessRead | storage::kDenyNone); }
    void STANDARDWARNING(int, const std::string&) override { failed = true; }
    void runProgressWindow(reports::ReportRun& run) override {
        run.windowOpened();
        while (run.windowOpen()) {
            run.timer();
            peakKb = std::max(peakKb, residentKilobytes());
        }
    }
    void showProgress(const reports::ProgressDisplay&) override {}
    void PRINTPAGES(reports::PageRangeAnswer& answer) override { answer = {1, -1, -1}; }
    void REPORTPREVIEW(const platform::PageImageList& list, std::int32_t& GLOBALRESPONSE) override {
        pages = static_cast<int>(list.size());
        GLOBALRESPONSE = 2;
    }
    void printKeptPages(const platform::PageImageList&) override {}
    void pagesNotKept(const std::string&) override { failed = true; }

    int pages = 0;
    long peakKb = 0;
    bool failed = false;

private:
    storage::FileOps& m_ops;
};

void BM_Report(benchmark::State& state, const char* procedure) {
    const int albums = static_cast<int>(state.range(0));
    const std::string path = catalogueOf(albums);
    int pages = 0;
    long startKb = 0;
    long peakKb = 0;
    for (auto _ : state) {
        OpenCatalogue catalogue(path);
        for (int slot = 1; slot <= catalog::kCaptionCount; ++slot) catalogue.state.FIELD[slot] = "Caption";
        std::int32_t used = 0;
        reports::ReportOptions options;
        BenchHost host(catalogue.ops);
        reports::ReportContext context{catalogue.state, {catalogue.ops, catalogue.file, used}, options, host};
        startKb = residentKilobytes();
        reports::runReportProcedure(context, procedure);
        if (host.failed || host.pages == 0) state.SkipWithError("the report failed");
        pages = host.pages;
        peakKb = std::max(startKb, host.peakKb);
    }
    state.counters["albums_per_s"] = benchmark::Counter(albums, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages"] = pages;
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["rss_growth_MB"] = static_cast<double>(peakKb - startKb) / 1024.0;
}

// The baseline: the same albums read in the same key order, nothing laid out.
void BM_KeyOrderRead(benchmark::State& state, int key) {
    const int albums = static_cast<int>(state.range(0));
    const std::string path = catalogueOf(albums);
    for (auto _ : state) {
        OpenCatalogue catalogue(path);
        catalogue.ops.OPEN(catalogue.file, storage::kAccessRead | storage::kDenyNone);
        catalogue.ops.SEND(catalogue.file, "QUICKSCAN=on");
        catalogue.ops.SETKEY(catalogue.file, key);
        int read = 0;
        for (;;) {
            catalogue.ops.NEXT(catalogue.file);
            if (catalogue.ops.ERRORCODE() != 0) break;
            read += catalogue.state.MOV.DELETED == 0;
        }
        catalogue.ops.CLOSE(catalogue.file);
        if (read != albums) state.SkipWithError("not every album was read");
    }
    state.counters["albums_per_s"] = benchmark::Counter(albums, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_KeyOrderRead, artist_key, catalog::ARTISTKEYKEY)
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, JUSTARTISTREPORT, "JUSTARTISTREPORT")
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_KeyOrderRead, title_key, catalog::TITLEKEYKEY)
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, TITLEREPORT, "TITLEREPORT")
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace


// Report runs over 10,000 and 100,000 generated albums: each of the sixteen
// list reports laid out to page images in the spool file, as the preview and
// printer get them, right after its baseline in the same run: a plain read of
// the same albums in the key order the report follows. Reports albums and
// pages per second and the peak resident memory during the run. For memory
// figures that do not carry what an earlier benchmark left behind, run one
// report in a fresh process against kept catalogues (GL_BENCH_DIR and
// --benchmark_filter='BM_Report/TITLEREPORT/100000').
#include <benchmark/benchmark.h>

#include "bench/resident_memory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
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
    void CHECKOPEN(storage::FileDeclaration& file) override {
        m_ops.OPEN(file, storage::kAccessRead | storage::kDenyNone);
    }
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
        spoolBytes = list.spoolBytes();
        GLOBALRESPONSE = 2;
    }
    void printKeptPages(const platform::PageImageList&) override {}
    void pagesNotKept(const std::string&) override { failed = true; }

    int pages = 0;
    qint64 spoolBytes = 0;
    long peakKb = 0;
    bool failed = false;

private:
    storage::FileOps& m_ops;
};

void BM_Report(benchmark::State& state, const char* procedure) {
    const int albums = static_cast<int>(state.range(0));
    const std::string path = catalogueOf(albums);
    int pages = 0;
    qint64 spoolBytes = 0;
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
        // The generated albums leave Custom1, Custom2 and the lend date blank, so
        // the reports sorted by them keep no page; that is no failure.
        if (host.failed) state.SkipWithError("the report failed");
        pages = host.pages;
        spoolBytes = host.spoolBytes;
        peakKb = std::max(startKb, host.peakKb);
    }
    state.counters["albums_per_s"] = benchmark::Counter(albums, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages"] = pages;
    state.counters["bytes_per_page"] = pages > 0 ? static_cast<double>(spoolBytes) / pages : 0.0;
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["rss_growth_MB"] = static_cast<double>(peakKb - startKb) / 1024.0;
}

// The baseline: the same albums read in the key order of the report, nothing laid out.
void BM_KeyOrderRead(benchmark::State& state, const char* procedure) {
    const int albums = static_cast<int>(state.range(0));
    const std::string path = catalogueOf(albums);
    catalog::ProgramState captions;
    for (int slot = 1; slot <= catalog::kCaptionCount; ++slot) captions.FIELD[slot] = "Caption";
    const std::optional<reports::ReportVariant> variant = reports::reportVariant(procedure, captions.FIELD);
    if (!variant || !variant->key) {
        state.SkipWithError("the report follows no key");
        return;
    }
    for (auto _ : state) {
        OpenCatalogue catalogue(path);
        catalogue.ops.OPEN(catalogue.file, storage::kAccessRead | storage::kDenyNone);
        catalogue.ops.SEND(catalogue.file, "QUICKSCAN=on");
        catalogue.ops.SETKEY(catalogue.file, *variant->key);
        int read = 0;
        for (;;) {
            catalogue.ops.NEXT(catalogue.file);
            if (catalogue.ops.ERRORCODE() != 0) break;
            read += catalogue.state.MOV.DELETED == 0;
        }
        catalogue.ops.CLOSE(catalogue.file);
        if (read == 0) state.SkipWithError("no album was read");
    }
    state.counters["albums_per_s"] = benchmark::Counter(albums, benchmark::Counter::kIsIterationInvariantRate);
}

constexpr const char* kListReports[] = {
    "PRINTTITLELIST",   "JUSTTITLEREPORT",    "JUSTARTISTREPORT",  "JUSTCATEGORYREPORT",
    "JUSTRATINGREPORT", "JUSTLOCATIONREPORT", "JUSTDATEREPORT",    "JUSTMEDIAREPORT",
    "JUSTLABELREPORT",  "JUSTCUSTOM1REPORT",  "JUSTCUSTOM2REPORT", "JUSTVALUEREPORT",
    "TITLEREPORT",      "TITLEREVIEWREPORT",  "JUSTLENTTOREPORT",  "JUSTLENDDATEREPORT"};

// Each report right after its baseline, so that both meet the machine in the same state.
const bool kRegistered = [] {
    for (const char* procedure : kListReports) {
        benchmark::RegisterBenchmark((std::string("BM_KeyOrderRead/") + procedure).c_str(), BM_KeyOrderRead, procedure)
            ->Arg(10000)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_Report/") + procedure).c_str(), BM_Report, procedure)
            ->Arg(10000)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace

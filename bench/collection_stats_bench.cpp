// The collection statistics and the loans list over 100,000 generated albums
// (one pass over the catalogue in record order, each album tallied) beside
// the read they are measured against in the same run: every album read in
// title-key order, as a sorted report or `list --key` reads them. The goal is
// the statistics within 1.5 times that read. GL_BENCH_ALBUMS sets the size.
#include <benchmark/benchmark.h>

#include "bench/bench_catalogues.h"
#include "catalog/catalogue_declaration.h"
#include "catalog/catalogue_scan.h"
#include "catalog/collection_stats.h"
#include "catalog/loans.h"
#include "platform/os/date_serial.h"
#include "platform/os/os_file.h"
#include "storage/tps_kind.h"

namespace {

using namespace gl;

struct Catalogue {
    bench::BenchCatalogues files;
    int albums = bench::benchAlbumCount(100000);
    std::string path = files.pristine(albums);
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

// The catalogue opened for one benchmark.
struct OpenCatalogue {
    catalog::ProgramState program;
    os::FileSystem files;
    storage::TpsFileKind kind{files};
    storage::FileDeclaration file;
    storage::FileOps ops;

    explicit OpenCatalogue(const std::string& path) {
        program.SHELFWRIGHTFILE.set(path);
        file = catalog::makeShelfwright(program, &kind);
        ops.OPEN(file, storage::kProgramOpenMode);
    }
    ~OpenCatalogue() { ops.CLOSE(file); }
};

void BM_TitleKeyOrderRead(benchmark::State& state) {
    OpenCatalogue c(catalogue().path);
    for (auto _ : state) {
        std::int64_t live = 0;
        c.ops.SETKEY(c.file, catalog::TITLEKEYKEY);
        for (c.ops.NEXT(c.file); c.ops.ERRORCODE() == 0; c.ops.NEXT(c.file)) live += c.program.MOV.DELETED == 0;
        benchmark::DoNotOptimize(live);
    }
    state.counters["albums"] = catalogue().albums;
}

void BM_CollectionStatistics(benchmark::State& state) {
    OpenCatalogue c(catalogue().path);
    for (auto _ : state) {
        catalog::StatisticsTally tally;
        const int code = catalog::forEachListedAlbum(
            c.ops, c.file, c.program.MOV, [&tally](std::int32_t, const catalog::AlbumRecord& a) { tally.add(a); });
        if (code != 0) state.SkipWithError("the scan failed");
        benchmark::DoNotOptimize(tally.result().albums);
    }
    state.counters["albums"] = catalogue().albums;
}

void BM_Loans(benchmark::State& state) {
    OpenCatalogue c(catalogue().path);
    const std::int32_t today = os::nowStamp().date;
    for (auto _ : state) {
        std::vector<catalog::Loan> loans;
        const int code = catalog::forEachListedAlbum(c.ops, c.file, c.program.MOV,
                                                     [&](std::int32_t pointer, const catalog::AlbumRecord& a) {
                                                         if (auto loan = catalog::loanOf(a, pointer, today, 60)) {
                                                             loans.push_back(std::move(*loan));
                                                         }
                                                     });
        if (code != 0) state.SkipWithError("the scan failed");
        catalog::sortOldestFirst(loans);
        benchmark::DoNotOptimize(loans.size());
    }
    state.counters["albums"] = catalogue().albums;
}

BENCHMARK(BM_TitleKeyOrderRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectionStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Loans)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

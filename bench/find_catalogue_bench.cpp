// Find over 100,000 generated albums in a catalogue file (the scan of every
// live record in record order, each searched as one 9301-byte text, with and
// without ignoring letter case) beside its physical limit in the same run: a
// memmem over the same record bytes already in memory. The ratio of the two
// is what the file engine and the per-record work cost on top of the search.
// GL_BENCH_ALBUMS sets the catalogue size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_catalogues.h"
#include "catalog/find_commands.h"
#include "platform/os/os_file.h"
#include "storage/tps_kind.h"

namespace {

using namespace gl;

// A word the generator never writes: every record is searched to its end.
constexpr const char* kNeedle = "xylophone";

struct Catalogue {
    bench::BenchCatalogues files;
    std::string path;
    std::vector<char> bytes;  // every album's record, back to back
    int albums = bench::benchAlbumCount(100000);

    Catalogue() {
        bytes.reserve(static_cast<std::size_t>(albums) * catalog::AlbumRecord::kSize);
        path = files.pristine(albums,
                              [this](int, const catalog::AlbumRecord& album, const bench::BenchCatalogues::AddRecord&) {
                                  const auto record = album.bytes();
                                  bytes.insert(bytes.end(), record.begin(), record.end());
                              });
    }
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

void BM_FindInCatalogue(benchmark::State& state) {
    Catalogue& c = catalogue();
    catalog::ProgramState program;
    program.SHELFWRIGHTFILE.set(c.path);
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    storage::FileDeclaration file = catalog::makeShelfwright(program, &kind);
    storage::FileOps ops;
    ops.OPEN(file, storage::kProgramOpenMode);
    program.IGNORECASE = static_cast<std::uint8_t>(state.range(0));
    program.FINDSTRING.set(program.IGNORECASE ? catalog::upperCased(kNeedle) : std::string(kNeedle));
    // One Find before the timed ones brings the file into the system's cache,
    // as the baseline's bytes are in memory: the first would time the disk.
    catalog::collectFindMatches(ops, file, program);
    for (auto _ : state) {
        catalog::collectFindMatches(ops, file, program);
        benchmark::DoNotOptimize(program.TABQUEUE.RECORDS());
    }
    ops.CLOSE(file);
    state.counters["albums"] = c.albums;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.bytes.size()));
}

void BM_MemmemInMemory(benchmark::State& state) {
    Catalogue& c = catalogue();
    const std::size_t record = catalog::AlbumRecord::kSize;
    const std::size_t needle = std::strlen(kNeedle);
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t at = 0; at < c.bytes.size(); at += record) {
            found += ::memmem(c.bytes.data() + at, record, kNeedle, needle) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["albums"] = c.albums;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.bytes.size()));
}

BENCHMARK(BM_MemmemInMemory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindInCatalogue)->Arg(0)->Arg(1)->ArgName("ignorecase")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

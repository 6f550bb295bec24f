// Insert and exact find of 100,000 records of mixed sizes in one TPS file,
// committed every 1,000 inserts, beside the same work on a std::map in
// memory. Counters: inserts and finds per second, how far the process's
// resident memory rose above what it was before the file was opened (the
// records to insert are built beforehand), and the most pages the engine
// held at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "platform/os/os_file.h"
#include "storage/tps/tps_file.h"

namespace {

using gl::tps::Bytes;
using gl::tps::TpsRecord;

// Keep this a multiple of kCommitEvery, or the last inserts miss their commit, and free of the
// factor 7919, or the find loops visit some records repeatedly and others not at all.
constexpr int kRecords = 100000;
constexpr int kCommitEvery = 1000;

// Mostly small records (key entries), some catalogue-sized data records,
// blank-padded like the catalogue's text fields; keys in random order.
std::vector<TpsRecord> makeRecords() {
    std::mt19937 rng(42);
    std::vector<TpsRecord> out;
    out.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, and an odd multiplier maps distinct indexes to
        // distinct ids, so no two keys are equal. The order is scattered: index 1 gives
        // 2654435761, index 2 gives 1013904226.
        const std::uint32_t id = static_cast<std::uint32_t>(i) * 2654435761u;
        // The fifth byte is 03 for about three records in four and F3 for the rest; it is drawn
        // separately from the size below.
        Bytes b{0, 0, 0, 1, static_cast<std::uint8_t>(rng() % 4 ? 0x03 : 0xF3)};
        // High byte first, so comparing keys byte by byte orders the ids as numbers.
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(id >> s));
        // About one record in five gets 1000 to 9299 bytes, the others 10 to 299.
        const std::size_t size = rng() % 5 == 0 ? 1000 + rng() % 8300 : 10 + rng() % 290;
        const std::size_t text = std::min<std::size_t>(size, 8 + rng() % 60);
        for (std::size_t k = 0; k < text; ++k) b.push_back(static_cast<std::uint8_t>('a' + rng() % 26));
        // b already holds 9 key bytes plus the text, so this pads it to 9 + size.
        b.resize(b.size() + size - text, ' ');
        out.emplace_back(std::move(b), 9);
    }
    return out;
}

// Built on the first call and shared by both benchmarks, so they work on the same records.
const std::vector<TpsRecord>& records() {
    static const std::vector<TpsRecord> all = makeRecords();
    return all;
}

// Resident memory of the process now, from /proc.
double residentMiB() {
    // The first two fields of statm are total and resident pages. An unreadable file gives 0;
    // 25,600 resident pages of 4096 bytes give 100 MiB.
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void BM_TpsInsertFind(benchmark::State& state) {
    const auto& all = records();
    const std::string path = (std::filesystem::temp_directory_path() / "tps-bench.tps").string();
    double insertSeconds = 0, findSeconds = 0;
    std::size_t maxPages = 0;
    double baseline = 0, peak = 0;
    for (auto _ : state) {
        // Taken after records() has returned, so the prepared records are not counted as growth.
        baseline = residentMiB();
        // A file left by an earlier run would otherwise be opened with its records still in it.
        std::remove(path.c_str());
        gl::os::FileSystem fs;
        gl::tps::TpsEngine engine(fs);
        gl::tps::TpsFile* file = nullptr;
        if (!engine.openOrCreate(path, 0x22, file).isOk()) {
            state.SkipWithError("cannot create the file");
            break;
        }
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRecords; ++i) {
            if (!file->insert(all[i]).isOk()) state.SkipWithError("insert failed");
            // True at i = 999, 1999 and so on. Memory and page count are sampled before the
            // commit, while the batch's changes are still pending.
            if (i % kCommitEvery == kCommitEvery - 1) {
                maxPages = std::max(maxPages, file->cachedPageCount());
                peak = std::max(peak, residentMiB());
                if (!file->commit().isOk()) state.SkipWithError("commit failed");
            }
        }
        auto t1 = std::chrono::steady_clock::now();
        std::optional<TpsRecord> found;
        for (int i = 0; i < kRecords; ++i) {
            // 7919 is prime and does not divide 100,000, so each record is visited exactly once in
            // a jumping order: i = 13 gives 102,947 % 100,000 = 2947.
            const TpsRecord& r = all[(static_cast<std::size_t>(i) * 7919) % kRecords];
            // A lookup that succeeds but finds nothing also counts as a failure, since each key
            // was inserted.
            if (!file->findExact(r.key(), found).isOk() || !found) state.SkipWithError("find failed");
            maxPages = std::max(maxPages, file->cachedPageCount());
            // Reading /proc falls inside the timed span, so it is done once per 1,000 finds.
            if (i % kCommitEvery == 0) peak = std::max(peak, residentMiB());
        }
        auto t2 = std::chrono::steady_clock::now();
        insertSeconds += std::chrono::duration<double>(t1 - t0).count();
        findSeconds += std::chrono::duration<double>(t2 - t1).count();
        (void)file->truncateToEnd();
        // Measured after truncateToEnd() and before the file is removed.
        state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
        engine.release(file);
    }
    std::remove(path.c_str());
    const double runs = static_cast<double>(state.iterations());
    // Times are summed over the iterations: 2 runs taking 4 seconds together give 100,000 * 2 / 4
    // = 50,000 per second.
    state.counters["inserts_per_s"] = kRecords * runs / insertSeconds;
    state.counters["finds_per_s"] = kRecords * runs / findSeconds;
    state.counters["rss_growth_MiB"] = peak - baseline;
    state.counters["max_cached_pages"] = static_cast<double>(maxPages);
}

// Baseline: the same records in a std::map keyed by key part.
void BM_MapInsertFind(benchmark::State& state) {
    const auto& all = records();
    double insertSeconds = 0, findSeconds = 0;
    for (auto _ : state) {
        std::map<Bytes, TpsRecord> map;
        auto t0 = std::chrono::steady_clock::now();
        // The key and the record are both copied into the map, and the copying is part of the
        // insert time.
        for (const TpsRecord& r : all) map.insert_or_assign(Bytes(r.key().begin(), r.key().end()), r);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRecords; ++i) {
            // The same visiting order as in the TPS benchmark, so the find rates compare.
            const TpsRecord& r = all[(static_cast<std::size_t>(i) * 7919) % kRecords];
            benchmark::DoNotOptimize(map.find(Bytes(r.key().begin(), r.key().end())));
        }
        auto t2 = std::chrono::steady_clock::now();
        insertSeconds += std::chrono::duration<double>(t1 - t0).count();
        findSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["inserts_per_s"] = kRecords * runs / insertSeconds;
    state.counters["finds_per_s"] = kRecords * runs / findSeconds;
}

// Wall-clock time is used because CPU time would leave out waiting for the disk.
BENCHMARK(BM_TpsInsertFind)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapInsertFind)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

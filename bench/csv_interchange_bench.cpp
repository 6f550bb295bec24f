// Export and import of 100,000 generated albums through TOCSV and FROMCSV,
// for albums with long and with short notes, against two baselines in the
// same run: copying the same CSV bytes with cp, and the sqlite3 shell
// importing the file into the equivalent table with an index per key
// (table and indexes made first, then .import --csv, all in one
// transaction, journal_mode=DELETE, synchronous=FULL) and exporting it again
// (.mode csv); the export also as the whole program (`grooveledger export`)
// beside the sqlite3 shell's. The import reports the flushes it asked for
// and the bytes it wrote per byte of the finished catalogue. Each run is a child process, so
// the peak resident memory reported is that run's own. The sqlite3 runs are
// skipped when the shell is not installed. GL_BENCH_ALBUMS sets another
// number of albums; GL_BENCH_DIR keeps the files in that folder (for
// profiling one run, or checking the catalogue it made).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/album_generator.h"
#include "bench/bench_catalogues.h"
#include "bench/child_process.h"
#include "catalog/catalogue_declaration.h"
#include "interchange/conversion.h"
#include "interchange/csv_file_kind.h"
#include "interchange/csv_format.h"
#include "platform/os/fault_plan.h"
#include "storage/tps_kind.h"

namespace {

using namespace gl;
using bench::haveProgram;
using Run = bench::ProcessRun;

const int kAlbums = bench::benchAlbumCount(100000);

// What a conversion asked of the file services.
struct WriteCost {
    double flushes = 0;
    double bytesWritten = 0;
};

// The bench's files for one length of notes, made once per process in a
// private temporary folder.
struct Files {
    std::filesystem::path folder;
    std::string csv, catalogue, sqliteDb;
    std::uintmax_t csvBytes = 0;
    bool kept = false;
    ~Files() {
        std::error_code ignored;
        if (!kept) std::filesystem::remove_all(folder, ignored);
    }
};

void makeFiles(Files& made, bench::NotesLength notes) {
    if (const char* kept = std::getenv("GL_BENCH_DIR")) {
        made.folder = std::filesystem::path(kept) /
                      ((notes == bench::NotesLength::Long ? "long-" : "short-") + std::to_string(kAlbums));
        made.kept = true;
        std::filesystem::create_directories(made.folder);
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "csv-bench-XXXXXX").string();
        made.folder = ::mkdtemp(pattern.data());
    }
    made.csv = (made.folder / "albums.csv").string();
    made.catalogue = (made.folder / "albums.grv").string();
    made.sqliteDb = (made.folder / "albums.sqlite").string();
    if (!made.kept || !std::filesystem::exists(made.csv)) {
        // The same lines an export writes: a header record, then the albums.
        const char name[] = "albums.csv";
        catalog::AlbumRecord album;
        const storage::FileDeclaration declaration = catalog::makeAlbumDeclaration(
            {"FILMCSV", "CSV", std::span<const char>(name), &album, nullptr, false, true});
        std::vector<interchange::CsvColumn> columns;
        interchange::csvColumns(declaration, columns);
        interchange::CsvWriter writer;
        bench::AlbumGenerator generator(1801, notes);
        std::ofstream out(made.csv, std::ios::binary);
        std::string line;
        album.clear();
        album.CREATEDDATE.set(80000);
        for (int i = 0; i <= kAlbums; ++i) {
            if (i > 0) generator.next(album, i);
            line.clear();
            writer.appendRecord(columns, album.bytes(), line);
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
        }
        out.close();
    }
    made.csvBytes = std::filesystem::file_size(made.csv);
}

Files& files(bench::NotesLength notes) {
    static Files longNotes, shortNotes;
    Files& f = notes == bench::NotesLength::Long ? longNotes : shortNotes;
    if (f.folder.empty()) makeFiles(f, notes);
    return f;
}

// As bench::runInChild, for a conversion that also reports its write cost.
Run inChild(const std::function<int(WriteCost&)>& work, WriteCost& cost) {
    int ends[2];
    if (::pipe(ends) != 0) return Run{};
    const Run run = bench::measureChild([&] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            WriteCost measuredCost;
            const int status = work(measuredCost);
            if (::write(ends[1], &measuredCost, sizeof measuredCost) != sizeof measuredCost) ::_exit(3);
            ::_exit(status);
        }
        return child;
    });
    ::close(ends[1]);
    if (::read(ends[0], &cost, sizeof cost) != sizeof cost) cost = WriteCost{};
    ::close(ends[0]);
    return run;
}

class Silent : public interchange::ConversionDialogs,
               public interchange::ProgressWindow,
               public interchange::WarningSound {
public:
    std::optional<std::string> chooseFile(std::string_view, std::string_view) override { return std::nullopt; }
    void reportError(std::string_view message, int code, std::string_view path) override {
        std::fprintf(stderr, "%.*s: %.*s (%d)\n", static_cast<int>(path.size()), path.data(),
                     static_cast<int>(message.size()), message.data(), code);
    }
    bool confirmReplace(std::string_view) override { return true; }
    void prepare(std::string_view) override {}
    void show() override {}
    void setCount(std::int32_t) override {}
    void close() override {}
    void beep() override {}
};

int convert(bool exporting, const std::string& source, const std::string& target, WriteCost* cost = nullptr) {
    os::FaultPlan plan;
    plan.keepEvents(false);
    os::FileSystem fs(&plan);
    storage::TpsFileKind catalogueKind(fs);
    interchange::CsvFileKind csvKind(fs);
    storage::FileOps ops;
    Silent silent;
    interchange::ConversionServices services{ops, catalogueKind, csvKind, fs, {silent, silent, silent}};
    const interchange::ConversionOutcome outcome =
        exporting ? interchange::TOCSV(services, {source, target}) : interchange::FROMCSV(services, {source, target});
    if (cost) *cost = WriteCost{static_cast<double>(plan.flushes()), static_cast<double>(plan.bytesWritten())};
    return outcome.result == interchange::ConversionResult::Done && outcome.COUNT == kAlbums + 1 ? 0 : 1;
}

void report(benchmark::State& state, const Run& run, const Files& f) {
    if (run.status != 0) {
        state.SkipWithError("the run failed");
        return;
    }
    state.SetIterationTime(run.seconds);
    state.counters["MB_per_s"] = static_cast<double>(f.csvBytes) / 1e6 / run.seconds;
    state.counters["albums_per_s"] = (kAlbums + 1) / run.seconds;
    state.counters["peak_MB"] = run.peakMb;
    state.counters["csv_MB"] = static_cast<double>(f.csvBytes) / 1e6;
}

void reportFile(benchmark::State& state, const std::string& path) {
    std::error_code ignored;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path, ignored)) / 1e6;
}

void ensureCatalogue(const Files& f) {
    if (!std::filesystem::exists(f.catalogue)) convert(false, f.csv, f.catalogue);
}

template <bench::NotesLength notes>
void BM_FROMCSV_Import(benchmark::State& state) {
    const Files& f = files(notes);
    for (auto _ : state) {
        std::filesystem::remove(f.catalogue);
        WriteCost cost;
        report(state, inChild([&f](WriteCost& c) { return convert(false, f.csv, f.catalogue, &c); }, cost), f);
        reportFile(state, f.catalogue);
        state.counters["flushes"] = cost.flushes;
        const double fileBytes = static_cast<double>(std::filesystem::file_size(f.catalogue));
        state.counters["written_per_file_byte"] = cost.bytesWritten / fileBytes;
    }
}

template <bench::NotesLength notes>
void BM_TOCSV_Export(benchmark::State& state) {
    const Files& f = files(notes);
    ensureCatalogue(f);
    const std::string target = (f.folder / "exported.csv").string();
    for (auto _ : state) report(state, bench::runInChild([&] { return convert(true, f.catalogue, target); }), f);
}

// The export as a person runs it: the whole program, started for it.
template <bench::NotesLength notes>
void BM_Export_grooveledger(benchmark::State& state) {
    const Files& f = files(notes);
    ensureCatalogue(f);
    const std::string target = (f.folder / "exported-by-program.csv").string();
    for (auto _ : state) {
        report(state,
               bench::runProgram({bench::grooveledgerProgram(), "export", f.catalogue, "--to", target, "--force"}), f);
    }
}

template <bench::NotesLength notes>
void BM_Baseline_cp(benchmark::State& state) {
    const Files& f = files(notes);
    const std::string target = (f.folder / "copied.csv").string();
    for (auto _ : state) report(state, bench::runProgram({"cp", f.csv, target}), f);
}

// The album table with its 31 columns and an index for each key that has
// components (the two run-time keys have none), text compared without case,
// made in the transaction that then takes every row.
std::string sqliteSchema() {
    std::string sql = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;\nBEGIN;\nCREATE TABLE albums(";
    bool first = true;
    for (const catalog::AlbumField& field : catalog::kAlbumFields) {
        if (field.type == catalog::AlbumFieldType::Group) continue;
        sql += std::string(first ? "" : ", ") + std::string(field.name) +
               (field.type == catalog::AlbumFieldType::String ? " TEXT COLLATE NOCASE" : " NUMERIC");
        first = false;
    }
    sql += ");\n";
    const char name[] = "x";
    const storage::FileDeclaration declaration = catalog::makeAlbumDeclaration(
        {"SHELFWRIGHT", "MOV", std::span<const char>(name), nullptr, nullptr, true, true});
    for (const storage::KeyDeclaration& key : declaration.keys) {
        if (key.components.empty()) continue;
        std::string columns;
        for (const storage::KeyComponent& c : key.components) {
            columns += (columns.empty() ? "" : ", ") + std::string(catalog::kAlbumFields[c.field].name);
        }
        sql += "CREATE INDEX " + key.label.substr(key.label.find(':') + 1) + " ON albums(" + columns + ");\n";
    }
    return sql;
}

std::string sqliteImportScript(const Files& f) {
    return sqliteSchema() + ".import --csv " + f.csv + " albums\nCOMMIT;\n";
}

std::string writeScript(const Files& f, const std::string& name, const std::string& text) {
    const std::string path = (f.folder / name).string();
    std::ofstream(path) << text;
    return path;
}

template <bench::NotesLength notes>
void BM_Baseline_sqlite3_Import(benchmark::State& state) {
    if (!haveProgram("sqlite3")) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    const Files& f = files(notes);
    const std::string script = writeScript(f, "import.sql", sqliteImportScript(f));
    for (auto _ : state) {
        std::filesystem::remove(f.sqliteDb);
        report(state, bench::runProgram({"sqlite3", f.sqliteDb}, script), f);
        reportFile(state, f.sqliteDb);
    }
}

template <bench::NotesLength notes>
void BM_Baseline_sqlite3_Export(benchmark::State& state) {
    if (!haveProgram("sqlite3")) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    const Files& f = files(notes);
    if (!std::filesystem::exists(f.sqliteDb)) {
        bench::runProgram({"sqlite3", f.sqliteDb}, writeScript(f, "import.sql", sqliteImportScript(f)));
    }
    const std::string target = (f.folder / "sqlite-export.csv").string();
    const std::string script =
        writeScript(f, "export.sql", ".mode csv\n.output " + target + "\nSELECT * FROM albums ORDER BY rowid;\n");
    for (auto _ : state) report(state, bench::runProgram({"sqlite3", f.sqliteDb}, script), f);
}

using bench::NotesLength;
BENCHMARK(BM_FROMCSV_Import<NotesLength::Long>)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_sqlite3_Import<NotesLength::Long>)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FROMCSV_Import<NotesLength::Short>)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_sqlite3_Import<NotesLength::Short>)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TOCSV_Export<NotesLength::Long>)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export_grooveledger<NotesLength::Long>)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_sqlite3_Export<NotesLength::Long>)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_cp<NotesLength::Long>)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TOCSV_Export<NotesLength::Short>)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export_grooveledger<NotesLength::Short>)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_sqlite3_Export<NotesLength::Short>)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_cp<NotesLength::Short>)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

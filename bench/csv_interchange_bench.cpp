// Export and import of 100,000 generated albums through TOCSV and FROMCSV,
// against two baselines in the same run: copying the same CSV bytes with cp,
// and the sqlite3 shell importing the file into the equivalent table with an
// index per key (.import --csv) and exporting it again (.mode csv). Each run
// is a child process, so the peak resident memory reported is that run's own.
// The sqlite3 runs are skipped when the shell is not installed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/album_generator.h"
#include "catalog/catalogue_declaration.h"
#include "interchange/conversion.h"
#include "interchange/csv_file_kind.h"
#include "interchange/csv_format.h"
#include "storage/tps_kind.h"

extern char** environ;

namespace {

using namespace gl;

constexpr int kAlbums = 100000;

struct Run {
    double seconds = 0;
    double peakMb = 0;
    int status = -1;
};

// The bench's files, made once per process in a private temporary folder.
struct Files {
    std::filesystem::path folder;
    std::string csv, catalogue, sqliteDb;
    std::uintmax_t csvBytes = 0;
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Files& files() {
    static Files f = [] {
        Files made;
        std::string pattern = (std::filesystem::temp_directory_path() / "csv-bench-XXXXXX").string();
        made.folder = ::mkdtemp(pattern.data());
        made.csv = (made.folder / "albums.csv").string();
        made.catalogue = (made.folder / "albums.grv").string();
        made.sqliteDb = (made.folder / "albums.sqlite").string();
        // The same lines an export writes: a header record, then the albums.
        const char name[] = "albums.csv";
        catalog::AlbumRecord album;
        const storage::FileDeclaration declaration = catalog::makeAlbumDeclaration(
            {"FILMCSV", "CSV", std::span<const char>(name), &album, nullptr, false, true});
        std::vector<interchange::CsvColumn> columns;
        interchange::csvColumns(declaration, columns);
        interchange::CsvWriter writer;
        bench::AlbumGenerator generator;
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
        made.csvBytes = std::filesystem::file_size(made.csv);
        return made;
    }();
    return f;
}

Run measured(const std::function<pid_t()>& start) {
    Run run;
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = start();
    if (child <= 0) return run;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs `work` in a child process; its result is the exit status.
Run inChild(const std::function<int()>& work) {
    return measured([&work] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(work());
        return child;
    });
}

// Runs a program with its arguments (no shell), standard input from `input`.
Run program(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    return measured([&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        const int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? child : pid_t{-1};
    });
}

bool haveProgram(const char* name) {
    const Run run = program({"sh", "-c", std::string("command -v ") + name});
    return run.status == 0;
}

class Silent : public interchange::ConversionDialogs, public interchange::ProgressWindow,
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

int convert(bool exporting, const std::string& source, const std::string& target) {
    os::FileSystem fs;
    storage::TpsFileKind catalogueKind(fs);
    interchange::CsvFileKind csvKind(fs);
    storage::FileOps ops;
    Silent silent;
    interchange::ConversionServices services{ops, catalogueKind, csvKind, fs, {silent, silent, silent}};
    const interchange::ConversionOutcome outcome =
        exporting ? interchange::TOCSV(services, {source, target}) : interchange::FROMCSV(services, {source, target});
    return outcome.result == interchange::ConversionResult::Done && outcome.COUNT == kAlbums + 1 ? 0 : 1;
}

void report(benchmark::State& state, const Run& run) {
    if (run.status != 0) {
        state.SkipWithError("the run failed");
        return;
    }
    state.SetIterationTime(run.seconds);
    state.counters["MB_per_s"] = static_cast<double>(files().csvBytes) / 1e6 / run.seconds;
    state.counters["albums_per_s"] = (kAlbums + 1) / run.seconds;
    state.counters["peak_MB"] = run.peakMb;
    state.counters["csv_MB"] = static_cast<double>(files().csvBytes) / 1e6;
}

void ensureCatalogue() {
    if (!std::filesystem::exists(files().catalogue)) convert(false, files().csv, files().catalogue);
}

void BM_FROMCSV_Import(benchmark::State& state) {
    for (auto _ : state) {
        std::filesystem::remove(files().catalogue);
        report(state, inChild([] { return convert(false, files().csv, files().catalogue); }));
    }
}

void BM_TOCSV_Export(benchmark::State& state) {
    ensureCatalogue();
    const std::string target = (files().folder / "exported.csv").string();
    for (auto _ : state) report(state, inChild([&] { return convert(true, files().catalogue, target); }));
}

void BM_Baseline_cp(benchmark::State& state) {
    const std::string target = (files().folder / "copied.csv").string();
    for (auto _ : state) report(state, program({"cp", files().csv, target}));
}

// The album table with its 31 columns and an index for each key that has
// components (the two run-time keys have none), text compared without case.
std::string sqliteSchema() {
    std::string sql = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;\nCREATE TABLE albums(";
    bool first = true;
    for (const catalog::AlbumField& field : catalog::kAlbumFields) {
        if (field.type == catalog::AlbumFieldType::Group) continue;
        sql += std::string(first ? "" : ", ") + std::string(field.name) +
               (field.type == catalog::AlbumFieldType::String ? " TEXT COLLATE NOCASE" : " NUMERIC");
        first = false;
    }
    sql += ");\n";
    const char name[] = "x";
    const storage::FileDeclaration declaration =
        catalog::makeAlbumDeclaration({"SHELFWRIGHT", "MOV", std::span<const char>(name), nullptr, nullptr, true, true});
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

std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = (files().folder / name).string();
    std::ofstream(path) << text;
    return path;
}

void BM_Baseline_sqlite3_Import(benchmark::State& state) {
    if (!haveProgram("sqlite3")) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    const std::string script = writeScript("import.sql", sqliteSchema() + ".import --csv " + files().csv + " albums\n");
    for (auto _ : state) {
        std::filesystem::remove(files().sqliteDb);
        report(state, program({"sqlite3", files().sqliteDb}, script));
    }
}

void BM_Baseline_sqlite3_Export(benchmark::State& state) {
    if (!haveProgram("sqlite3")) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    if (!std::filesystem::exists(files().sqliteDb)) {
        const std::string script = writeScript("import.sql", sqliteSchema() + ".import --csv " + files().csv + " albums\n");
        program({"sqlite3", files().sqliteDb}, script);
    }
    const std::string target = (files().folder / "sqlite-export.csv").string();
    const std::string script =
        writeScript("export.sql", ".mode csv\n.output " + target + "\nSELECT * FROM albums ORDER BY rowid;\n");
    for (auto _ : state) report(state, program({"sqlite3", files().sqliteDb}, script));
}

BENCHMARK(BM_FROMCSV_Import)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TOCSV_Export)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_cp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_sqlite3_Import)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_sqlite3_Export)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

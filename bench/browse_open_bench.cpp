// OPENSHELFWRIGHT on 10,000 and 100,000 generated albums (open, purge inside
// a transaction, the sorted lists, tabs and pick lists, the first album
// shown) beside the baseline of the same run: a plain sequential read of the
// same file in record order. Each catalogue holds 1% superseded versions
// and 0.5% untitled records; every timed open starts from a fresh copy of
// the file as generated, so every open purges them again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/album_generator.h"
#include "catalog/browse_open.h"
#include "catalog/startup_catalogue.h"
#include "platform/os/os_file.h"
#include "platform/test_driver.h"
#include "storage/tps_kind.h"
#include "ui/main_window.h"

namespace {

using namespace gl;

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "browse-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

// The generated catalogue of `albums` live albums, made once per size.
std::string pristine(int albums) {
    static std::map<int, std::string> made;
    if (auto it = made.find(albums); it != made.end()) return it->second;
    const std::string path = (folder().path / ("albums-" + std::to_string(albums) + ".grv")).string();
    catalog::ProgramState state;
    state.SHELFWRIGHTFILE.set(path);
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    storage::FileDeclaration file = catalog::makeShelfwright(state, &kind);
    storage::FileOps ops;
    ops.CREATE(file);
    ops.OPEN(file, storage::kProgramOpenMode);
    state.MOV.clear();
    ops.ADD(file);
    bench::AlbumGenerator generator;
    ops.LOGOUT(1, {&file});
    for (int i = 1; i <= albums; ++i) {
        generator.next(state.MOV, i);
        if (i % 100 == 0) {  // a superseded version of this album, flagged
            state.MOV.DELETED = 1;
            ops.ADD(file);
            state.MOV.DELETED = 0;
        }
        if (i % 200 == 0) {  // an untitled placeholder
            catalog::AlbumRecord keep = state.MOV;
            state.MOV.clear();
            ops.ADD(file);
            state.MOV = keep;
        }
        ops.ADD(file);
        if (i % 1000 == 0) {
            ops.COMMIT();
            ops.LOGOUT(1, {&file});
        }
    }
    ops.COMMIT();
    ops.CLOSE(file);
    made[albums] = path;
    return path;
}

std::string freshCopy(int albums) {
    const std::string copy = (folder().path / "open.grv").string();
    std::filesystem::copy_file(pristine(albums), copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// Opens the catalogue into a main window; with `purged`, the file was
// opened once before, so there is nothing left to purge.
void openShelfwright(benchmark::State& state, bool purged) {
    const int albums = static_cast<int>(state.range(0));
    platform::ScriptedInteraction script;
    platform::Desktop desktop(&script);
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    ui::MainWindowSetup setup;
    setup.catalogueKind = &kind;
    setup.folders = catalog::StartupFolders{folder().path / "work", folder().path / "settings"};
    ui::MainWindow main(desktop, std::move(setup));
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshCopy(albums);
        main.state().SHELFWRIGHTFILE.set(path);
        if (purged) {
            catalog::OPENSHELFWRIGHT(main.context());
            main.ops().CLOSE(main.catalogue());
        }
        state.ResumeTiming();
        catalog::OPENSHELFWRIGHT(main.context());
        state.PauseTiming();
        listed = main.state().ALLQUEUE.RECORDS();
        main.ops().CLOSE(main.catalogue());
        state.ResumeTiming();
    }
    state.counters["albums"] = static_cast<double>(listed);
}

void BM_OpenShelfwright(benchmark::State& state) { openShelfwright(state, false); }
void BM_OpenShelfwrightPurged(benchmark::State& state) { openShelfwright(state, true); }

void BM_SequentialRead(benchmark::State& state) {
    const int albums = static_cast<int>(state.range(0));
    std::size_t read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshCopy(albums);
        catalog::ProgramState program;
        program.SHELFWRIGHTFILE.set(path);
        os::FileSystem files;
        storage::TpsFileKind kind(files);
        storage::FileDeclaration file = catalog::makeShelfwright(program, &kind);
        storage::FileOps ops;
        state.ResumeTiming();
        ops.OPEN(file, storage::kProgramOpenMode);
        ops.SET(file);
        read = 0;
        for (;;) {
            ops.NEXT(file);
            if (ops.ERRORCODE() != 0) break;
            ++read;
        }
        ops.CLOSE(file);
    }
    state.counters["records"] = static_cast<double>(read);
}

BENCHMARK(BM_SequentialRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenShelfwright)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenShelfwrightPurged)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

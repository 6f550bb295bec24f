// OPENSHELFWRIGHT on 10,000 and 100,000 generated albums (open, purge inside
// a transaction, the sorted lists, tabs and pick lists, the first album
// shown) beside the baseline of the same run: a plain sequential read of the
// same file in record order. Each catalogue holds 1% superseded versions
// and 1% untitled records; every timed open starts from a fresh copy of
// the file as generated, so every open purges them again. Also the peak
// resident memory of a desktop session on 100,000 albums (open with purge,
// browse 200 albums across the list, save one; whether the save went
// through is a counter).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_catalogues.h"
#include "bench/resident_memory.h"
#include "catalog/browse_open.h"
#include "catalog/browse_selection.h"
#include "catalog/edit_commands.h"
#include "catalog/startup_catalogue.h"
#include "platform/os/os_file.h"
#include "platform/widgets/test_driver.h"
#include "storage/tps_kind.h"
#include "ui/main_window.h"

namespace {

using namespace gl;

bench::BenchCatalogues& catalogues() {
    static bench::BenchCatalogues made;
    return made;
}

// A fresh copy of the generated catalogue of `albums` live albums, with a
// superseded, flagged version before every 100th album and an untitled
// placeholder before every 100th: 2% to purge.
std::string freshCopy(int albums) {
    const auto withLeftovers = [](int number, const catalog::AlbumRecord& album,
                                  const bench::BenchCatalogues::AddRecord& add) {
        if (number % 100 == 0) {
            catalog::AlbumRecord superseded = album;
            superseded.DELETED = 1;
            add(superseded);
        }
        if (number % 100 == 50) {
            catalog::AlbumRecord untitled;
            untitled.clear();
            add(untitled);
        }
    };
    return catalogues().copy(catalogues().pristine(albums, withLeftovers, "purge"));
}

// A main window over the benchmark's folders, with what it runs on.
struct Desktop {
    platform::ScriptedInteraction script;
    platform::Desktop desktop{script};
    os::FileSystem files;
    storage::TpsFileKind kind{files};
    ui::MainWindow main{desktop, setup(kind)};

    static ui::MainWindowSetup setup(storage::TpsFileKind& kind) {
        ui::MainWindowSetup made;
        made.catalogueKind = &kind;
        made.folders = catalog::StartupFolders{catalogues().folder() / "work", catalogues().folder() / "settings"};
        return made;
    }
};

// Opens the catalogue into a main window; with `purged`, the file was
// opened once before, so there is nothing left to purge.
void openShelfwright(benchmark::State& state, bool purged) {
    const int albums = static_cast<int>(state.range(0));
    Desktop session;
    ui::MainWindow& main = session.main;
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

double peakResidentMb() { return static_cast<double>(bench::peakResidentKilobytes()) / 1024.0; }

// A desktop session: open with purge, browse 200 albums across the list,
// save one. It runs first in this process, so the peak resident
// size afterwards is the program's own (Qt and the benchmark included, shown
// beside it as start_RSS_MB).
void BM_DesktopSessionPeakMemory(benchmark::State& state) {
    const int albums = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshCopy(albums);
        const double startMb = static_cast<double>(bench::residentKilobytes()) / 1024.0;
        state.ResumeTiming();
        {
            Desktop session;
            ui::MainWindow& main = session.main;
            main.state().SHELFWRIGHTFILE.set(path);
            catalog::OPENSHELFWRIGHT(main.context());
            state.counters["open_peak_RSS_MB"] = peakResidentMb();
            state.counters["after_open_RSS_MB"] = static_cast<double>(bench::residentKilobytes()) / 1024.0;
            const int listed = static_cast<int>(main.state().ALLQUEUE.RECORDS());
            for (int row = 1; row <= listed; row += listed / 200) {
                main.window().selectRow(catalog::kAlbumList, row);
                catalog::DISPLAYSELECTION(main.context());
            }
            main.window().selectRow(catalog::kAlbumList, listed / 2);
            catalog::DISPLAYSELECTION(main.context());
            // Whether the save went through is shown, not required: the
            // memory of open and browse counts either way.
            state.counters["saved"] = catalog::SAVERECORD(main.context()) ? 1 : 0;
            state.counters["save_error"] = main.ops().ERRORCODE();
            main.ops().CLOSE(main.catalogue());
        }
        state.counters["start_RSS_MB"] = startMb;
        state.counters["peak_RSS_MB"] = peakResidentMb();
    }
}

BENCHMARK(BM_DesktopSessionPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenShelfwright)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenShelfwrightPurged)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

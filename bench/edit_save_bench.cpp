// Saving one album (SAVERECORD: the flagging put and the new version in one
// transaction, the sorted list insertion) and undoing that save, in
// catalogues of 10,000 and 100,000 generated albums, with the bytes written
// and the flushes each costs; beside the baseline of the same run, the
// engine's smallest transaction (one record added and committed). Nothing
// of a save but the sorted insertion into the in-memory list may grow with
// the catalogue, so bytes and flushes per save must stay level from 10,000
// to 100,000 albums. GL_BENCH_ALBUMS adds a size of its own.
#include <benchmark/benchmark.h>


#include "bench/bench_catalogues.h"
#include "catalog/browse_open.h"
#include "catalog/browse_selection.h"
#include "catalog/edit_commands.h"
#include "catalog/undo_commands.h"
#include "platform/os/fault_plan.h"
#include "platform/test_driver.h"
#include "ui/main_window.h"

namespace {

using namespace gl;

bench::BenchCatalogues& catalogues() {
    static bench::BenchCatalogues c;
    return c;
}

// A main window on a fresh copy of the catalogue, its middle album shown,
// its file services counting every write and flush.
struct Session {
    explicit Session(int albums) {
        setup.catalogueKind = &kind;
        setup.folders = catalog::StartupFolders{catalogues().folder() / "work", catalogues().folder() / "settings"};
        main = std::make_unique<ui::MainWindow>(desktop, setup);
        main->state().SHELFWRIGHTFILE.set(catalogues().copy(albums));
        catalog::OPENSHELFWRIGHT(main->context());
        main->window().selectRow(catalog::kAlbumList, albums / 2);
        catalog::DISPLAYSELECTION(main->context());
    }
    catalog::MainContext& ctx() { return main->context(); }

    platform::ScriptedInteraction script;
    platform::Desktop desktop{&script};
    os::FaultPlan plan;
    os::FileSystem files{&plan};
    storage::TpsFileKind kind{files};
    ui::MainWindowSetup setup;
    std::unique_ptr<ui::MainWindow> main;
};

struct Cost {
    std::uint64_t bytes = 0;
    std::uint64_t flushes = 0;
};

void report(benchmark::State& state, const Cost& cost) {
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes_written"] = static_cast<double>(cost.bytes) / n;
    state.counters["flushes"] = static_cast<double>(cost.flushes) / n;
    state.counters["albums"] = static_cast<double>(state.range(0));
}

void BM_SaveAlbum(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    Cost cost;
    for (auto _ : state) {
        const std::uint64_t bytes = session.plan.bytesWritten();
        const std::uint64_t flushes = session.plan.flushes();
        if (!catalog::SAVERECORD(session.ctx())) state.SkipWithError("save failed");
        cost.bytes += session.plan.bytesWritten() - bytes;
        cost.flushes += session.plan.flushes() - flushes;
    }
    report(state, cost);
}

void BM_UndoSave(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    Cost cost;
    for (auto _ : state) {
        state.PauseTiming();
        catalog::SAVERECORD(session.ctx());
        const std::uint64_t bytes = session.plan.bytesWritten();
        const std::uint64_t flushes = session.plan.flushes();
        state.ResumeTiming();
        catalog::undoLast(session.ctx());
        cost.bytes += session.plan.bytesWritten() - bytes;
        cost.flushes += session.plan.flushes() - flushes;
    }
    report(state, cost);
}

// The baseline: one record added in a transaction of its own.
void BM_OneRecordTransaction(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    catalog::MainContext& c = session.ctx();
    Cost cost;
    for (auto _ : state) {
        const std::uint64_t bytes = session.plan.bytesWritten();
        const std::uint64_t flushes = session.plan.flushes();
        c.ops.LOGOUT(1, {&c.SHELFWRIGHT});
        c.ops.ADD(c.SHELFWRIGHT);
        c.ops.COMMIT();
        cost.bytes += session.plan.bytesWritten() - bytes;
        cost.flushes += session.plan.flushes() - flushes;
    }
    report(state, cost);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000);
    if (const int n = bench::benchAlbumCount(0); n > 0) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Iterations(50);
}

BENCHMARK(BM_OneRecordTransaction)->Apply(sizes);
BENCHMARK(BM_SaveAlbum)->Apply(sizes);
BENCHMARK(BM_UndoSave)->Apply(sizes);

}  // namespace


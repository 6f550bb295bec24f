// Saving one album (SAVERECORD: the flagging put and the new version in one
// transaction, the sorted list insertion) and undoing that save, in
// catalogues of 10,000 and 100,000 generated albums, with the bytes written
// and the flushes each costs; beside the baselines of the same run: SQLite's
// save of the same album in a table of as many albums with its 20 indexes
// (the old version flagged by an UPDATE and the new one INSERTed, in one
// transaction, journal_mode=DELETE, synchronous=FULL), and the engine's
// smallest transaction (one record added and committed). The save is
// measured on albums with long and with short notes, in catalogues made by
// one-by-one adds and by the import (bench_catalogues.h). Nothing
// of a save but the sorted insertion into the in-memory list may grow with
// the catalogue, so bytes and flushes per save must stay level from 10,000
// to 100,000 albums. GL_BENCH_ALBUMS adds a size of its own; GL_BENCH_DIR
// keeps the catalogues for later runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "bench/bench_catalogues.h"
#include "bench/sqlite_album_table.h"
#include "catalog/browse_open.h"
#include "catalog/browse_selection.h"
#include "catalog/edit_commands.h"
#include "catalog/undo_commands.h"
#include "platform/os/fault_plan.h"
#include "platform/widgets/test_driver.h"
#include "ui/main_window.h"

namespace {

using namespace gl;

bench::BenchCatalogues& catalogues() {
    static bench::BenchCatalogues c;
    return c;
}

// A main window on a fresh copy of the catalogue, its middle album shown
// and saved once, its file services counting every write and flush.
struct Session {
    explicit Session(int albums, const bench::CatalogueMaking& making = {}) {
        setup.catalogueKind = &kind;
        setup.folders = catalog::StartupFolders{catalogues().folder() / "work", catalogues().folder() / "settings"};
        main = std::make_unique<ui::MainWindow>(desktop, setup);
        main->state().SHELFWRIGHTFILE.set(catalogues().copy(albums, making));
        catalog::OPENSHELFWRIGHT(main->context());
        main->window().selectRow(catalog::kAlbumList, albums / 2);
        catalog::DISPLAYSELECTION(main->context());
        // The first change of a run copies the whole catalogue to the
        // backups folder, once per run: it is made here, not in the timing
        // of the saves that follow (at 100,000 albums it was a copy of
        // 500 MB in the first of 50 saves).
        if (!catalog::SAVERECORD(main->context())) std::abort();
    }
    ~Session() {
        main.reset();
        std::error_code ignored;
        std::filesystem::remove_all(setup.folders.working, ignored);  // the backups the run made
    }
    catalog::MainContext& ctx() { return main->context(); }

    platform::ScriptedInteraction script;
    platform::Desktop desktop{script};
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

// The making of the catalogue a benchmark's arguments name: after the
// number of albums, 1 for imported, then 1 for short notes.
bench::CatalogueMaking makingOf(const benchmark::State& state) {
    bench::CatalogueMaking making;
    making.imported = state.range(1) != 0;
    making.notes = state.range(2) != 0 ? bench::NotesLength::Short : bench::NotesLength::Long;
    return making;
}

void report(benchmark::State& state, const Cost& cost) {
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes_written"] = static_cast<double>(cost.bytes) / n;
    state.counters["flushes"] = static_cast<double>(cost.flushes) / n;
    state.counters["albums"] = static_cast<double>(state.range(0));
}

void BM_SaveAlbum(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)), makingOf(state));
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

// The close after 50 saves: it packs the regions again and gives every
// region its spare units above it (a catalogue whose regions lay tight, as
// one written by an older engine, gets them at its first changed close).
void BM_CloseAfterSaves(benchmark::State& state) {
    Cost cost;
    for (auto _ : state) {
        state.PauseTiming();
        Session session(static_cast<int>(state.range(0)), makingOf(state));
        for (int i = 0; i < 50; ++i) {
            if (!catalog::SAVERECORD(session.ctx())) state.SkipWithError("save failed");
        }
        const std::uint64_t bytes = session.plan.bytesWritten();
        const std::uint64_t flushes = session.plan.flushes();
        state.ResumeTiming();
        session.main->finish();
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

// A SQLite database of that many generated albums (the catalogue's albums,
// numbered from 1), made once per size and length of notes.
std::string sqliteCatalogue(int albums, bench::NotesLength notes) {
    const std::string path = (catalogues().folder() / (std::string("albums-") + bench::notesName(notes) + "-" +
                                                       std::to_string(albums) + ".sqlite"))
                                 .string();
    static std::set<std::string> made;
    if (made.count(path) != 0) return path;
    bench::createSqlite(path);
    sqlite3* db = bench::openSqlite(path);
    sqlite3_stmt* insert = bench::prepareInsert(db);
    bench::AlbumGenerator generator(1801, notes);
    catalog::AlbumRecord album;
    bench::sql(db, "BEGIN");
    for (int i = 1; i <= albums; ++i) {
        generator.next(album, i);
        bench::bindAlbum(insert, album);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
    }
    bench::sql(db, "COMMIT");
    sqlite3_finalize(insert);
    sqlite3_close(db);
    made.insert(path);
    return path;
}

// SQLite's save of the middle album: flag the version shown, add the new
// one, in one transaction.
void BM_SqliteSave(benchmark::State& state) {
    const int albums = static_cast<int>(state.range(0));
    const bench::NotesLength notes = state.range(2) != 0 ? bench::NotesLength::Short : bench::NotesLength::Long;
    const std::string path = (catalogues().folder() / "work.sqlite").string();
    std::filesystem::copy_file(sqliteCatalogue(albums, notes), path, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = bench::openSqlite(path);
    sqlite3_stmt* flag = bench::prepare(db, "UPDATE album SET deleted = 1 WHERE id = ?");
    sqlite3_stmt* insert = bench::prepareInsert(db);
    bench::AlbumGenerator generator(77, notes);
    catalog::AlbumRecord album;
    generator.next(album, albums / 2);
    std::int64_t shown = albums / 2;
    for (auto _ : state) {
        bench::sql(db, "BEGIN");
        sqlite3_bind_int64(flag, 1, shown);
        if (sqlite3_step(flag) != SQLITE_DONE) std::abort();
        sqlite3_reset(flag);
        bench::bindAlbum(insert, album);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
        bench::sql(db, "COMMIT");
        shown = sqlite3_last_insert_rowid(db);
    }
    sqlite3_finalize(flag);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["albums"] = static_cast<double>(albums);
}

// Three runs of 50 saves, reported by their mean, median and spread: the
// four flushes of a save on a shared machine swing one run's wall time by a
// factor of three.
void timing(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3)->ReportAggregatesOnly(true);
}

// Arguments: albums, imported (1) or added one by one (0), short notes (1)
// or long (0).
void albumCounts(benchmark::internal::Benchmark* b, int imported, int shortNotes) {
    b->Args({10000, imported, shortNotes})->Args({100000, imported, shortNotes});
    if (const int n = bench::benchAlbumCount(0); n > 0) b->Args({n, imported, shortNotes});
}

// Every way of making the catalogue, for the save and the close; the
// baseline has no catalogue origin (SQLite's table is always filled by
// inserts), only both lengths of notes.
void albumCountsOfEveryMaking(benchmark::internal::Benchmark* b) {
    for (int shortNotes = 0; shortNotes <= 1; ++shortNotes) {
        for (int imported = 0; imported <= 1; ++imported) albumCounts(b, imported, shortNotes);
    }
}
void everyMaking(benchmark::internal::Benchmark* b) {
    albumCountsOfEveryMaking(b);
    timing(b);
}
void everyLength(benchmark::internal::Benchmark* b) {
    for (int shortNotes = 0; shortNotes <= 1; ++shortNotes) albumCounts(b, 0, shortNotes);
    timing(b);
}
void addedLongNotes(benchmark::internal::Benchmark* b) {
    albumCounts(b, 0, 0);
    timing(b);
}

BENCHMARK(BM_SqliteSave)->Apply(everyLength);
BENCHMARK(BM_OneRecordTransaction)->Apply(addedLongNotes);
BENCHMARK(BM_SaveAlbum)->Apply(everyMaking);
BENCHMARK(BM_UndoSave)->Apply(addedLongNotes);
BENCHMARK(BM_CloseAfterSaves)->Apply(albumCountsOfEveryMaking)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

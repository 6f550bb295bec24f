// Keyed operations on a catalogue stored in a TPS file, against SQLite with
// an equivalent table as the baseline in the same run: the 31 data fields of
// the album as columns, an index for each of the 20 keys that have
// components (NOCASE text where the key is NOCASE, partial where the key is
// OPT), journal_mode=DELETE and synchronous=FULL.
//
//  - bulk load, for albums with long and with short notes: STREAM +
//    APPEND + BUILDfile against the table and its indexes created first
//    and every insert in one transaction; with the flushes the TPS load
//    asks for;
//  - one album per transaction (LOGOUT / ADD / COMMIT), 1,000 times;
//  - a full read in artist-key and in title-key order;
//  - 10,000 random reads by record number;
//  - whole processes: `grooveledger list --key` against the sqlite3 shell
//    selecting the same five columns in the same order, and `grooveledger
//    check` against the shell's PRAGMA integrity_check;
//  - file sizes, bytes read and written, and peak memory of both loads
//    (each load runs in a child process so its peak resident size is its
//    own).
//
// GL_BENCH_ALBUMS sets the catalogue size (default 100,000); the files live
// in GL_BENCH_DIR (default a folder under /tmp).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "bench/album_generator.h"
#include "bench/child_process.h"
#include "bench/process_io.h"
#include "bench/sqlite_album_table.h"
#include "catalog/catalogue_declaration.h"
#include "platform/os/fault_plan.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"

namespace gl::bench {
namespace {

using catalog::AlbumRecord;
using Clock = std::chrono::steady_clock;

// Catalogue size and file locations. The path methods default to long notes, so the read and
// whole-process benchmarks, which pass no argument, share the files that the long-notes loads
// leave behind.
struct Settings {
    std::size_t albums = 100000;
    std::filesystem::path dir;
    std::string tpsLoaded(NotesLength notes = NotesLength::Long) const {
        return (dir / (std::string("loaded-") + notesName(notes) + ".grv")).string();
    }
    std::string sqliteLoaded(NotesLength notes = NotesLength::Long) const {
        return (dir / (std::string("loaded-") + notesName(notes) + ".sqlite")).string();
    }
};

Settings settingsFromEnvironment() {
    Settings s;
    // strtoul gives 0 for text that does not start with a number. The random-read benchmarks need
    // at least 1 album, because they draw from 0 to albums - 1.
    if (const char* n = std::getenv("GL_BENCH_ALBUMS")) s.albums = std::strtoul(n, nullptr, 10);
    const char* d = std::getenv("GL_BENCH_DIR");
    // Without GL_BENCH_DIR the parent folder comes from temp_directory_path(), which on POSIX
    // systems follows TMPDIR before falling back to /tmp.
    s.dir = d ? std::filesystem::path(d) : std::filesystem::temp_directory_path() / "gl_tps_ops_bench";
    std::filesystem::create_directories(s.dir);
    return s;
}

// ------------------------------------------------------------------ TPS side

// A catalogue declaration over its own file services (counting the flushes
// and bytes it asks for) and file kind.
class TpsCatalogue {
public:
    // The declaration gets a view of the blank-padded name and the addresses of record and m_kind,
    // all inside this object. A TpsCatalogue therefore has to stay where it was built: a copy's
    // declaration would still refer to the first object's buffers.
    explicit TpsCatalogue(const std::string& path) {
        m_name.fill(' ');
        std::memcpy(m_name.data(), path.data(), std::min(path.size(), m_name.size()));
        m_file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(m_name), &record, &m_kind, true, true});
    }
    storage::FileDeclaration& file() { return m_file; }
    storage::FileOps& ops() { return m_ops; }
    const os::FaultPlan& plan() const { return m_plan; }
    // The buffer the declaration is bound to. Callers fill it before APPEND or ADD, which take no
    // record argument of their own.
    AlbumRecord record{};

    // Call it right after the operation it names, since it looks at the error state m_ops holds at
    // that moment. Inside inChild() the abort ends the child before it reports, and the parent
    // then aborts on the short read.
    void check(const char* what) {
        if (m_ops.ERRORCODE() != 0) {
            std::fprintf(stderr, "%s failed: %d %s %s\n", what, m_ops.ERRORCODE(), m_ops.ERROR().c_str(),
                         m_ops.FILEERRORCODE().c_str());
            std::abort();
        }
    }

private:
    // Declaration order matters from here on: the file system takes the address of the plan, and
    // the file kind takes the file system, so each must be constructed before its user and
    // destroyed after it.
    os::FaultPlan m_plan;
    os::FileSystem m_fs{&m_plan};
    storage::TpsFileKind m_kind{m_fs};
    storage::FileOps m_ops;
    std::array<char, 260> m_name{};
    storage::FileDeclaration m_file;
};

// Seconds of the two phases of a bulk load (adding the records, building
// the keys) and the flushes it asked for (TPS only).
struct LoadPhases {
    // For TPS this covers the appends and the FLUSH; for SQLite it is the whole load, since the
    // indexes grow with the inserts.
    double records = 0;
    // Stays 0 for SQLite, which has no separate key phase.
    double keys = 0;
    // A count, held as a double so that it fits the array of doubles inChild() sends through its
    // pipe.
    double flushes = 0;
};

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Writes a new file in two timed phases: records under STREAM, then keys with BUILD. CREATE and
// OPEN come before the first phase, so records plus keys is a little less than the total inChild()
// measures around the whole call.
LoadPhases loadTps(const std::string& path, std::size_t albums, NotesLength notes = NotesLength::Long) {
    std::filesystem::remove(path);
    TpsCatalogue c(path);
    auto& ops = c.ops();
    ops.CREATE(c.file());
    c.check("CREATE");
    ops.OPEN(c.file());
    c.check("OPEN");
    // As the import does: the catalogue is new, built before anyone uses it.
    ops.SEND(c.file(), "DEFERFLUSH=ON");
    ops.STREAM(c.file());
    // Seed, note length and record indexes are the same as in loadSqlite(), so both stores are
    // asked to hold the same albums.
    AlbumGenerator generator(1801, notes);
    LoadPhases phases;
    auto start = Clock::now();
    for (std::size_t i = 0; i < albums; ++i) {
        generator.next(c.record, static_cast<std::int32_t>(i));
        ops.APPEND(c.file());
        c.check("APPEND");
    }
    // The flush belongs to the record phase: without it, writes still held back by STREAM could be
    // charged to the key phase.
    ops.FLUSH(c.file());
    phases.records = since(start);
    start = Clock::now();
    ops.BUILD(c.file());
    c.check("BUILD");
    ops.CLOSE(c.file());
    c.check("CLOSE");
    // CLOSE is inside the key phase, so work put off until closing is counted as well.
    phases.keys = since(start);
    // Read after CLOSE, so that flushes made while closing are in the count, along with those of
    // CREATE and OPEN.
    phases.flushes = static_cast<double>(c.plan().flushes());
    return phases;
}

// --------------------------------------------------------------- SQLite side

const char* kArtistOrder =
    "SELECT * FROM album WHERE artist <> '' OR title <> '' OR category <> ''"
    " ORDER BY artist COLLATE NOCASE, title COLLATE NOCASE, category COLLATE NOCASE";
// The WHERE clause drops just the rows whose three key parts are all empty: an album with an
// artist but no title stays. SQLite uses a partial index only if the query's condition implies the
// index's own, so the two have to be changed together.
const char* kTitleOrder =
    "SELECT * FROM album WHERE title <> '' OR category <> '' OR artist <> ''"
    " ORDER BY title COLLATE NOCASE, category COLLATE NOCASE, artist COLLATE NOCASE";
// What `grooveledger list --key ARTISTKEYKEY` prints: number, deleted flag,
// title, artist, category, in artist-key order.
const char* kArtistListing =
    "SELECT id, deleted, title, artist, category FROM album WHERE artist <> '' OR title <> '' OR category <> ''"
    " ORDER BY artist COLLATE NOCASE, title COLLATE NOCASE, category COLLATE NOCASE";

// Reads every column of the current row, as a program filling its record
// buffer would.
std::size_t readRow(sqlite3_stmt* s) {
    // Adds up text lengths only; integers are fetched but not counted.
    std::size_t bytes = 0;
    // One column more than kColumnCount, because SELECT * also returns the id.
    for (int i = 0; i < kColumnCount + 1; ++i) {
        if (sqlite3_column_type(s, i) == SQLITE_TEXT) {
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, i));
            // SQLite may put off decoding a value until it is asked for, so each one is fetched
            // and kept from being optimised away.
            benchmark::DoNotOptimize(sqlite3_column_text(s, i));
        } else {
            benchmark::DoNotOptimize(sqlite3_column_int64(s, i));
        }
    }
    return bytes;
}

// The table and its indexes are made first, then every row is inserted, all
// in one transaction.
LoadPhases loadSqlite(const std::string& path, std::size_t albums, NotesLength notes = NotesLength::Long) {
    // An old file has to go first, or creating the table would meet the one from the earlier load.
    std::filesystem::remove(path);
    sqlite3* db = openSqlite(path);
    AlbumGenerator generator(1801, notes);
    AlbumRecord record{};
    LoadPhases phases;
    // The clock starts before the schema is made and stops after closing, so index upkeep, the
    // commit and the close are all in the one phase.
    const auto start = Clock::now();
    sql(db, "BEGIN");
    sql(db, kSchema);
    for (const char* index : kIndexes) sql(db, index);
    sqlite3_stmt* insert = prepareInsert(db);
    for (std::size_t i = 0; i < albums; ++i) {
        generator.next(record, static_cast<std::int32_t>(i));
        bindAlbum(insert, record);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        // A stepped statement must be reset before bindAlbum() can bind the next album to it.
        sqlite3_reset(insert);
    }
    // sqlite3_close() refuses to close a connection that still has unfinalised statements, so this
    // comes first.
    sqlite3_finalize(insert);
    sql(db, "COMMIT");
    sqlite3_close(db);
    phases.records = since(start);
    return phases;
}

// ------------------------------------------------------------ measurements

struct ChildRun {
    // Measured in the child around the work itself, so the cost of fork() and of waiting is left
    // out.
    double seconds = 0;
    LoadPhases phases;
    // Kilobytes, the unit Linux uses for ru_maxrss.
    long peakKilobytes = 0;
    ProcessIo io;  // bytes the child read and wrote
};

// Runs `work` in a child process: its time, the phases it reports, the bytes
// it read and wrote, and its own peak resident size.
ChildRun inChild(const std::function<LoadPhases()>& work) {
    // The child works on its own copy of memory, so nothing it changes there reaches the parent.
    // Its figures come back through this pipe as six doubles.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const auto start = Clock::now();
        const LoadPhases phases = work();
        const ProcessIo io = processIo();
        // The order is a contract with the parent below: total, records, keys, bytes read, bytes
        // written, flushes. Byte counts survive the trip through double exactly up to 2^53.
        const double result[6] = {
            since(start),  phases.records, phases.keys, static_cast<double>(io.read), static_cast<double>(io.written),
            phases.flushes};
        // 48 bytes are below the size POSIX guarantees to be written to a pipe in one piece, so a
        // short write means failure.
        if (write(pipeEnds[1], result, sizeof result) != sizeof result) _exit(2);
        // _exit() skips exit handlers and static destructors and does not flush stdio buffers
        // copied from the parent, which exit() would print a second time.
        _exit(0);
    }
    // With the parent's own write end closed, read() returns 0 if the child dies early instead of
    // blocking for good. A failed fork() ends the same way, in the abort below.
    close(pipeEnds[1]);
    ChildRun run;
    double result[6] = {};
    if (read(pipeEnds[0], result, sizeof result) != sizeof result) std::abort();
    run.seconds = result[0];
    // Flushes travel last in the array but are the third member, hence index 5 after 1 and 2.
    run.phases = LoadPhases{result[1], result[2], result[5]};
    run.io = ProcessIo{static_cast<std::uint64_t>(result[3]), static_cast<std::uint64_t>(result[4])};
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    // wait4() reports the usage of this one child. RUSAGE_CHILDREN would give the largest peak
    // among the children waited for so far, so a small load after a big one would show the wrong
    // figure.
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

// Binary megabytes: 1,048,576 bytes give 1.0.
double megabytes(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Must be called inside the timed loop of a benchmark registered with UseManualTime(), since it
// sets the iteration's time. The file has to exist by then; file_size() throws otherwise.
void reportLoad(benchmark::State& state, const ChildRun& run, const std::string& path, std::size_t albums) {
    state.SetIterationTime(run.seconds);
    const std::uintmax_t fileBytes = std::filesystem::file_size(path);
    state.counters["file_MB"] = megabytes(fileBytes);
    state.counters["written_MB"] = megabytes(run.io.written);
    state.counters["read_MB"] = megabytes(run.io.read);
    // Bytes written per byte kept: the cost of where the store puts its pages.
    state.counters["write_amplification"] = static_cast<double>(run.io.written) / static_cast<double>(fileBytes);
    // Kilobytes to megabytes: 204,800 gives 200.
    state.counters["peak_RSS_MB"] = static_cast<double>(run.peakKilobytes) / 1024.0;
    // Based on the total time, so file creation, keys and closing lower this rate; records_s and
    // keys_s show the phases apart.
    state.counters["albums_per_s"] = static_cast<double>(albums) / run.seconds;
    state.counters["records_s"] = run.phases.records;
    state.counters["keys_s"] = run.phases.keys;
    state.counters["flushes"] = run.phases.flushes;
}

// Tests for presence only: a file kept in GL_BENCH_DIR from an earlier run is used as it is. After
// changing GL_BENCH_ALBUMS, or anything that alters the stored albums, start with an empty folder,
// because randomPointers() draws from the current setting and not from the file.
void ensureLoaded(const Settings& s) {
    if (!std::filesystem::exists(s.tpsLoaded())) loadTps(s.tpsLoaded(), s.albums);
    if (!std::filesystem::exists(s.sqliteLoaded())) loadSqlite(s.sqliteLoaded(), s.albums);
}

// ------------------------------------------------------------- benchmarks

void generateOnly(benchmark::State& state, const Settings& s) {
    // Shows how much time and memory go into generating albums alone, which the bulk loads also
    // pay. It runs in a child like them, so the figures are taken the same way.
    for (auto _ : state) {
        const ChildRun run = inChild([&] {
            AlbumGenerator generator;
            AlbumRecord record{};
            for (std::size_t i = 0; i < s.albums; ++i) {
                generator.next(record, static_cast<std::int32_t>(i));
                benchmark::DoNotOptimize(record);
            }
            return LoadPhases{};
        });
        state.SetIterationTime(run.seconds);
        state.counters["peak_RSS_MB"] = static_cast<double>(run.peakKilobytes) / 1024.0;
    }
}

// The note length is a template parameter so that each instance has the plain function signature
// that add() in main() accepts. The file outlives the child, and the long-notes one serves the
// later read benchmarks.
template <NotesLength notes>
void bulkLoadTps(benchmark::State& state, const Settings& s) {
    for (auto _ : state) {
        const ChildRun run = inChild([&] { return loadTps(s.tpsLoaded(notes), s.albums, notes); });
        reportLoad(state, run, s.tpsLoaded(notes), s.albums);
    }
}

template <NotesLength notes>
void bulkLoadSqlite(benchmark::State& state, const Settings& s) {
    for (auto _ : state) {
        // The same harness and report as the TPS load, so the counters line up; keys_s and flushes
        // stay 0 here.
        const ChildRun run = inChild([&] { return loadSqlite(s.sqliteLoaded(notes), s.albums, notes); });
        reportLoad(state, run, s.sqliteLoaded(notes), s.albums);
    }
}

constexpr int kTransactions = 1000;

// Each iteration starts from an empty file, and creating, opening and closing it are kept outside
// the timing. What remains is filling the record and 1,000 rounds of LOGOUT, ADD and COMMIT.
void addPerTransactionTps(benchmark::State& state, const Settings& s) {
    const std::string path = (s.dir / "single.grv").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        TpsCatalogue c(path);
        c.ops().CREATE(c.file());
        c.ops().OPEN(c.file());
        c.check("OPEN");
        AlbumGenerator generator(77);
        state.ResumeTiming();
        for (int i = 0; i < kTransactions; ++i) {
            generator.next(c.record, i);
            c.ops().LOGOUT(1, {&c.file()});
            c.ops().ADD(c.file());
            c.check("ADD");
            c.ops().COMMIT();
            c.check("COMMIT");
        }
        state.PauseTiming();
        c.ops().CLOSE(c.file());
        // The timer must be running again when the loop asks for its next iteration, so the pause
        // around CLOSE is ended here.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTransactions);
}

void addPerTransactionSqlite(benchmark::State& state, const Settings& s) {
    const std::string path = (s.dir / "single.sqlite").string();
    for (auto _ : state) {
        state.PauseTiming();
        createSqlite(path);
        sqlite3* db = openSqlite(path);
        // Prepared once and reused, so the timed part does not include compiling the INSERT 1,000
        // times.
        sqlite3_stmt* insert = prepareInsert(db);
        AlbumGenerator generator(77);
        AlbumRecord record{};
        state.ResumeTiming();
        for (int i = 0; i < kTransactions; ++i) {
            generator.next(record, i);
            // BEGIN and COMMIT wrap a single insert, so each album pays for a whole transaction,
            // as on the TPS side.
            sql(db, "BEGIN");
            bindAlbum(insert, record);
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            sqlite3_reset(insert);
            sql(db, "COMMIT");
        }
        state.PauseTiming();
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTransactions);
}

// Reads the loaded file from end to end through one key. The loop stops at the first nonzero
// ERRORCODE, which is how the end of the file shows; the albums counter should agree with the
// SQLite run of the same order.
void readKeyOrderTps(benchmark::State& state, const Settings& s, int key) {
    ensureLoaded(s);
    TpsCatalogue c(s.tpsLoaded());
    c.ops().OPEN(c.file());
    c.check("OPEN");
    std::size_t read = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter holds the albums of one pass and the item count
        // multiplies it by the iterations.
        read = 0;
        // Puts the position back to the start of the key; without it a second pass would begin at
        // the end of the file.
        c.ops().SETKEY(c.file(), key);
        for (c.ops().NEXT(c.file()); c.ops().ERRORCODE() == 0; c.ops().NEXT(c.file())) ++read;
        benchmark::DoNotOptimize(c.record);
    }
    state.counters["albums"] = static_cast<double>(read);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(read));
    c.ops().CLOSE(c.file());
}

void readKeyOrderSqlite(benchmark::State& state, const Settings& s, const char* query) {
    ensureLoaded(s);
    sqlite3* db = openSqlite(s.sqliteLoaded());
    sqlite3_stmt* select = prepare(db, query);
    std::size_t read = 0;
    for (auto _ : state) {
        read = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Fetches the columns, so that SQLite also hands over the whole album and does more
            // than step through an index.
            readRow(select);
            ++read;
        }
        // Rewinds the statement so that the next iteration runs the query again from its first
        // row.
        sqlite3_reset(select);
    }
    state.counters["albums"] = static_cast<double>(read);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(read));
    sqlite3_finalize(select);
    sqlite3_close(db);
}

// The key number here and the query text in the SQLite counterpart have to describe the same
// order, or the pair no longer compares.
void readArtistOrderTps(benchmark::State& state, const Settings& s) {
    readKeyOrderTps(state, s, catalog::ARTISTKEYKEY);
}
void readArtistOrderSqlite(benchmark::State& state, const Settings& s) { readKeyOrderSqlite(state, s, kArtistOrder); }
void readTitleOrderTps(benchmark::State& state, const Settings& s) { readKeyOrderTps(state, s, catalog::TITLEKEYKEY); }
void readTitleOrderSqlite(benchmark::State& state, const Settings& s) { readKeyOrderSqlite(state, s, kTitleOrder); }

// A run with a nonzero exit status leaves no time, so a failed command cannot pass for a fast one.
void reportProcess(benchmark::State& state, const ProcessRun& run) {
    if (run.status != 0) {
        state.SkipWithError("the run failed");
        return;
    }
    state.SetIterationTime(run.seconds);
    state.counters["peak_RSS_MB"] = run.peakMb;
}

// The catalogue is loaded before the runs, so a missing file does not add to a program's time. The
// four callers share listing.txt, so output_MB is read right after this benchmark's own runs.
void runWholeProcess(benchmark::State& state, const Settings& s, const std::vector<std::string>& args) {
    ensureLoaded(s);
    // Lets the rest of the suite go on where a program, such as the sqlite3 shell, is absent.
    if (!haveProgram(args.front().c_str())) {
        state.SkipWithError("the program is not installed");
        return;
    }
    const std::string output = (s.dir / "listing.txt").string();
    for (auto _ : state) reportProcess(state, runProgram(args, "/dev/null", output));
    state.counters["output_MB"] = megabytes(std::filesystem::file_size(output));
}

void listArtistOrderProgram(benchmark::State& state, const Settings& s) {
    runWholeProcess(state, s, {grooveledgerProgram(), "list", s.tpsLoaded(), "--key", "ARTISTKEYKEY"});
}
void listArtistOrderSqlite3(benchmark::State& state, const Settings& s) {
    // The shell separates columns with a vertical bar by default; a real tab character is passed
    // instead.
    runWholeProcess(state, s, {"sqlite3", "-separator", "\t", s.sqliteLoaded(), kArtistListing});
}
void checkProgram(benchmark::State& state, const Settings& s) {
    runWholeProcess(state, s, {grooveledgerProgram(), "check", s.tpsLoaded()});
}
void integrityCheckSqlite3(benchmark::State& state, const Settings& s) {
    runWholeProcess(state, s, {"sqlite3", s.sqliteLoaded(), "PRAGMA integrity_check"});
}

constexpr int kRandomReads = 10000;

// The fixed seed gives both stores the same pointers in the same order. They run from 0 to albums
// - 1, so 0 to 99,999 by default, and may repeat.
std::vector<std::int32_t> randomPointers(std::size_t albums) {
    std::mt19937 random(42);
    std::uniform_int_distribution<std::int32_t> pick(0, static_cast<std::int32_t>(albums) - 1);
    std::vector<std::int32_t> pointers(kRandomReads);
    for (std::int32_t& p : pointers) p = pick(random);
    return pointers;
}

void randomGetTps(benchmark::State& state, const Settings& s) {
    ensureLoaded(s);
    TpsCatalogue c(s.tpsLoaded());
    c.ops().OPEN(c.file());
    c.check("OPEN");
    const std::vector<std::int32_t> pointers = randomPointers(s.albums);
    for (auto _ : state) {
        // The catalogue's table took number 1, so its records are 2 onwards.
        for (const std::int32_t p : pointers) {
            // Pointer 0 reads record 2, and with 100,000 albums pointer 99,999 reads record
            // 100,001.
            c.ops().GET(c.file(), p + 2);
            c.check("GET");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRandomReads);
    c.ops().CLOSE(c.file());
}

void randomGetSqlite(benchmark::State& state, const Settings& s) {
    ensureLoaded(s);
    sqlite3* db = openSqlite(s.sqliteLoaded());
    sqlite3_stmt* select = prepare(db, "SELECT * FROM album WHERE id = ?");
    const std::vector<std::int32_t> pointers = randomPointers(s.albums);
    for (auto _ : state) {
        for (const std::int32_t p : pointers) {
            // Ids start at 1, one below the TPS record number: pointer 0 is id 1 here and record 2
            // there.
            sqlite3_bind_int(select, 1, p + 1);
            if (sqlite3_step(select) != SQLITE_ROW) std::abort();
            readRow(select);
            // The reset has to come before the next bind, which SQLite rejects on a statement that
            // is still active.
            sqlite3_reset(select);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRandomReads);
    sqlite3_finalize(select);
    sqlite3_close(db);
}

}  // namespace
}  // namespace gl::bench

int main(int argc, char** argv) {
    using namespace gl::bench;
    // The registered benchmarks keep a reference to this object, so it must live until
    // RunSpecifiedBenchmarks() returns.
    const Settings settings = settingsFromEnvironment();
    // Wraps a function that takes the settings into the form the library calls. The function
    // pointer is captured by value because the parameter is gone when the benchmark runs; the
    // returned object lets each call below chain its options.
    auto add = [&settings](const char* name, void (*run)(benchmark::State&, const Settings&)) {
        return benchmark::RegisterBenchmark(name, [run, &settings](benchmark::State& st) { run(st, settings); });
    };
    // Manual time makes the reported figure the one measured in the child, and one iteration is
    // enough since it already covers the full catalogue.
    add("GenerateOnly", generateOnly)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    // Benchmarks normally run in the order they are registered, so the long-notes files exist
    // before the reads need them. If a filter leaves these loads out, ensureLoaded() makes the
    // files.
    add("BulkLoad/TPS/long_notes", bulkLoadTps<NotesLength::Long>)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    add("BulkLoad/SQLite/long_notes", bulkLoadSqlite<NotesLength::Long>)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    add("BulkLoad/TPS/short_notes", bulkLoadTps<NotesLength::Short>)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    add("BulkLoad/SQLite/short_notes", bulkLoadSqlite<NotesLength::Short>)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    add("AddPerTransaction/TPS", addPerTransactionTps)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("AddPerTransaction/SQLite", addPerTransactionSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("ReadArtistOrder/TPS", readArtistOrderTps)->Iterations(3)->Unit(benchmark::kMillisecond);
    add("ReadArtistOrder/SQLite", readArtistOrderSqlite)->Iterations(3)->Unit(benchmark::kMillisecond);
    add("ReadTitleOrder/TPS", readTitleOrderTps)->Iterations(3)->Unit(benchmark::kMillisecond);
    add("ReadTitleOrder/SQLite", readTitleOrderSqlite)->Iterations(3)->Unit(benchmark::kMillisecond);
    // The time comes from the program run itself, which leaves out this process's own bookkeeping.
    add("ListArtistOrder/grooveledger", listArtistOrderProgram)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    add("ListArtistOrder/sqlite3", listArtistOrderSqlite3)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    add("Check/grooveledger", checkProgram)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    add("IntegrityCheck/sqlite3", integrityCheckSqlite3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    add("RandomGet/TPS", randomGetTps)->Iterations(3)->Unit(benchmark::kMillisecond);
    add("RandomGet/SQLite", randomGetSqlite)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

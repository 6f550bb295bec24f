// Power cuts during every kind of commit the program makes: each transaction
// runs once on a recording memory disk, then the recording is cut at every
// flush window (just before each flush, where the most is unflushed, and
// just after it) and at random points, the disk keeping a random subset of
// the unflushed writes, whole, dropped or torn at 512 bytes. Every result is
// opened as the program opens it (a pending log is replayed or forgotten)
// and must pass the integrity check and hold exactly a committed state: the
// state before the transaction or after it (for a stream import, after any
// of its commits; for a catalogue replaced through a temporary file and a
// rename, the old catalogue or the whole new one).
//
// The bounded sample here cuts each run a few hundred times. The long form
// sets GL_POWER_CUTS to the cuts per transaction kind:
//   GL_POWER_CUTS=1500 build/tests/interchange_tests --gtest_filter='PowerCut*'
// (scripts/power-cut.sh runs it and prints the counts).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalogue_declaration.h"
#include "interchange/conversion.h"
#include "interchange/csv_file_kind.h"
#include "platform/os/memory_disk.h"
#include "platform/os/power_cut.h"
#include "storage/tps/tps_bytes.h"
#include "storage/tps/tps_check.h"
#include "storage/tps/tps_transaction.h"
#include "storage/tps_kind.h"

namespace gl::interchange {
namespace {

using catalog::AlbumRecord;
using Records = std::vector<tps::TpsRecord>;

constexpr const char* kFolder = "/music";

std::string at(const std::string& name) { return std::string(kFolder) + "/" + name; }

AlbumRecord albumNumber(int n) {
    AlbumRecord a;
    a.clear();
    a.TITLE.set("Title " + std::to_string(n * 7919 % 1000));
    a.ARTIST.set(n % 4 ? "Quartet " + std::to_string(n % 9) : "Soloist");
    a.CATEGORY.set(n % 3 ? "Jazz" : "Blues");
    a.SONGS.set(std::string(static_cast<std::size_t>(100 + n * 37 % 3000), static_cast<char>('a' + n % 26)));
    a.CREATEDDATE.set(80000 + n);
    a.BUILDKEYS();
    return a;
}

// The program's stack over one disk: file services, the catalogue file kind
// and the operation frame, with catalogue declarations made on demand.
class Stack {
public:
    explicit Stack(os::MemoryDisk& disk) : m_files(disk), m_kind(m_files) {}

    struct Catalogue {
        std::array<char, 64> name{};
        AlbumRecord MOV{};
        storage::FileDeclaration file;
    };
    Catalogue& catalogue(const std::string& path) {
        auto& slot = m_catalogues[path];
        if (!slot) {
            slot = std::make_unique<Catalogue>();
            slot->name.fill(' ');
            std::memcpy(slot->name.data(), path.data(), path.size());
            slot->file = catalog::makeAlbumDeclaration(
                {"SHELFWRIGHT", "MOV", std::span<const char>(slot->name), &slot->MOV, &m_kind, true, true});
        }
        return *slot;
    }
    storage::FileOps& ops() { return m_ops; }
    os::FileSystem& files() { return m_files; }
    storage::TpsFileKind& kind() { return m_kind; }

    void expectOk(const char* what) { ASSERT_EQ(m_ops.ERRORCODE(), 0) << what << ": " << m_ops.ERROR(); }

    // A catalogue of `albums` albums, every `flaggedEvery`-th one flagged,
    // then `appended` more added with APPEND (their keys left to a build).
    void create(const std::string& path, int albums, int flaggedEvery = 0, int appended = 0) {
        Catalogue& c = catalogue(path);
        m_ops.CREATE(c.file);
        m_ops.OPEN(c.file);
        expectOk("create");
        for (int n = 1; n <= albums + appended; ++n) {
            c.MOV = albumNumber(n);
            c.MOV.DELETED = flaggedEvery != 0 && n % flaggedEvery == 0 ? 1 : 0;
            n <= albums ? m_ops.ADD(c.file) : m_ops.APPEND(c.file);
            expectOk("add");
        }
        m_ops.CLOSE(c.file);
    }

private:
    os::FileSystem m_files;
    storage::TpsFileKind m_kind;
    storage::FileOps m_ops;
    std::map<std::string, std::unique_ptr<Catalogue>> m_catalogues;
};

class Quiet : public ConversionDialogs, public ProgressWindow, public WarningSound {
public:
    std::optional<std::string> chooseFile(std::string_view, std::string_view) override { return std::nullopt; }
    void reportError(std::string_view message, int, std::string_view) override { errors.emplace_back(message); }
    bool confirmReplace(std::string_view) override { return true; }
    void prepare(std::string_view) override {}
    void show() override {}
    void setCount(std::int32_t) override {}
    void close() override {}
    void beep() override {}
    std::vector<std::string> errors;
};

ConversionOutcome convert(os::MemoryDisk& disk, bool exporting, const std::string& from, const std::string& to) {
    os::FileSystem files(disk);
    storage::TpsFileKind catalogueKind(files);
    CsvFileKind csvKind(files);
    storage::FileOps ops;
    Quiet quiet;
    ConversionServices services{ops, catalogueKind, csvKind, files, {quiet, quiet, quiet}};
    return exporting ? TOCSV(services, {from, to}) : FROMCSV(services, {from, to});
}

// What one file holds: missing, unreadable (with why), or its records. The
// record that marks a file inside a multi-file transaction is left out: it
// names the transaction, not the catalogue's contents.
struct FileState {
    enum class Kind { Missing, Broken, Records } kind = Kind::Missing;
    std::string problem;
    Records records;
    bool operator==(const FileState&) const = default;
    bool operator<(const FileState& o) const {
        if (kind != o.kind) return kind < o.kind;
        if (records.size() != o.records.size()) return records.size() < o.records.size();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i] == o.records[i]) continue;
            const tps::ByteView x = records[i].bytes(), y = o.records[i].bytes();
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
        }
        return problem < o.problem;
    }
};
using DiskState = std::vector<FileState>;

std::string describe(const FileState& s) {
    switch (s.kind) {
    case FileState::Kind::Missing: return "missing";
    case FileState::Kind::Broken: return "broken: " + s.problem;
    case FileState::Kind::Records: return std::to_string(s.records.size()) + " records";
    }
    return {};
}

// Opens the file as the program does (for writing, so a pending log is
// replayed or forgotten; or only for reading, beside the program's own open
// of it), checks it and reads every record.
FileState inspect(os::MemoryDisk& disk, const std::string& path, unsigned mode) {
    FileState state;
    os::FileSystem files(disk);
    if (!files.exists(path)) return state;
    tps::TpsEngine engine(files);
    tps::TpsFile* file = nullptr;
    state.kind = FileState::Kind::Broken;
    const tps::TpsStatus opened = engine.open(path, mode, file);
    if (!opened.isOk()) {
        state.problem = "open " + std::to_string(opened.errorCode()) + "/" + std::to_string(opened.internalStatus());
        return state;
    }
    tps::TpsCheckReport report;
    const tps::TpsStatus checked = checkFile(*file, report);
    if (!checked.isOk() || !report.ok) {
        state.problem = "check: " + report.violation + " " + std::to_string(checked.internalStatus());
        engine.release(file);
        return state;
    }
    const tps::Bytes marker = tps::transactionMarkerKey();
    std::optional<tps::TpsRecord> r;
    tps::Bytes key;
    for (;;) {
        const tps::TpsStatus s = file->findNext(key, r);
        if (!s.isOk()) {
            state.problem = "read " + std::to_string(s.internalStatus());
            engine.release(file);
            return state;
        }
        if (!r) break;
        key.assign(r->key().begin(), r->key().end());
        if (key != marker) state.records.push_back(*r);
    }
    engine.release(file);
    // A file without a tree, or with only the empty record that starts one,
    // holds no catalogue: as far as the program can tell it is not there.
    if (state.records.size() <= 1) {
        state.records.clear();
        return state = FileState{};
    }
    state.kind = FileState::Kind::Records;
    return state;
}

DiskState inspectAll(os::MemoryDisk& disk, const std::vector<std::string>& paths,
                     unsigned mode = os::kAccessReadWrite | os::kShareDenyWrite) {
    DiskState out;
    for (const std::string& path : paths) out.push_back(inspect(disk, path, mode));
    return out;
}

// A state counts as committed only where no file has a pending log: it is
// then read without any help from recovery.
bool quiescent(const os::MemoryDisk::Image& image, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const auto name = image.names.find(path);
        if (name == image.names.end()) continue;
        const auto& bytes = image.contents.at(name->second);
        if (bytes.size() < 512) continue;
        const tps::ByteView header(reinterpret_cast<const std::uint8_t*>(bytes.data()), 512);
        if (tps::getU32(header, 0x06) != tps::getU32(header, 0x0A)) return false;
    }
    return true;
}

// What every run of one transaction kind found.
struct Tally {
    int cuts = 0, unsound = 0, foreign = 0;
};
std::map<std::string, Tally>& tallies() {
    static std::map<std::string, Tally> all;
    return all;
}

int cutsPerKind() {
    const char* wanted = std::getenv("GL_POWER_CUTS");
    const int n = wanted != nullptr ? std::atoi(wanted) : 0;
    return n > 0 ? n : 150;
}

class PowerCutTest : public ::testing::Test {
protected:
    PowerCutTest() { disk.addFolder(kFolder); }

    // Runs `transaction` on a recording disk, then cuts it. `paths` are the
    // catalogues whose state the transaction changes.
    template <typename Transaction>
    void cutEverywhere(const std::string& kindName, const std::vector<std::string>& paths, Transaction transaction) {
        const unsigned alongside = os::kAccessRead | os::kShareDenyNone;
        const DiskState before = inspectAll(disk, paths, alongside);
        disk.startRecording();
        transaction();
        if (HasFatalFailure()) return;
        const DiskState after = inspectAll(disk, paths, alongside);
        ASSERT_NE(before, after) << "the transaction changes nothing";
        for (const FileState& s : after) ASSERT_NE(s.kind, FileState::Kind::Broken) << describe(s);

        const os::PowerCut cut(disk);
        const std::vector<std::size_t> flushes = cut.flushPositions();
        ASSERT_FALSE(flushes.empty());

        // The committed states: the file as a process kill leaves it at each
        // flush where no log is pending, before and after the run.
        std::set<DiskState> committed{before, after};
        for (const std::size_t f : flushes) {
            const os::MemoryDisk::Image image = cut.leave(f + 1, 0, os::PowerCut::Keep::Everything);
            if (!quiescent(image, paths)) continue;
            os::MemoryDisk replayed;
            replayed.restore(image);
            committed.insert(inspectAll(replayed, paths));
        }

        // Cut points: just before and just after every flush, then random
        // ones inside the windows, each with its own seed.
        std::vector<std::size_t> points;
        for (const std::size_t f : flushes) {
            points.push_back(f);
            points.push_back(f + 1);
        }
        std::mt19937_64 random(std::hash<std::string>{}(kindName));
        const int wanted = std::max<int>(cutsPerKind(), static_cast<int>(points.size()));
        while (static_cast<int>(points.size()) < wanted) {
            points.push_back(std::uniform_int_distribution<std::size_t>(0, cut.changeCount())(random));
        }
        Tally& tally = tallies()[kindName];
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::uint64_t seed = random();
            os::MemoryDisk left;
            left.restore(cut.leave(points[i], seed));
            const DiskState state = inspectAll(left, paths);
            ++tally.cuts;
            bool sound = true;
            for (const FileState& s : state) sound = sound && s.kind != FileState::Kind::Broken;
            if (!sound) {
                ++tally.unsound;
            } else if (committed.count(state) == 0) {
                ++tally.foreign;
            }
            if (!sound || committed.count(state) == 0) {
                std::string seen;
                for (const FileState& s : state) seen += describe(s) + "; ";
                ADD_FAILURE() << kindName << ": cut before change " << points[i] << " of " << cut.changeCount()
                              << " (seed " << seed << ") left " << seen;
                if (tally.unsound + tally.foreign > 5) return;
            }
        }
        std::printf(
            "[ power cut ] %-28s %5d cuts over %zu changes, %zu flushes, %zu committed states: "
            "%d unsound, %d other states\n",
            kindName.c_str(), tally.cuts, cut.changeCount(), flushes.size(), committed.size(), tally.unsound,
            tally.foreign);
    }

    os::MemoryDisk disk;
};

TEST_F(PowerCutTest, AddingAnAlbum) {
    Stack setup(disk);
    setup.create(at("cat.grv"), 12);
    Stack s(disk);
    auto& c = s.catalogue(at("cat.grv"));
    s.ops().OPEN(c.file);
    cutEverywhere("album added", {at("cat.grv")}, [&] {
        c.MOV = albumNumber(500);
        s.ops().ADD(c.file);
        s.expectOk("add");
    });
}

TEST_F(PowerCutTest, ChangingAnAlbum) {
    Stack setup(disk);
    setup.create(at("cat.grv"), 12);
    Stack s(disk);
    auto& c = s.catalogue(at("cat.grv"));
    s.ops().OPEN(c.file);
    s.ops().GET(c.file, 5);
    s.expectOk("get");
    cutEverywhere("album changed", {at("cat.grv")}, [&] {
        c.MOV.TITLE.set("A title that moves the album in the title order");
        c.MOV.SONGS.set(std::string(6000, 'z'));
        c.MOV.BUILDKEYS();
        s.ops().PUT(c.file);
        s.expectOk("put");
    });
}

TEST_F(PowerCutTest, DeletingAnAlbum) {
    Stack setup(disk);
    setup.create(at("cat.grv"), 12);
    Stack s(disk);
    auto& c = s.catalogue(at("cat.grv"));
    s.ops().OPEN(c.file);
    s.ops().GET(c.file, 4);
    s.expectOk("get");
    cutEverywhere("album deleted", {at("cat.grv")}, [&] {
        s.ops().DELETE(c.file);
        s.expectOk("delete");
    });
}

// A save: the version shown is flagged with a PUT and the edited one added,
// in one transaction.
TEST_F(PowerCutTest, SavingAnAlbumWithItsFlaggingPut) {
    Stack setup(disk);
    setup.create(at("cat.grv"), 12);
    Stack s(disk);
    auto& c = s.catalogue(at("cat.grv"));
    s.ops().OPEN(c.file);
    cutEverywhere("save with flagging put", {at("cat.grv")}, [&] {
        s.ops().LOGOUT(1, {&c.file});
        s.ops().GET(c.file, 6);
        AlbumRecord edited = c.MOV;
        c.MOV.DELETED = 1;
        s.ops().PUT(c.file);
        edited.ARTIST.set("Another artist");
        edited.BUILDKEYS();
        c.MOV = edited;
        s.ops().ADD(c.file);
        s.ops().COMMIT();
        s.expectOk("save");
    });
}

TEST_F(PowerCutTest, BuildingTheKeys) {
    Stack setup(disk);
    setup.create(at("cat.grv"), 30, 0, 20);
    Stack s(disk);
    auto& c = s.catalogue(at("cat.grv"));
    cutEverywhere("key build", {at("cat.grv")}, [&] {
        s.ops().BUILD(c.file);
        s.expectOk("build");
    });
}

// The import streams its records and commits every few dozen pages: every
// commit it makes is a state a cut may leave.
TEST_F(PowerCutTest, ImportingAStream) {
    Stack setup(disk);
    setup.create(at("source.grv"), 60);
    ASSERT_EQ(convert(disk, true, at("source.grv"), at("source.csv")).result, ConversionResult::Done);
    cutEverywhere("stream import", {at("copy.grv")}, [&] {
        const ConversionOutcome outcome = convert(disk, false, at("source.csv"), at("copy.grv"));
        ASSERT_EQ(outcome.result, ConversionResult::Done);
        ASSERT_EQ(outcome.COUNT, 60);
    });
}

// An import over an existing catalogue builds the new one beside it and
// renames it over the old one only when complete: a cut leaves the old
// catalogue or the whole new one, never a part.
TEST_F(PowerCutTest, ReplacingACatalogueByAnImport) {
    Stack setup(disk);
    setup.create(at("source.grv"), 40);
    setup.create(at("copy.grv"), 8);
    ASSERT_EQ(convert(disk, true, at("source.grv"), at("source.csv")).result, ConversionResult::Done);
    cutEverywhere("import over a catalogue", {at("copy.grv")}, [&] {
        const ConversionOutcome outcome = convert(disk, false, at("source.csv"), at("copy.grv"));
        ASSERT_EQ(outcome.result, ConversionResult::Done);
        ASSERT_EQ(outcome.COUNT, 40);
    });
}

TEST_F(PowerCutTest, ATransactionOverTwoCatalogues) {
    Stack setup(disk);
    setup.create(at("a.grv"), 10);
    setup.create(at("b.grv"), 10);
    Stack s(disk);
    auto& a = s.catalogue(at("a.grv"));
    auto& b = s.catalogue(at("b.grv"));
    s.ops().OPEN(a.file);
    s.ops().OPEN(b.file);
    cutEverywhere("two-file transaction", {at("a.grv"), at("b.grv")}, [&] {
        s.ops().LOGOUT(1, {&a.file, &b.file});
        a.MOV = albumNumber(300);
        s.ops().ADD(a.file);
        s.ops().GET(b.file, 3);
        b.MOV.TITLE.set("Changed in the same transaction");
        b.MOV.BUILDKEYS();
        s.ops().PUT(b.file);
        s.ops().GET(a.file, 2);
        s.ops().DELETE(a.file);
        s.ops().COMMIT();
        s.expectOk("commit");
    });
}

// Opening a catalogue purges the flagged albums in one transaction.
TEST_F(PowerCutTest, PurgingFlaggedAlbumsAtOpen) {
    Stack setup(disk);
    setup.create(at("cat.grv"), 30, 3);
    Stack s(disk);
    auto& c = s.catalogue(at("cat.grv"));
    s.ops().OPEN(c.file);
    cutEverywhere("purge at open", {at("cat.grv")}, [&] {
        s.ops().LOGOUT(1, {&c.file});
        s.ops().SET(c.file);
        for (s.ops().NEXT(c.file); s.ops().ERRORCODE() == 0; s.ops().NEXT(c.file)) {
            if (c.MOV.DELETED != 0) s.ops().DELETE(c.file);
        }
        s.ops().COMMIT();
        s.expectOk("purge");
    });
}

}  // namespace
}  // namespace gl::interchange

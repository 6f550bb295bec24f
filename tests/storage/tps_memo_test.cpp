// Memos of a TPS table: the chunks ADD and PUT store, what every read loads,
// NOMEMO, and the whole-table work (DELETE, EMPTY, COPY, REMOVE, the check)
// with chunks present.
#include <string>
#include <vector>

#include "storage/tps/records_layout.h"
#include "tests/storage/tps_fixture.h"

namespace gl::storage::testing {
namespace {

// The tests run table operations through FileOps and judge them from two sides: the chunk records
// found by walking the file's sorted keys, and the bytes a later read puts into the memo buffers.
// Those buffers, owned by MemoTable, are shared state: ADD and PUT take memos from them and reads
// load into them. The usual order is therefore set, write, scribble, read, compare. The fixture
// starts a test with an empty, open table in its own temporary folder.
constexpr std::uint16_t kNotesSize = 800;
constexpr std::uint16_t kBinarySize = 300;
// The values are positions in file.memos and also the memo numbers passed to the key builders, so
// they must keep the order of the declarations in the MemoTable constructor.
enum Memo : std::uint8_t { NOTES = 0, BINARY = 1 };

// The small table with a text memo and a BINARY memo.
struct MemoTable : SmallTable {
    // The vectors get their full size here and are only overwritten in place afterwards.
    // file.memos holds spans into them, which a reallocation would leave dangling.
    std::vector<std::uint8_t> notes = std::vector<std::uint8_t>(kNotesSize, ' ');
    std::vector<std::uint8_t> binary = std::vector<std::uint8_t>(kBinarySize, 0);

    MemoTable(FileKind& kind, const std::string& path) : SmallTable(kind, path) {
        file.memos = {{"SM:NOTES", "", kNotesSize, 0, std::span<std::uint8_t>(notes)},
                      {"SM:BINARY", "", kBinarySize, kMemoBinary, std::span<std::uint8_t>(binary)}};
    }
    // Both memos are replaced on every call, so leaving out bytes clears the binary memo to zeros.
    // The copies are unchecked: text may have at most 800 bytes and bytes at most 300.
    void setMemos(const std::string& text, const std::string& bytes = "") {
        std::fill(notes.begin(), notes.end(), ' ');
        std::fill(binary.begin(), binary.end(), 0);
        std::copy(text.begin(), text.end(), notes.begin());
        std::copy(bytes.begin(), bytes.end(), binary.begin());
    }
    // Marks both memo buffers so that a read that loads them shows.
    void scribble() {
        // '#' is neither filler nor part of any memo these tests store, so one that survives a
        // read means the buffer was not loaded.
        std::fill(notes.begin(), notes.end(), '#');
        std::fill(binary.begin(), binary.end(), '#');
    }
    std::string notesText() const { return std::string(notes.begin(), notes.end()); }
    std::string binaryBytes() const { return std::string(binary.begin(), binary.end()); }
};

// Builds the full buffer expected after a read, since loading restores the filler that storage
// dropped: "bin" with size 300 becomes those 3 bytes and 297 fillers.
std::string padded(const std::string& text, std::size_t size, char filler) {
    std::string out = text;
    out.resize(size, filler);
    return out;
}

class TpsMemoTest : public ::testing::Test {
protected:
    // Declaration order matters: kind uses fs, and table uses kind and a path from dir. Members
    // are destroyed in reverse, so the table goes before what it depends on.
    gl::testing::TempDir dir;
    os::FileSystem fs;
    TpsFileKind kind{fs};
    FileOps ops;
    MemoTable table{kind, dir.file("memo.tps")};

    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so tests can rely on
        // an open table.
        ops.CREATE(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        ops.OPEN(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }

    std::int32_t added = 0;

    // Returns the position of the new record, which tests later hand to GET and to the chunk key
    // prefix. It checks with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::int32_t add(const std::string& title, const std::string& notes, const std::string& binary = "") {
        table.set(title, ++added);  // the number key is unique
        table.setMemos(notes, binary);
        ops.ADD(table.file);
        EXPECT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        return ops.POINTER(table.file);
    }

    // Reaches the file object beneath the table operations. It dereferences kindState, so the
    // tests call it only while the table is open.
    tps::TpsFile& file(MemoTable& t) { return *static_cast<TpsTable&>(*t.file.kindState).file(); }

    // Data sizes of the stored chunks of one memo, in key order.
    std::vector<std::size_t> chunkSizes(std::int32_t record, Memo memo, tps::TableId table = 1) {
        // The parameter named table hides the fixture's member, which is why the loop below writes
        // this->table.
        const tps::Bytes prefix = tps::memoPrefix(table, static_cast<tps::RecordNumber>(record), memo);
        std::vector<std::size_t> sizes;
        // The bare prefix is shorter than a full chunk key and sorts before it, so the first
        // search lands on the memo's first chunk. Each later search continues from the key just
        // found.
        tps::Bytes at = prefix;
        for (;;) {
            std::optional<tps::TpsRecord> next;
            EXPECT_TRUE(file(this->table).findNext(at, next).isOk());
            // Keys with the same prefix are adjacent, so the first foreign key ends the memo. A
            // memo with no chunks returns an empty list on the first turn.
            if (!next || !tps::hasPrefix(next->key(), prefix)) return sizes;
            at.assign(next->key().begin(), next->key().end());
            EXPECT_EQ(at.size(), tps::kMemoKeySize);
            // The last key byte is the chunk number. When the third chunk is found, sizes holds
            // two entries, so the byte must be 2; a gap or leftover chunk fails here.
            EXPECT_EQ(at.back(), sizes.size()) << "chunks are numbered from 0";
            sizes.push_back(next->data().size());
        }
    }

    // Records of the file that belong to no table but the given one (table
    // name records aside).
    std::size_t recordsOutside(tps::TpsFile& f, tps::TableId table) {
        const tps::Bytes own = tps::tablePrefix(table);
        std::size_t count = 0;
        // An empty start key makes the walk begin at the first record of the file.
        tps::Bytes at;
        for (;;) {
            std::optional<tps::TpsRecord> next;
            EXPECT_TRUE(f.findNext(at, next).isOk());
            // Counting stops at the first name record, so the result relies on name records
            // sorting behind those of the tables.
            if (!next || next->key()[0] == tps::kNameKind) return count;
            at.assign(next->key().begin(), next->key().end());
            if (!tps::hasPrefix(at, own)) ++count;
        }
    }

    // The returned status tells whether the check could run, and report.ok whether the table
    // passed, so both are tested.
    void expectConsistent(MemoTable& t) {
        TableCheckReport report;
        EXPECT_TRUE(kind.checkTable(t.file, report).isOk());
        EXPECT_TRUE(report.ok) << report.violation;
    }
};

TEST_F(TpsMemoTest, MemosAreStoredInChunksWithoutTheirTrailingFiller) {
    struct Case {
        const char* name;
        std::string notes;
        std::string binary;
        std::vector<std::size_t> notesChunks;
        std::vector<std::size_t> binaryChunks;
    };
    // The text has 4 + 300 + 1 = 305 bytes. The last character keeps the blanks before it from
    // being trimmed, which gives chunks of 256 and 49.
    const std::string blanksInside = "a  b" + std::string(300, ' ') + "c";
    // The binary case passes its length of 8 because a plain literal would stop at the first zero.
    // Only the two trailing zeros are dropped, leaving 6 bytes with the blanks and the inner zero
    // intact.
    const Case cases[] = {
        {"empty", "", "", {}, {}},
        {"all blanks", std::string(kNotesSize, ' '), "", {}, {}},
        {"one byte", "x", "", {1}, {}},
        {"exactly one chunk", std::string(256, 'a'), "", {256}, {}},
        {"one byte more", std::string(257, 'b'), "", {256, 1}, {}},
        {"three chunks", std::string(700, 'c'), "", {256, 256, 188}, {}},
        {"trailing blanks", "ab c   ", "", {4}, {}},
        {"blanks inside", blanksInside, "", {256, 49}, {}},
        {"whole memo", std::string(kNotesSize, 'd'), "", {256, 256, 256, 32}, {}},
        {"binary keeps blanks and inner zeros", "", std::string("ab \0 c\0\0", 8), {}, {6}},
    };
    // Positions are collected in the order of cases, so index i names the same case in both when
    // reading back.
    std::vector<std::int32_t> records;
    for (const Case& c : cases) {
        records.push_back(add(c.name, c.notes, c.binary));
        EXPECT_EQ(chunkSizes(records.back(), NOTES), c.notesChunks) << c.name;
        EXPECT_EQ(chunkSizes(records.back(), BINARY), c.binaryChunks) << c.name;
    }
    expectConsistent(table);
    auto readBack = [&](const char* when) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            // Without this, bytes left by the previous case could hide a read that loads nothing,
            // above all for the empty memos.
            table.scribble();
            ops.GET(table.file, records[i]);
            ASSERT_EQ(ops.ERRORCODE(), 0);
            EXPECT_EQ(table.notesText(), padded(cases[i].notes, kNotesSize, ' ')) << cases[i].name << when;
            EXPECT_EQ(table.binaryBytes(), padded(cases[i].binary, kBinarySize, '\0')) << cases[i].name << when;
        }
    };
    readBack("");
    ops.CLOSE(table.file);
    ops.OPEN(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    readBack(" after reopening");
}

TEST_F(TpsMemoTest, PutRewritesTheChunksAndWritesNothingWhenNothingChanged) {
    const std::int32_t record = add("a", std::string(700, 'x'));
    const std::vector<char> before = fileBytes(dir.file("memo.tps"));
    // The buffers still hold exactly what add() stored, so this PUT has nothing to change and the
    // file must stay identical byte for byte.
    ops.PUT(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(fileBytes(dir.file("memo.tps")), before);

    struct Step {
        std::string notes;
        std::vector<std::size_t> chunks;
    };
    // Starting from 700 bytes in three chunks, the memo shrinks to two, vanishes, then grows
    // again. A chunk left over from a longer text would show up in the sizes.
    const Step steps[] = {{std::string(257, 'y'), {256, 1}}, {"", {}}, {std::string(300, 'z'), {256, 44}}};
    for (const Step& step : steps) {
        ops.GET(table.file, record);
        table.setMemos(step.notes);
        ops.PUT(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
        EXPECT_EQ(chunkSizes(record, NOTES), step.chunks);
        table.scribble();
        ops.GET(table.file, record);
        EXPECT_EQ(table.notesText(), padded(step.notes, kNotesSize, ' '));
    }
    expectConsistent(table);
}

TEST_F(TpsMemoTest, NomemoSkipsLoadingForOneReadAndKeepsTheStoredMemos) {
    const std::int32_t first = add("a", "stored notes", "bin");
    add("b", "second notes");

    table.scribble();
    ops.call(Op::NOMEMO, table.file);
    ops.GET(table.file, first);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(table.title(), "a");
    EXPECT_EQ(table.notesText(), std::string(kNotesSize, '#'));
    // Changes a byte of the record itself, so that the PUT has something to write while the memo
    // buffers still hold only '#'.
    table.buffer[kFlagAt] = 7;
    ops.PUT(table.file);  // the untouched buffers are not written as memos
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.GET(table.file, first);
    EXPECT_EQ(table.buffer[kFlagAt], 7);
    EXPECT_EQ(table.notesText(), padded("stored notes", kNotesSize, ' '));
    EXPECT_EQ(table.binaryBytes(), padded("bin", kBinarySize, '\0'));

    // The request is spent by a read that fails, and applies to NEXT too.
    ops.call(Op::NOMEMO, table.file);
    ops.GET(table.file, 99);
    EXPECT_EQ(ops.ERRORCODE(), 35);
    table.scribble();
    ops.GET(table.file, first);
    EXPECT_EQ(table.notesText(), padded("stored notes", kNotesSize, ' '));
    ops.SET(table.file);
    ops.call(Op::NOMEMO, table.file);
    ops.NEXT(table.file);
    EXPECT_EQ(table.notesText(), padded("stored notes", kNotesSize, ' '));
    // The second NEXT loads its memo again, so the request did not outlast the first one.
    ops.NEXT(table.file);
    EXPECT_EQ(table.notesText(), padded("second notes", kNotesSize, ' '));
}

TEST_F(TpsMemoTest, DeleteAndEmptyRemoveTheChunks) {
    // 600 bytes make three NOTES chunks (256, 256, 88) besides one for BINARY, so the delete has
    // to remove several records under two memo numbers.
    const std::int32_t gone = add("a", std::string(600, 'a'), "x");
    const std::int32_t kept = add("b", std::string(300, 'b'));
    // After the two adds the current record is the second one; the GET makes the first current
    // again, as DELETE takes no position.
    ops.GET(table.file, gone);
    ops.DELETE(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_TRUE(chunkSizes(gone, NOTES).empty());
    EXPECT_TRUE(chunkSizes(gone, BINARY).empty());
    EXPECT_EQ(chunkSizes(kept, NOTES), (std::vector<std::size_t>{256, 44}));
    expectConsistent(table);

    ops.EMPTY(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_TRUE(chunkSizes(kept, NOTES).empty());
    expectConsistent(table);
}

TEST_F(TpsMemoTest, CheckReportsAChunkWithoutItsRecord) {
    add("a", "notes");
    // Writes a chunk for record 99 straight into the file, below the table operations. Only one
    // record was added, so the chunk has no owner.
    ASSERT_TRUE(file(table).insert(tps::makeRecord(tps::memoKey(1, 99, NOTES, 0), {'x'})).isOk());
    TableCheckReport report;
    // The check itself succeeds; the orphan is reported through report.ok, not through the status.
    ASSERT_TRUE(kind.checkTable(table.file, report).isOk());
    EXPECT_FALSE(report.ok);
}

TEST_F(TpsMemoTest, CopyAndRemoveOfATableCarryItsChunks) {
    add("a", std::string(400, 'a'), "bin");
    ops.CLOSE(table.file);
    // The part after "\\!" names a table inside the file, so this copy puts a second table beside
    // the original in memo.tps.
    ops.COPY(table.file, dir.file("memo.tps") + "\\!copy");
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();

    // The copy is read through its own declaration and buffers, so its memos cannot be mistaken
    // for data left in those of the original.
    MemoTable copy(kind, dir.file("memo.tps") + "\\!copy");
    ops.OPEN(copy.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.SET(copy.file);
    ops.NEXT(copy.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(copy.title(), "a");
    EXPECT_EQ(copy.notesText(), padded(std::string(400, 'a'), kNotesSize, ' '));
    EXPECT_EQ(copy.binaryBytes(), padded("bin", kBinarySize, '\0'));
    expectConsistent(copy);
    // The original is table 1, so records outside it belong to the copy. The same count must be 0
    // once the copy is removed.
    EXPECT_GT(recordsOutside(file(copy), 1), 0u);
    ops.CLOSE(copy.file);

    ops.REMOVE(copy.file);  // the original table remains in the file
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.OPEN(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(recordsOutside(file(table), 1), 0u);
    table.scribble();
    ops.GET(table.file, 2);
    EXPECT_EQ(table.notesText(), padded(std::string(400, 'a'), kNotesSize, ' '));
    expectConsistent(table);
}

TEST_F(TpsMemoTest, DeclarationsTheMemoChunksCannotServeAreRefused) {
    struct Case {
        const char* name;
        void (*change)(MemoTable&);
        int error;
    };
    // A memo number is one byte, giving 256 values from 0 to 255, so 257 memos cannot be numbered.
    // The BLOB is accepted although its buffer span is empty.
    const Case cases[] = {
        {"buffer shorter than the memo",
         [](MemoTable& t) { t.file.memos[0].buffer = t.file.memos[0].buffer.first(10); }, 47},
        {"more memos than a memo number can count", [](MemoTable& t) { t.file.memos.resize(257, t.file.memos[1]); },
         47},
        {"a BLOB needs no buffer",
         [](MemoTable& t) {
             t.file.memos.push_back({"SM:BLOB", "", 1000, kMemoBlob, {}});
         },
         0},
    };
    for (const Case& c : cases) {
        // A new declaration for each case keeps one change from leaking into the next.
        MemoTable t(kind, dir.file("limits.tps"));
        c.change(t);
        ops.CREATE(t.file);
        EXPECT_EQ(ops.ERRORCODE(), c.error) << c.name;
    }
}

}  // namespace
}  // namespace gl::storage::testing

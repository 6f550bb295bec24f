// Opening, creating and removing TPS tables: the declaration limits, the
// operating system's refusals, definition checks, damaged tables, and the
// whole-file and whole-table copies.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/fault_plan.h"
#include "storage/tps/records_layout.h"
#include "tests/storage/tps_fixture.h"

namespace gl::storage::testing {
namespace {

// The tests drive small tables through FileOps and compare the error code, and often the message,
// with what each situation calls for. Where a state cannot be produced that way, they open the
// file through the kind's engine and look up or erase single records, releasing it before the
// table is opened again. Read failures come from the fault plan that the file system consults. Two
// helpers carry most tests: createWith leaves a filled, closed table behind, and titles reads an
// open one from start to end.
class TpsOpenTest : public ::testing::Test {
protected:
    gl::testing::TempDir dir;
    os::FaultPlan faults;
    os::FileSystem fs{&faults};
    TpsFileKind kind{fs};
    FileOps ops;

    // Numbers the records from 1 in list order, so {"a", "b"} get 1 and 2 and the numbers stay
    // unique. The table is closed at the end, so callers must OPEN it before reading.
    void createWith(SmallTable& t, std::initializer_list<const char*> titles) {
        ops.CREATE(t.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        ops.OPEN(t.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        std::int32_t n = 0;
        for (const char* title : titles) {
            t.set(title, ++n);
            ops.ADD(t.file);
            ASSERT_EQ(ops.ERRORCODE(), 0);
        }
        ops.CLOSE(t.file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
    }

    std::vector<std::string> titles(SmallTable& t) {
        std::vector<std::string> seen;
        ops.SET(t.file);
        // Any error ends the loop, not just the end of the table, so a failed read shows as a
        // shorter list. ERRORCODE is left nonzero afterwards.
        for (ops.NEXT(t.file); ops.ERRORCODE() == 0; ops.NEXT(t.file)) seen.push_back(t.title());
        return seen;
    }
};

TEST_F(TpsOpenTest, DeclarationLimitsAreCheckedAtTheFirstOperation) {
    struct Case {
        const char* name;
        void (*change)(FileDeclaration&);
        int error;
    };
    const Case cases[] = {
        {"record too long", [](FileDeclaration& f) { f.recordLength = 15001; }, 47},
        {"too many keys", [](FileDeclaration& f) { f.keys.resize(241, f.keys[0]); }, 47},
        {"memo too large",
         [](FileDeclaration& f) {
             f.memos.push_back({"SM:NOTE", "", 64001, 0});
         },
         47},
        {"unsupported type", [](FileDeclaration& f) { f.fields[4].type = FieldType::PDECIMAL; }, 79},
        {"array key component", [](FileDeclaration& f) { f.fields[2].elements = 2; }, 75},
        {"groups too deep", [](FileDeclaration& f) { f.fields[4].depth = 101; }, 75},
        {"overlaid unsupported type",
         [](FileDeclaration& f) {
             // This field lies over bytes at offset 0 that other fields already describe, and is
             // accepted. The same type given to an ordinary field above is refused with 79.
             f.fields.push_back({FieldType::PDECIMAL, 0, 4, "SM:OVER", 1, 0, "", 0});
         },
         0},
    };
    for (const Case& c : cases) {
        // Each change works on a fresh declaration, so the error can only come from the case at
        // hand.
        SmallTable t(kind, dir.file("limits.tps"));
        c.change(t.file);
        ops.CREATE(t.file);
        EXPECT_EQ(ops.ERRORCODE(), c.error) << c.name;
    }
}

TEST_F(TpsOpenTest, OpenRefusals) {
    SmallTable good(kind, dir.file("good.tps"));
    createWith(good, {"a"});
    // The temporary stream is destroyed at the end of this statement, so the 100 bytes are written
    // and the file closed before any OPEN looks at it.
    std::ofstream(dir.file("short.tps"), std::ios::binary) << std::string(100, 'x');
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"", 45},
        {"    ", 45},
        {dir.file("missing.tps"), 2},
        {dir.file("no/such/folder/x.tps"), 3},
        {dir.file("short.tps"), 36},
        {dir.file("good.tps") + "\\!OTHER", 2},
        {dir.file("good"), 0},  // ".TPS" is not added to a name that has... none: good.TPS is missing
    };
    for (const Case& c : cases) {
        SmallTable t(kind, c.name);
        ops.OPEN(t.file);
        const int expected = c.name == dir.file("good") ? 2 : c.error;
        EXPECT_EQ(ops.ERRORCODE(), expected) << "'" << c.name << "'";
        if (ops.ERRORCODE() == 0) ops.CLOSE(t.file);
    }
    SmallTable again(kind, dir.file("good.tps"));
    ops.OPEN(again.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // A second OPEN is refused with 52, and the table still has to be closed afterwards.
    ops.OPEN(again.file);
    EXPECT_EQ(ops.ERRORCODE(), 52);
    ops.CLOSE(again.file);
}

TEST_F(TpsOpenTest, CreateNeedsTheCreateAttribute) {
    SmallTable t(kind, dir.file("new.tps"));
    // Clearing all attributes also clears the one that permits CREATE; the rest of the declaration
    // stays valid, so 54 can only come from this.
    t.file.attributes = 0;
    ops.CREATE(t.file);
    EXPECT_EQ(ops.ERRORCODE(), 54);
    EXPECT_EQ(ops.ERROR(), "No Create Attribute");
}

TEST_F(TpsOpenTest, DefinitionNamesMayDifferButNotTheStructure) {
    SmallTable original(kind, dir.file("def.tps"));
    createWith(original, {"kept"});
    SmallTable renamed(kind, dir.file("def.tps"), "RENAMED");
    // Only the declaration in memory changes; the file keeps the old names. OPEN succeeds and the
    // record is still read, so field names and key labels are not part of the match.
    renamed.file.fields[0].name = "OTHER:NAME";
    renamed.file.keys[0].label = "OTHER:NAMEKEY";
    ops.OPEN(renamed.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(titles(renamed), (std::vector<std::string>{"kept"}));
    ops.CLOSE(renamed.file);

    SmallTable reshaped(kind, dir.file("def.tps"), "RESHAPED");
    // One changed field type is enough to make the structure differ from the stored definition,
    // and OPEN answers 47.
    reshaped.file.fields[2].type = FieldType::ULONG;
    ops.OPEN(reshaped.file);
    EXPECT_EQ(ops.ERRORCODE(), 47);
    EXPECT_EQ(ops.ERROR(), "Invalid Record Declaration");
}

TEST_F(TpsOpenTest, LongDefinitionsSpanSeveralChunks) {
    SmallTable wide(kind, dir.file("wide.tps"));
    // The added fields all overlay the one byte at kFlagAt, so the record keeps its layout while
    // the definition grows. The 60 names alone take 10 * 30 + 50 * 31 = 1850 bytes.
    for (int i = 0; i < 60; ++i) {
        wide.file.fields.push_back({FieldType::BYTE, static_cast<std::uint16_t>(kFlagAt), 1,
                                    "SM:A_LONG_OVERLAY_FIELD_NAME_" + std::to_string(i), 1, 0, "", 0});
    }
    createWith(wide, {"a", "b"});
    tps::TpsFile* file = nullptr;
    // The stored chunks cannot be seen through the table operations, so the file is opened through
    // the engine, and released again below.
    ASSERT_TRUE(kind.engine().open(fs.fullPath(dir.file("wide.tps")), 0x22, file).isOk());
    std::optional<tps::TpsRecord> chunk;
    // Looks for chunk 2 of the definition of table 1; its presence proves that the definition did
    // not fit into one chunk.
    ASSERT_TRUE(file->findExact(tps::definitionKey(1, 2), chunk).isOk());
    EXPECT_TRUE(chunk.has_value());
    kind.engine().release(file);
    ops.OPEN(wide.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(titles(wide), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TpsOpenTest, AddWithoutCountsFailsAndDestroysNothing) {
    SmallTable t(kind, dir.file("counts.tps"));
    createWith(t, {"first"});
    tps::TpsFile* file = nullptr;
    ASSERT_TRUE(kind.engine().open(fs.fullPath(dir.file("counts.tps")), 0x22, file).isOk());
    bool erased = false;
    // Removes the table's counts record while the table is closed, leaving its data and key
    // entries alone.
    ASSERT_TRUE(file->erase(tps::countsKey(1, tps::kTableCounts), erased).isOk());
    ASSERT_TRUE(erased);
    ASSERT_TRUE(file->truncateToEnd().isOk());
    kind.engine().release(file);

    ops.OPEN(t.file);
    // The missing record does not stop OPEN; it shows only when ADD needs it, which then fails
    // with 5.
    ASSERT_EQ(ops.ERRORCODE(), 0);
    t.set("second", 2);
    ops.ADD(t.file);
    EXPECT_EQ(ops.ERRORCODE(), 5);
    // The record list and the key count are both checked, because a half-done ADD could leave a
    // record without its key entry or the reverse.
    EXPECT_EQ(titles(t), (std::vector<std::string>{"first"}));
    EXPECT_EQ(ops.RECORDSKEY(t.file, NAMEKEY), 1);
}

TEST_F(TpsOpenTest, InternalStatusDamagesTheTable) {
    SmallTable t(kind, dir.file("damage.tps"));
    ops.CREATE(t.file);
    ops.OPEN(t.file);
    // STREAM and APPEND fill the table with 400 records, so that a read through it still has to go
    // to the file after the reopening below.
    ops.STREAM(t.file);
    for (int i = 0; i < 400; ++i) {
        t.set("record" + std::to_string(i), i);
        ops.APPEND(t.file);
    }
    ops.CLOSE(t.file);
    ops.OPEN(t.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    // Counts from the reads made so far, so the fault strikes the next one, after OPEN has
    // finished its own.
    faults.failRead(faults.reads() + 1);
    ops.SET(t.file);
    // The limit of 500 exceeds the 400 records and only guards against an endless loop. Reaching
    // the end of the table without the fault would give another code than the 90 expected below.
    for (int i = 0; i < 500 && ops.ERRORCODE() == 0; ++i) ops.NEXT(t.file);
    EXPECT_EQ(ops.ERRORCODE(), 90);
    EXPECT_EQ(ops.ERROR(), "File System Error");
    // The system refused the read (EIO): the text says so, with the path.
    EXPECT_EQ(ops.FILEERROR(), "I/O Error: the disk reported an error reading or writing " + dir.file("damage.tps"));
    // Kept so that the later GET can be shown to report the first failure again rather than one of
    // its own.
    const std::string status = ops.FILEERRORCODE();
    EXPECT_FALSE(status.empty());
    ops.GET(t.file, 2);  // every further operation fails the same way
    EXPECT_EQ(ops.ERRORCODE(), 90);
    EXPECT_EQ(ops.FILEERRORCODE(), status);
    // NAME still answers on the damaged table.
    EXPECT_FALSE(ops.NAME(t.file).empty());
    ops.CLOSE(t.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // Reopening works and finds all 400 records, so the damage belonged to the open table and was
    // not stored in the file.
    ops.OPEN(t.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(ops.RECORDS(t.file), 400);
}

TEST_F(TpsOpenTest, CopyRenameAndRemoveWholeFiles) {
    SmallTable t(kind, dir.file("cat.grv"));
    createWith(t, {"a", "b"});
    ops.COPY(t.file, dir.file("copy.grv"));
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(fileBytes(dir.file("copy.grv")), fileBytes(dir.file("cat.grv")));
    ops.COPY(t.file, dir.file("plain"));  // no extension: ".TPS" is added
    EXPECT_EQ(fileBytes(dir.file("plain.TPS")), fileBytes(dir.file("cat.grv")));
    std::filesystem::create_directory(dir.path() / "sub");
    ops.COPY(t.file, dir.file("sub"));  // into a folder: same file name there
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(fileBytes(dir.file("sub/cat.grv")), fileBytes(dir.file("cat.grv")));
    // Taken before the copy onto itself, so that a source emptied or rewritten by it would be
    // noticed.
    const std::vector<char> original = fileBytes(dir.file("cat.grv"));
    ops.COPY(t.file, dir.path().string());  // onto itself: nothing happens
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(fileBytes(dir.file("cat.grv")), original);

    // While the table is open, COPY, RENAME and REMOVE are each refused with 52.
    ops.OPEN(t.file);
    ops.COPY(t.file, dir.file("other.grv"));
    EXPECT_EQ(ops.ERRORCODE(), 52);
    ops.RENAME(t.file, dir.file("other.grv"));
    EXPECT_EQ(ops.ERRORCODE(), 52);
    ops.REMOVE(t.file);
    EXPECT_EQ(ops.ERRORCODE(), 52);
    ops.CLOSE(t.file);

    SmallTable copy(kind, dir.file("copy.grv"), "COPY");
    ops.RENAME(copy.file, dir.file("moved.grv"));
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_FALSE(fs.exists(dir.file("copy.grv")));
    // The declaration is pointed at the new path before the table is opened under it.
    copy.setName(dir.file("moved.grv"));
    // The comma operator opens the table before titles reads it, and the parentheses keep the
    // macro from taking the comma as an argument separator.
    EXPECT_EQ((ops.OPEN(copy.file), titles(copy)), (std::vector<std::string>{"a", "b"}));
    ops.CLOSE(copy.file);
    ops.REMOVE(copy.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_FALSE(fs.exists(dir.file("moved.grv")));
    // The file is already gone, so the second REMOVE answers 2.
    ops.REMOVE(copy.file);
    EXPECT_EQ(ops.ERRORCODE(), 2);
    copy.setName(dir.file("nowhere/x.grv"));
    // The source lies in a folder that does not exist, and COPY answers 2, whereas OPEN gives 3
    // for a missing folder.
    ops.COPY(copy.file, dir.file("y.grv"));
    EXPECT_EQ(ops.ERRORCODE(), 2);
}

TEST_F(TpsOpenTest, TablesShareAFileAndCopyBetweenFiles) {
    SmallTable one(kind, dir.file("multi.tps") + "\\!one");
    SmallTable two(kind, dir.file("multi.tps") + "\\!two");
    createWith(one, {"a1", "b1"});
    // The file already exists with table one in it; this CREATE adds a table and leaves the first
    // in place, as the later copy of its records shows.
    createWith(two, {"a2"});
    ops.OPEN(one.file);
    EXPECT_EQ(ops.NAME(one.file), fs.fullPath(dir.file("multi.tps")) + "\\!ONE");
    // Walks the table names: an empty name asks for the first, a name for the one after it, and an
    // empty answer marks the end.
    EXPECT_EQ(ops.SEND(one.file, "PNM="), "ONE");
    EXPECT_EQ(ops.SEND(one.file, "PNM=ONE"), "TWO");
    EXPECT_EQ(ops.SEND(one.file, "PNM=TWO"), "");
    ops.CLOSE(one.file);

    ops.COPY(one.file, dir.file("backup.tps") + "\\!saved");
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    // The copy was made as "saved" and is opened as "SAVED", so the case of a table name does not
    // matter.
    SmallTable saved(kind, dir.file("backup.tps") + "\\!SAVED");
    ops.OPEN(saved.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(titles(saved), (std::vector<std::string>{"a1", "b1"}));
    saved.set("c1", 3);
    ops.ADD(saved.file);  // numbers issued later stay clear of the copied ones
    EXPECT_EQ(ops.ERRORCODE(), 0);
    TableCheckReport report;
    EXPECT_TRUE(kind.checkTable(saved.file, report).isOk());
    EXPECT_TRUE(report.ok) << report.violation;
    ops.CLOSE(saved.file);

    // The target name is taken in backup.tps, so the rename fails with 5; table two is still found
    // in its old file below.
    ops.RENAME(two.file, dir.file("backup.tps") + "\\!saved");
    EXPECT_EQ(ops.ERRORCODE(), 5);

    ops.REMOVE(one.file);  // another table remains: only this one goes
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_TRUE(fs.exists(dir.file("multi.tps")));
    // The file still exists, but its table ONE does not, and that is also reported as 2.
    ops.OPEN(one.file);
    EXPECT_EQ(ops.ERRORCODE(), 2);
    ops.OPEN(two.file);
    EXPECT_EQ(titles(two), (std::vector<std::string>{"a2"}));
    ops.CLOSE(two.file);
    // This was the last table in the file, so removing it deletes the file as well.
    ops.REMOVE(two.file);
    EXPECT_FALSE(fs.exists(dir.file("multi.tps")));
}

}  // namespace
}  // namespace gl::storage::testing

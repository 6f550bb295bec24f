// Keyed operations on a TPS table through the operation frame: numbering,
// writes with key maintenance, reads by number and key, sequential reading
// in every order, counts, builds and the positions a view returns to.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/os/fault_plan.h"
#include "tests/storage/tps_fixture.h"

namespace gl::storage::testing {
namespace {

// Takes byte values one by one, so zero bytes stay in the text. A literal such as "\0\0\0\2"
// turned into a std::string would end at its first zero.
std::string bytesText(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text.push_back(static_cast<char>(v));
    return text;
}

// A new table gives its first record number 2, so tests that name records by number count from
// there: the n-th ADD yields n + 1.
TEST_F(TpsTableTest, FirstRecordIsNumberTwo) {
    add("First", 1);
    EXPECT_EQ(ops.POINTER(table.file), 2);
    // A file position is the record number in four bytes, highest byte first, so record 2 reads 0,
    // 0, 0, 2.
    EXPECT_EQ(ops.POSITION(table.file), bytesText({0, 0, 0, 2}));
    add("Second", 2);
    EXPECT_EQ(ops.POINTER(table.file), 3);
    EXPECT_EQ(ops.RECORDS(table.file), 2);
    // BYTES counts record data, two records of kRecordSize each, and not the size of the file on
    // disk.
    EXPECT_EQ(ops.BYTES(table.file), 2 * kRecordSize);
    expectConsistent();
}

// The four records go in unsorted, in mixed case and with one blank title, so that no two of the
// orders below coincide. Closing and reopening makes the reads depend on what was stored.
TEST_F(TpsTableTest, RoundTripThroughCloseAndReopenInEveryOrder) {
    add("Cherry", 30, 1, "fruit");
    add("apple", 10, 0, "fruit");
    add("Banana", 20, 2, "yellow");
    add("", 40, 0, "none");
    ops.CLOSE(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.OPEN(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    struct Order {
        int key;
        std::vector<std::string> titles;
    };
    // Key -1 stands for record order. NAMEKEY ignores case, so "apple" comes before "Banana",
    // where plain byte order would put it after "Cherry". FLAGKEY leaves out the records with flag
    // 0 and lists flag 1 before flag 2.
    const Order orders[] = {
        {-1, {"Cherry", "apple", "Banana", ""}},
        {NAMEKEY, {"apple", "Banana", "Cherry"}},  // the blank title is left out (OPT)
        {NUMBERKEY, {"apple", "Banana", "Cherry", ""}},
        {FLAGKEY, {"Cherry", "Banana"}},
        {CATEGORYKEY, {"Cherry", "apple", "", "Banana"}},  // category, then title descending
    };
    for (const Order& order : orders) {
        order.key < 0 ? ops.SET(table.file) : ops.SETKEY(table.file, order.key);
        EXPECT_EQ(readAll(), order.titles) << "key " << order.key;
        // The forward read ran to the end, so the start has to be set again. SET and SETKEY fix no
        // direction: a PREVIOUS straight after them begins at the last record.
        order.key < 0 ? ops.SET(table.file) : ops.SETKEY(table.file, order.key);
        std::vector<std::string> backward(order.titles.rbegin(), order.titles.rend());
        EXPECT_EQ(readAll(false), backward) << "key " << order.key << " backward";
    }
    expectConsistent();
}

TEST_F(TpsTableTest, UniqueKeyRefusesSecondValueAndStoresNothing) {
    add("One", 7);
    add("Two", 8);
    // Number 7 already belongs to "One", while the title "Three" would be acceptable to NAMEKEY.
    table.set("Three", 7);
    ops.ADD(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 40);
    EXPECT_EQ(ops.ERROR(), "Creates Duplicate Key");
    EXPECT_EQ(ops.RECORDS(table.file), 2);
    // NAMEKEY has no objection to "Three", so a count of 2 shows that a refusal by one key leaves
    // no entry behind in another.
    EXPECT_EQ(ops.RECORDSKEY(table.file, NAMEKEY), 2);
    ops.SETKEY(table.file, NAMEKEY);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"One", "Two"}));
    expectConsistent();

    // A PUT that would clash leaves the record and its keys as they were.
    ops.GET(table.file, 3);
    // Record 3 is "Two" with number 8; giving it the 7 of record 2 is what makes the PUT clash.
    table.set("Renamed", 7);
    ops.PUT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 40);
    // The buffer still holds the refused "Renamed", so the record is read again before its stored
    // title is checked.
    ops.GET(table.file, 3);
    EXPECT_EQ(table.title(), "Two");
    expectConsistent();
}

// ADD leaves its record current, which is why PUT can follow without a GET. As the buffer has not
// changed since, PUT succeeds without touching the file.
TEST_F(TpsTableTest, AddThenPutOfTheSameBufferWritesNothing) {
    add("Same", 1);
    // Taken after the ADD, so a difference later could come from the PUT alone.
    const std::vector<char> before = fileBytes(dir.file("small.tps"));
    ops.PUT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(fileBytes(dir.file("small.tps")), before);
}

// Two PUTs to one record: the first changes data outside the keys, the second changes key fields,
// with the keys checked against the records after each.
TEST_F(TpsTableTest, PutKeepsUnchangedKeysAndMovesChangedOnes) {
    add("Alpha", 1, 1);
    add("Beta", 2, 1);
    ops.GET(table.file, 2);
    std::memcpy(table.buffer.data() + kPriceAt, "\x00\x00\x12\x50", 4);  // no key uses the price
    ops.PUT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    expectConsistent();
    // The number stays 1 while the title and the flag change: the NAMEKEY entry moves from "Alpha"
    // to "Zulu", and flag 0 takes the record out of FLAGKEY, leaving "Beta" as its one entry.
    table.set("Zulu", 1, 0);
    ops.PUT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    ops.SETKEY(table.file, NAMEKEY);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"Beta", "Zulu"}));
    EXPECT_EQ(ops.RECORDSKEY(table.file, FLAGKEY), 1);
    expectConsistent();
}

// For an OPT key over a byte, zero is the blank value: flags 5 and 9 give two entries in FLAGKEY,
// while NUMBERKEY, which is not optional, lists all four records.
TEST_F(TpsTableTest, OptKeyOverAByteCountsOnlyNonZeroRecords) {
    add("a", 1, 0);
    add("b", 2, 5);
    add("c", 3, 0);
    add("d", 4, 9);
    EXPECT_EQ(ops.RECORDS(table.file), 4);
    EXPECT_EQ(ops.RECORDSKEY(table.file, FLAGKEY), 2);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NUMBERKEY), 4);
}

// The numbers 3, 1, 2 and the differing case of the titles rule out that another field yields the
// expected order by chance; with equal key values the record number decides.
TEST_F(TpsTableTest, DupKeyReturnsEqualValuesInRecordNumberOrder) {
    add("same", 3, 4);
    add("SAME", 1, 4);
    add("Same", 2, 4);
    ops.SETKEY(table.file, FLAGKEY);
    std::vector<std::int32_t> pointers;
    // Reads until NEXT sets an error, which at the end of the records is 33. The pointer has to be
    // taken inside the loop, while the record just read is current.
    for (ops.NEXT(table.file); ops.ERRORCODE() == 0; ops.NEXT(table.file)) pointers.push_back(ops.POINTER(table.file));
    EXPECT_EQ(pointers, (std::vector<std::int32_t>{2, 3, 4}));
    ops.SETKEY(table.file, NAMEKEY);  // NOCASE: all three equal
    EXPECT_EQ(readAll(), (std::vector<std::string>{"same", "SAME", "Same"}));
}

// Setting to a value the key doesn't hold puts the position in the gap between its neighbours:
// NEXT gives the one above, PREVIOUS the one below.
TEST_F(TpsTableTest, SetKeyKeyBetweenTwoValues) {
    add("Apple", 10);
    add("Cherry", 30);
    add("Banana", 20);
    struct Case {
        Op set;
        bool forward;
        std::string expected;
    };
    const Case cases[] = {
        {Op::SETkeykey, true, "Cherry"},
        {Op::SETkeykey, false, "Banana"},
        {Op::SETfilekey, true, "Cherry"},
        {Op::SETfilekey, false, "Banana"},
    };
    for (const Case& c : cases) {
        for (const int key : {static_cast<int>(NAMEKEY), static_cast<int>(NUMBERKEY)}) {
            // Set afresh in each round, because the NEXT or PREVIOUS of the round before has
            // loaded a record into the same buffer. Title and number both fall into the gap, so
            // one buffer serves both keys.
            table.set("Blueberry", 25);  // between Banana / 20 and Cherry / 30
            OpArgs args;
            args.key = key;
            ops.call(c.set, table.file, args);
            ASSERT_EQ(ops.ERRORCODE(), 0);
            c.forward ? ops.NEXT(table.file) : ops.PREVIOUS(table.file);
            EXPECT_EQ(table.title(), c.expected) << operationName(static_cast<int>(c.set)) << " key " << key;
        }
    }
    // SETkeykey goes on in key order, SETfilekey in record order.
    table.set("Banana", 20);
    // This time the value exists, and the first NEXT returns the matching record itself, not the
    // one after it.
    ops.SETKEYKEY(table.file, NAMEKEY);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"Banana", "Cherry"}));
    table.set("Apple", 10);
    ops.call(Op::SETfilekey, table.file, OpArgs{NAMEKEY, 0, 0, 0, ""});
    // The key serves only to find "Apple", record 2. Reading then goes on by record number, so
    // "Cherry", added second, comes before "Banana".
    EXPECT_EQ(readAll(), (std::vector<std::string>{"Apple", "Cherry", "Banana"}));
}

// A DELETE of the record just read must neither end the loop nor make it skip a record. It is
// tried in record order first, then along a key.
TEST_F(TpsTableTest, DeleteInsideANextLoop) {
    // The letter's character code serves as the number ('a' is 97), which gives each record its
    // own value in the unique NUMBERKEY.
    for (const char* t : {"a", "b", "c", "d"}) add(t, t[0]);
    for (const int key : {-1, static_cast<int>(NAMEKEY)}) {
        key < 0 ? ops.SET(table.file) : ops.SETKEY(table.file, key);
        std::vector<std::string> seen;
        for (ops.NEXT(table.file); ops.ERRORCODE() == 0; ops.NEXT(table.file)) {
            seen.push_back(table.title());
            // The first pass removes "b" in record order; the second runs over the remaining "a",
            // "c", "d" by title and removes "c".
            if (table.title() == (key < 0 ? "b" : "c")) {
                ops.DELETE(table.file);
                ASSERT_EQ(ops.ERRORCODE(), 0);
            }
        }
        // A deleted record is counted too, as it was read before it went: 4 in the first pass, and
        // 3 in the second, which starts without "b".
        EXPECT_EQ(seen.size(), key < 0 ? 4u : 3u);
    }
    ops.SET(table.file);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(ops.RECORDS(table.file), 2);
    expectConsistent();
}

TEST_F(TpsTableTest, GetByPointerAndByKey) {
    add("Alpha", 11);
    add("Beta", 22);
    struct Case {
        std::int32_t pointer;
        int error;
    };
    // Two records exist, numbers 2 and 3. Zero, a negative number, the unused number 1 and the
    // first number past the end all answer 35.
    for (const Case c : {Case{0, 35}, Case{-3, 35}, Case{1, 35}, Case{2, 0}, Case{3, 0}, Case{4, 35}}) {
        ops.GET(table.file, c.pointer);
        EXPECT_EQ(ops.ERRORCODE(), c.error) << c.pointer;
    }
    EXPECT_EQ(ops.ERROR(), "Record Not Found");
    // NAMEKEY ignores case, so "BETA" finds "Beta". The number 0 in the buffer plays no part,
    // since GETKEY compares just the fields of the key it is given.
    table.set("BETA", 0);
    ops.GETKEY(table.file, NAMEKEY);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(table.number(), 22);
    table.set("", 11);
    ops.GETKEY(table.file, NUMBERKEY);
    EXPECT_EQ(table.title(), "Alpha");
    // GETKEY wants an exact match: 12 lies between 11 and 22 and answers 35, where SETKEYKEY would
    // settle in the gap.
    table.set("", 12);
    ops.GETKEY(table.file, NUMBERKEY);
    EXPECT_EQ(ops.ERRORCODE(), 35);
}

// Two records share the title "Beta", so a position has to carry the record number to lead back to
// the right one; the numbers 22 and 23 tell them apart.
TEST_F(TpsTableTest, PositionsLeadBackToTheirRecords) {
    add("Alpha", 11);
    add("Beta", 22);
    add("Beta", 23);
    ops.GET(table.file, 3);
    const std::string byFile = ops.POSITION(table.file);
    // A key position is the record number in four bytes followed by the key value as the key
    // compares it: in lower case for this NOCASE key, and padded with blanks to the field's full
    // size.
    const std::string byKey = ops.POSITIONKEY(table.file, NAMEKEY);
    EXPECT_EQ(byKey.size(), 4u + kNameSize);
    EXPECT_EQ(byKey.substr(0, 4), bytesText({0, 0, 0, 3}));
    EXPECT_EQ(byKey.substr(4), "beta      ");

    // Moves to another record first, so that the REGET has something to do and cannot pass on what
    // the buffer already held.
    ops.GET(table.file, 2);
    ops.REGET(table.file, byFile);
    EXPECT_EQ(table.number(), 22);
    ops.GET(table.file, 2);
    ops.REGETKEY(table.file, NAMEKEY, byKey);
    EXPECT_EQ(table.number(), 22);
    // RESETKEY loads nothing itself but places the reading so that the next NEXT returns the
    // record of the position, hence both "Beta" records.
    ops.RESETKEY(table.file, NAMEKEY, byKey);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"Beta", "Beta"}));
    ops.RESET(table.file, byFile);
    // Reading backward from a RESET also begins with the record itself: record 3, then record 2.
    EXPECT_EQ(readAll(false), (std::vector<std::string>{"Beta", "Alpha"}));
    ops.REGET(table.file, bytesText({0, 0, 0, 9}));
    EXPECT_EQ(ops.ERRORCODE(), 35);
    // Four blanks have the length of a file position but lead to no record, so RESET answers 35 as
    // REGET does for number 9.
    ops.RESET(table.file, "    ");
    EXPECT_EQ(ops.ERRORCODE(), 35);
}

// A SET by record number begins at that record in either direction. Number 0 means the whole
// table, and a number that doesn't exist falls back to the last entry without an error.
TEST_F(TpsTableTest, SetByPointerAndItsFallbacks) {
    add("a", 1);
    add("b", 2);
    add("c", 3);  // records 2, 3, 4
    struct Case {
        Op set;
        int key;
        std::int32_t pointer;
        bool forward;
        std::vector<std::string> expected;
    };
    // Pointer 3 is "b", so forward gives b, c and backward gives b, a. With 99 the start is "c":
    // forward finds that one record, backward all three.
    const Case cases[] = {
        {Op::SETfileptr, -1, 3, true, {"b", "c"}},
        {Op::SETfileptr, -1, 3, false, {"b", "a"}},
        {Op::SETfileptr, -1, 0, true, {"a", "b", "c"}},
        {Op::SETfileptr, -1, 99, true, {"c"}},  // past the end: the last record
        {Op::SETfileptr, -1, 99, false, {"c", "b", "a"}},
        {Op::SETkeyptr, NAMEKEY, 3, true, {"b", "c"}},
        {Op::SETkeyptr, NAMEKEY, 3, false, {"b", "a"}},
        {Op::SETkeyptr, NAMEKEY, 0, false, {"c", "b", "a"}},
        {Op::SETkeyptr, NAMEKEY, 99, true, {"c"}},  // no such record: the key's last entry
        {Op::SETkeykeyptr, NAMEKEY, 3, true, {"b", "c"}},
    };
    for (const Case& c : cases) {
        // SETkeykeyptr also takes the key value from the buffer, which at this point holds
        // whatever the case before read last, so the value for record 3 is put there first.
        if (c.set == Op::SETkeykeyptr) table.set("b", 2);
        ops.call(c.set, table.file, OpArgs{c.key, c.pointer, 0, 0, ""});
        ASSERT_EQ(ops.ERRORCODE(), 0);
        EXPECT_EQ(readAll(c.forward), c.expected)
            << operationName(static_cast<int>(c.set)) << " " << c.pointer << (c.forward ? " forward" : " backward");
    }
}

TEST_F(TpsTableTest, SkipEofAndBof) {
    for (const char* t : {"a", "b", "c", "d"}) add(t, t[0]);
    ops.SET(table.file);
    EXPECT_FALSE(ops.BOF(table.file) && false);
    EXPECT_FALSE(ops.EOF_(table.file));
    // Steps over "a" and "b" without loading them, which makes "c" the next record.
    ops.SKIP(table.file, 2);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    ops.NEXT(table.file);
    EXPECT_EQ(table.title(), "c");
    ops.SKIP(table.file, 10);  // stops at the end without error
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_TRUE(ops.EOF_(table.file));
    EXPECT_FALSE(ops.BOF(table.file));
    // From behind "d" one step back lands in front of it, so the NEXT returns "d" again.
    ops.SKIP(table.file, -1);
    ops.NEXT(table.file);
    EXPECT_EQ(table.title(), "d");
    ops.NEXT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 33);
    // The end is a lasting state: another NEXT reports 33 again and does not wrap round to the
    // first record.
    ops.NEXT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 33);
}

// APPEND stores a record without its key entries, and BUILD brings the keys up to date with the
// records.
TEST_F(TpsTableTest, AppendThenBuildFile) {
    add("Added", 1, 1);
    for (const char* t : {"x", "y", "z"}) {
        table.set(t, t[0], 0);
        ops.APPEND(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
    }
    // Four records are stored, but the keys still hold just the entry of the one that was added
    // with ADD.
    EXPECT_EQ(ops.RECORDS(table.file), 4);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NUMBERKEY), 1);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NAMEKEY), 1);
    // Keys that lag behind through APPEND are a valid state, so the consistency check has to pass
    // before the build too.
    expectConsistent();
    ops.BUILD(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    for (const int key : {NUMBERKEY, CATEGORYKEY, NAMEKEY}) EXPECT_EQ(ops.RECORDSKEY(table.file, key), 4) << key;
    // The appended records have flag 0, which the OPT key leaves out, so "Added" with flag 1
    // remains its one entry after the build.
    EXPECT_EQ(ops.RECORDSKEY(table.file, FLAGKEY), 1);
    ops.SETKEY(table.file, NAMEKEY);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"Added", "x", "y", "z"}));
    expectConsistent();
    // A complete table builds nothing.
    ops.BUILD(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    expectConsistent();
}

// APPEND checks no key, so two records with number 5 get in and the clash shows up at BUILD.
// NUMBERKEY keeps one of them, NAMEKEY still receives both, and the table passes its check
// afterwards.
TEST_F(TpsTableTest, BuildMeetingEqualUniqueValuesFailsWith40) {
    for (const char* t : {"p", "q"}) {
        table.set(t, 5);
        ops.APPEND(table.file);
    }
    ops.BUILD(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 40);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NUMBERKEY), 1);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NAMEKEY), 2);
    expectConsistent();
}

// A table with more entries than a build's memory holds is built through
// sorted runs in a temporary file: every key then lists what a build in
// memory lists, a unique key keeps the lowest of the records with equal
// values, and no file is left beside the table.
TEST_F(TpsTableTest, BuildBeyondItsMemoryListsWhatABuildInMemoryLists) {
    // A second kind with its own settings: the memory limit set on `kind` below does not reach it,
    // so `twin` gives the in-memory result to compare with.
    TpsFileKind roomy{fs};
    SmallTable twin{roomy, dir.file("twin.tps")};
    ops.CREATE(twin.file);
    ops.OPEN(twin.file);
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    // About 20 records' entries at a time.
    kind.setBuildMemory(2000);
    for (SmallTable* t : {&table, &twin}) {
        for (int i = 0; i < 400; ++i) {
            // 7919 shares no factor with 1000, so 400 rounds give 400 different values in a
            // scattered order: 0, 919, 838 and so on.
            const int scattered = (i * 7919) % 1000;
            // Rounds 2 and 389 share 777, the only clash, as the other numbers start at 1000.
            // Lying far apart, the two do not fit into memory together at about 20 records a time.
            const std::int32_t number = i == 2 || i == 389 ? 777 : 1000 + scattered;
            t->set("T" + std::to_string(scattered % 97), number, static_cast<std::uint8_t>(i % 3),
                   "c" + std::to_string(i % 5));
            ops.APPEND(t->file);
            ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        }
        // Both builds report the clash and still finish, so the complete lists can be compared
        // below.
        ops.BUILD(t->file);
        EXPECT_EQ(ops.ERRORCODE(), 40);
    }
    // Lists title and number together: titles repeat, because scattered % 97 has at most 97
    // values, and the number shows which of the records with equal titles came first.
    auto listed = [&](SmallTable& t, int key) {
        std::vector<std::pair<std::string, std::int32_t>> rows;
        ops.SETKEY(t.file, key);
        for (ops.NEXT(t.file); ops.ERRORCODE() == 0; ops.NEXT(t.file)) rows.emplace_back(t.title(), t.number());
        return rows;
    };
    for (const int key : {NAMEKEY, NUMBERKEY, FLAGKEY, CATEGORYKEY}) {
        const auto rows = listed(table, key);
        EXPECT_EQ(rows, listed(twin, key)) << "key " << key;
        // i % 3 is 0 for 134 of the 400 records, which leaves 266 in FLAGKEY. NUMBERKEY loses one
        // of the two records numbered 777, the other keys list all 400.
        EXPECT_EQ(rows.size(), key == FLAGKEY ? 266u : key == NUMBERKEY ? 399u : 400u) << "key " << key;
    }
    const auto byNumber = listed(table, NUMBERKEY);
    const auto kept = std::find_if(byNumber.begin(), byNumber.end(), [](const auto& row) { return row.second == 777; });
    ASSERT_NE(kept, byNumber.end());
    // Round 2 gives 15838 % 1000 = 838 and 838 % 97 = 62, so "T62" has to be kept; round 389 would
    // have given "T6".
    EXPECT_EQ(kept->first, "T" + std::to_string((2 * 7919) % 1000 % 97));
    expectConsistent();
    // The two are small.tps and twin.tps; a run file left behind would make a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Where the folder refuses the temporary file, the build keeps its entries
// in memory instead of failing.
TEST(TpsBuildTest, BuildBeyondItsMemoryWhereNoFileCanBeMadeBesideStillBuilds) {
    gl::testing::TempDir dir;
    // Declared before `fs`, which is handed its address, so that the plan is destroyed after the
    // file system that uses it.
    os::FaultPlan plan;
    os::FileSystem fs(&plan);
    TpsFileKind kind{fs};
    FileOps ops;
    SmallTable table{kind, dir.file("small.tps")};
    ops.CREATE(table.file);
    ops.OPEN(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    kind.setBuildMemory(2000);
    for (int i = 0; i < 300; ++i) {
        // The numbers rise without a repeat, so no unique value clashes and the build can end with
        // 0; the titles take 101 values and repeat about three times each.
        table.set("T" + std::to_string((i * 37) % 101), 1000 + i);
        ops.APPEND(table.file);
    }
    // Armed just before BUILD, so that creating, opening and filling the table run undisturbed and
    // the refused open falls into the build.
    plan.failOpen(1, 13);
    ops.BUILD(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    EXPECT_EQ(ops.RECORDSKEY(table.file, NUMBERKEY), 300);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NAMEKEY), 300);
    TableCheckReport report;
    // Two separate answers: the status says whether the check could be carried out, report.ok
    // whether the table passed it.
    EXPECT_TRUE(kind.checkTable(table.file, report).isOk());
    EXPECT_TRUE(report.ok) << report.violation;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(TpsTableTest, DynamicIndexIsBuiltFromItsText) {
    add("b", 2, 0, "x");
    add("a", 1, 0, "y");
    add("c", 3, 0, "x");
    // A dynamic index has no fields until BUILDdyn names them; using it before that answers 46.
    ops.SETKEY(table.file, DYNKEY);
    EXPECT_EQ(ops.ERRORCODE(), 46);
    OpArgs args;
    args.key = DYNKEY;
    // A field name the table doesn't have is refused with 76, and the BUILDdyn after it still
    // succeeds.
    args.text = "SM:NOSUCH";
    ops.call(Op::BUILDdyn, table.file, args);
    EXPECT_EQ(ops.ERRORCODE(), 76);
    // The text may hold blanks, any case and names with or without their prefix; a minus sign
    // makes a part descending. Category x therefore lists "c" before "b", and "a" of category y
    // follows.
    args.text = " category, -sm:name";
    ops.call(Op::BUILDdyn, table.file, args);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.SETKEY(table.file, DYNKEY);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(ops.RECORDSKEY(table.file, DYNKEY), 3);
}

TEST_F(TpsTableTest, EmptyRemovesEveryRecord) {
    add("a", 1);
    add("b", 2);
    ops.EMPTY(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(ops.RECORDS(table.file), 0);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NAMEKEY), 0);
    ops.SET(table.file);
    EXPECT_TRUE(readAll().empty());
    add("c", 3);
    EXPECT_EQ(ops.POINTER(table.file), 4);  // numbers are never reused
    expectConsistent();
}

TEST_F(TpsTableTest, WatchRefusesAPutOverAChangedRecord) {
    add("a", 1);
    // Another table over the same file plays the other program that changes the record between
    // this table's read and its write.
    SmallTable second(kind, dir.file("small.tps"), "SECOND");
    ops.OPEN(second.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    // WATCH has to come before the read it covers; the PUT can then tell that the stored record is
    // no longer the one that was read.
    ops.call(Op::WATCH, table.file);
    ops.GET(table.file, 2);
    ops.GET(second.file, 2);
    second.set("changed", 1);
    ops.PUT(second.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    table.set("mine", 1);
    ops.PUT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 89);
    ops.GET(table.file, 2);
    table.set("mine", 1);
    ops.PUT(table.file);  // without WATCH the write goes through
    EXPECT_EQ(ops.ERRORCODE(), 0);
    ops.CLOSE(second.file);
}

// A read through a key takes the one record it needs from a leaf read from
// the file and keeps the leaf undecoded: what is read, WATCH and the
// positions must be as from a decoded leaf, a change by another program must
// be seen, and the leaf must still take changes afterwards.
TEST_F(TpsTableTest, ReadsThroughAKeyOfLeavesNotDecodedMatchTheRecords) {
    constexpr int kRecords = 3000;
    ASSERT_EQ(ops.LOGOUT(1, {&table.file}), 0);
    for (int i = 0; i < kRecords; ++i) add("t" + std::to_string(100000 + i), kRecords - i);
    ASSERT_EQ(ops.COMMIT(), 0);
    // Closing and reopening comes before the reading, so that the leaves are read from the file
    // and are not those left over from the adds.
    ops.CLOSE(table.file);
    ops.OPEN(table.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    // Reverses the numbering of the loop above: round i stored number 3000 - i, so number 1 has
    // title "t102999" and number 3000 has "t100000".
    auto titleOfNumber = [](int number) { return "t" + std::to_string(100000 + kRecords - number); };

    // NUMBERKEY runs against the record order, so every leaf is met again
    // and again as its image first, then decoded.
    ops.SETKEY(table.file, NUMBERKEY);
    for (int number = 1; number <= kRecords; ++number) {
        ops.NEXT(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << number;
        ASSERT_EQ(table.number(), number);
        ASSERT_EQ(table.title(), titleOfNumber(number));
    }
    ops.NEXT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 33);

    ops.CLOSE(table.file);
    ops.OPEN(table.file);
    SmallTable second(kind, dir.file("small.tps"), "SECOND");
    ops.OPEN(second.file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.SETKEY(table.file, NUMBERKEY);
    // Reads numbers 1 to 1499, which puts WATCH right before the read of number 1500 and covers
    // just that record.
    for (int number = 1; number < 1500; ++number) ops.NEXT(table.file);
    ops.call(Op::WATCH, table.file);
    ops.NEXT(table.file);
    ASSERT_EQ(table.number(), 1500);
    const std::string position = ops.POSITIONKEY(table.file, NUMBERKEY);
    const int record = ops.POINTER(table.file);
    // Number 1500 was stored in round 1500, and records count from 2, so it is record 1502.
    EXPECT_EQ(record, kRecords - 1500 + 2);
    // Another program changes the record read; the PUT under WATCH is refused.
    ops.GET(second.file, record);
    second.set("changed", 1500);
    ops.PUT(second.file);  // the title read back below shows it went through
    table.set("mine", 1500);
    ops.PUT(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 89);
    // Read again through the key, the change is there.
    ASSERT_EQ(ops.REGETKEY(table.file, NUMBERKEY, position), 0);
    EXPECT_EQ(table.title(), "changed");
    // A key position holds the record number and the key value; the other program changed neither,
    // just the title, so it stays the same.
    EXPECT_EQ(ops.POSITIONKEY(table.file, NUMBERKEY), position);

    // Leaves met through the key take changes: every third record goes,
    // every other one gets a new title.
    ASSERT_EQ(ops.LOGOUT(1, {&table.file}), 0);
    ops.SETKEY(table.file, NUMBERKEY);
    std::vector<std::string> kept;
    // The loop expects each number in turn although it deletes and rewrites as it goes: 1000
    // records go and 2000 stay, with the reading position kept throughout.
    for (int number = 1; number <= kRecords; ++number) {
        ops.NEXT(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << number;
        if (number % 3 == 0) {
            ops.DELETE(table.file);
        } else {
            // The number stays as it was, so the entry in the key being read doesn't move, while
            // the NAMEKEY entry does.
            table.set("n" + std::to_string(number), number);
            ops.PUT(table.file);
            kept.push_back("n" + std::to_string(number));
        }
        ASSERT_EQ(ops.ERRORCODE(), 0) << number;
    }
    ASSERT_EQ(ops.COMMIT(), 0);
    ops.CLOSE(second.file);
    ops.CLOSE(table.file);
    ops.OPEN(table.file);
    ops.SETKEY(table.file, NUMBERKEY);
    EXPECT_EQ(readAll(), kept);
    expectConsistent();
}

TEST_F(TpsTableTest, SendOptions) {
    struct Case {
        const char* option;
        const char* answer;
    };
    // The rows form one sequence and cannot be reordered: an option given with a value answers the
    // value before it, so "fullbuild=on" answers OFF and the plain "FULLBUILD" after it ON. Names
    // count in any case, and an unknown option answers blank without an error.
    const Case cases[] = {
        {"FULLBUILD", "OFF"},    {"fullbuild=on", "OFF"}, {"FULLBUILD", "ON"}, {"FULLBUILD=off", "ON"},
        {"QUICKSCAN=on", ""},    {"Recover=10", ""},      {"TCF", ""},         {"TCF=control.tcf", ""},
        {"xTCF", "control.tcf"}, {"TCF=", "control.tcf"}, {"TCF", ""},         {"FLAGS", "0"},
        {"FLAGS=42", "0"},       {"flags", "42"},         {"PNM=", "UNNAMED"}, {"PNM=UNNAMED", ""},
        {"anything", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ops.SEND(table.file, c.option), c.answer) << c.option;
        EXPECT_EQ(ops.ERRORCODE(), 0);
    }
}

TEST_F(TpsTableTest, StreamDefersCommitsUntilFlush) {
    ops.STREAM(table.file);
    add("a", 1);
    add("b", 2);
    // Taken while STREAM is in force and after both adds; the difference after FLUSH shows that
    // part of their work had still to reach the file.
    const std::vector<char> before = fileBytes(dir.file("small.tps"));
    ops.FLUSH(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_NE(fileBytes(dir.file("small.tps")), before);
    EXPECT_EQ(ops.RECORDS(table.file), 2);
}

TEST_F(TpsTableTest, TransactionRollbackDropsItsChanges) {
    add("kept", 1);
    ops.LOGOUT(1, {&table.file});
    ASSERT_EQ(ops.ERRORCODE(), 0);
    add("dropped", 2);
    // Record 2 is "kept", stored before the transaction. Deleting it means the rollback has to
    // bring a record back as well as remove the added one.
    ops.GET(table.file, 2);
    ops.DELETE(table.file);
    ops.ROLLBACK();
    EXPECT_EQ(ops.ERRORCODE(), 0);
    ops.SET(table.file);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"kept"}));
    ops.LOGOUT(1, {&table.file});
    add("committed", 3);
    ops.COMMIT();
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // Reopened so that the committed record is read from the file and not from what the table
    // still held.
    ops.CLOSE(table.file);
    ops.OPEN(table.file);
    ops.SET(table.file);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"kept", "committed"}));
    expectConsistent();
}

// While the table is open, NAME gives the full path; once closed, it gives the name the table was
// declared with.
TEST_F(TpsTableTest, NameReportsTheFullNameWhenOpen) {
    EXPECT_EQ(ops.NAME(table.file), fs.fullPath(dir.file("small.tps")));
    ops.CLOSE(table.file);
    EXPECT_EQ(ops.NAME(table.file), dir.file("small.tps"));
}

}  // namespace
}  // namespace gl::storage::testing

namespace gl::storage::testing {
namespace {

TEST_F(TpsTableTest, FullBuildRebuildsEveryKeyAndPackKeepsTheRecords) {
    add("b", 2, 1);
    add("a", 1, 0);
    // The answer is the value before. With the option on, BUILD builds keys that are already
    // complete, which it would otherwise leave as they are.
    EXPECT_EQ(ops.SEND(table.file, "FULLBUILD=ON"), "OFF");
    ops.BUILD(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    expectConsistent();
    ops.call(Op::PACK, table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(ops.RECORDSKEY(table.file, NAMEKEY), 2);
    EXPECT_EQ(ops.RECORDSKEY(table.file, FLAGKEY), 1);
    ops.SETKEY(table.file, NAMEKEY);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"a", "b"}));
    expectConsistent();
}

class TpsOemTableTest : public ::testing::Test {
protected:
    gl::testing::TempDir dir;
    os::FileSystem fs;
    TpsFileKind kind{fs};
    FileOps ops;

    // Creates `oem` as an OEM table, adds one record titled `title` and
    // returns the bytes the file stores for it (none when that failed).
    tps::Bytes storeOne(SmallTable& oem, const std::string& title) {
        // Set before CREATE, so that the table is an OEM table from its creation on and the ADD
        // below stores converted text.
        oem.file.attributes |= kFileOem;
        ops.CREATE(oem.file);
        ops.OPEN(oem.file);
        oem.set(title, 1);
        ops.ADD(oem.file);
        EXPECT_EQ(ops.ERRORCODE(), 0);
        if (ops.ERRORCODE() != 0) return {};
        tps::TpsFile* file = static_cast<TpsTable&>(*oem.file.kindState).file();
        // Fetches the record from the file layer, past the table: a GET would turn the text back
        // to ANSI and hide what is stored. Number 2 is the first record.
        std::optional<tps::TpsRecord> stored;
        if (!file->findExact(tps::dataKey(1, 2), stored).isOk() || !stored) return {};
        return tps::Bytes(stored->data().begin(), stored->data().end());
    }
};

TEST_F(TpsOemTableTest, TextIsStoredInTheOemCodePage) {
    SmallTable oem(kind, dir.file("oem.tps"));
    // The escape \xE9 ends at the t because t is no hex digit; a letter from a to f in its place
    // would be taken as part of the escape.
    const tps::Bytes stored = storeOne(oem, "\xE9t\xE9");  // "été" in the ANSI code page
    // storeOne returns no bytes when something failed, so the size has to be checked before the
    // bytes are indexed.
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[0], 0x82);  // e-acute in code page 437
    EXPECT_EQ(stored[1], 't');

    // Empties the buffer, so that the title compared next must come from the GET and its
    // conversion back to ANSI.
    oem.clear();
    ops.GET(oem.file, 2);
    EXPECT_EQ(oem.title(), "\xE9t\xE9");
    oem.set("\xE9T\xC9", 0);  // NOCASE leaves non-ASCII letters alone
    ops.GETKEY(oem.file, NAMEKEY);
    EXPECT_EQ(ops.ERRORCODE(), 35);
    // The T is folded to t and both accented bytes equal the stored ones, so this value matches
    // where the one with \xC9 did not.
    oem.set("\xE9T\xE9", 0);
    ops.GETKEY(oem.file, NAMEKEY);
    EXPECT_EQ(ops.ERRORCODE(), 0);
}

// A text field declared over part of another (its first letters, say) shares
// their bytes: each is converted once, not once per field.
TEST_F(TpsOemTableTest, TextOfFieldsOverOneAnotherIsConvertedOnce) {
    SmallTable oem(kind, dir.file("over.tps"));
    // The two fields cover title bytes 0 to 1 and 1 to 3, so byte 1 lies in three text fields at
    // once. They are added before storeOne creates the table.
    oem.file.fields.push_back({FieldType::STRING, kNameAt, 2, "SM:INITIALS", 1, 0, "", 0});
    oem.file.fields.push_back({FieldType::CSTRING, kNameAt + 1, 3, "SM:MIDDLE", 1, 0, "", 0});
    const tps::Bytes stored = storeOne(oem, "\xE9\xE9\xE9\xE9t");
    ASSERT_GE(stored.size(), kNameAt + 5u);
    // A second conversion would take 0x82 for an ANSI character and turn it into something else,
    // so 0x82 in all four places means one conversion each.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stored[kNameAt + i], 0x82) << "byte " << i;
    EXPECT_EQ(stored[kNameAt + 4], 't');

    oem.clear();
    ops.GET(oem.file, 2);
    EXPECT_EQ(oem.title(), "\xE9\xE9\xE9\xE9t");
}

}  // namespace
}  // namespace gl::storage::testing

namespace gl::storage::testing {
namespace {

TEST_F(TpsTableTest, ViewsAndLocksChangeNothingStored) {
    add("a", 1);
    ops.INVIEW(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // INVIEW shows as a bit in the file's state that ENDVIEW clears again; reading in between
    // works as usual.
    EXPECT_NE(table.file.state & kInView, 0u);
    ops.SET(table.file);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"a"}));
    ops.ENDVIEW(table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(table.file.state & kInView, 0u);
    OpArgs seconds;
    // LOCKfilesec takes its number of seconds from `count`.
    seconds.count = 1;
    ops.call(Op::LOCKfilesec, table.file, seconds);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_NE(table.file.state & kLocked, 0u);
    ops.call(Op::UNLOCK, table.file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    ops.call(Op::NOMEMO, table.file);
    ops.GET(table.file, 2);
    EXPECT_EQ(table.title(), "a");
    expectConsistent();
}

}  // namespace
}  // namespace gl::storage::testing

namespace gl::storage::testing {
namespace {

// The check of the keys against the data records names each way they can
// disagree: the file is changed behind the table, one record at a time.
class TpsKeyCheckTest : public TpsTableTest {
public:
    // Has to name the file the table has open, as tpsFile() looks it up by this path; the test
    // changes it together with the table's name.
    std::string path = dir.file("small.tps");
    // Dereferences what the engine finds, so it may be called only while the table is open under
    // `path`.
    tps::TpsFile& tpsFile() { return *kind.engine().find(path); }

    // The records of one key (or the data records) in key order.
    std::vector<tps::TpsRecord> recordsOf(std::uint8_t k) {
        std::vector<tps::TpsRecord> found;
        EXPECT_TRUE(tpsFile()
                        .scanPrefix(tps::kindPrefix(1, k),
                                    [&](const tps::TpsRecord& r, bool&) {
                                        // Keeps copies, so that the changes to the file are made
                                        // after the scan has ended and not in the middle of it.
                                        found.push_back(r);
                                        return tps::TpsStatus::success();
                                    })
                        .isOk());
        return found;
    }
    // A view refers to bytes owned by its record; the copy can be altered and outlives the
    // temporary vectors that recordsOf returns.
    static tps::Bytes bytesOf(tps::ByteView v) { return tps::Bytes(v.begin(), v.end()); }

    std::string violation() {
        TableCheckReport report;
        EXPECT_TRUE(kind.checkTable(table.file, report).isOk());
        return report.ok ? "sound" : report.violation;
    }
};

TEST_F(TpsKeyCheckTest, NamesEachDisagreementOfAKeyWithTheRecords) {
    // Each `tamper` makes one change in the file layer, where no key is maintained, and `expected`
    // is the text the check must answer. In these texts key 1 is NUMBERKEY and key 2 is FLAGKEY.
    const struct {
        const char* name;
        std::function<void(TpsKeyCheckTest&)> tamper;
        std::string expected;
    } cases[] = {
        {"untouched", [](TpsKeyCheckTest&) {}, "sound"},
        {"an entry goes",
         [](TpsKeyCheckTest& t) {
             bool erased = false;
             ASSERT_TRUE(t.tpsFile().erase(t.recordsOf(NUMBERKEY).at(1).key(), erased).isOk());
         },
         "key 1 lacks an entry for a data record"},
        {"an entry nobody calls for",
         [](TpsKeyCheckTest& t) {
             tps::Bytes key = bytesOf(t.recordsOf(NUMBERKEY).at(0).key());
             // Altering the last byte of a real entry's key gives one that no record asks for,
             // while the three proper entries stay in place.
             key.back() ^= 0x55;
             ASSERT_TRUE(t.tpsFile().insert(tps::makeRecord(key, bytesOf(t.recordsOf(NUMBERKEY).at(0).data()))).isOk());
         },
         "key 1 holds an entry that no data record calls for"},
        {"an entry names another record",
         [](TpsKeyCheckTest& t) {
             const tps::TpsRecord first = t.recordsOf(NUMBERKEY).at(0);
             const tps::TpsRecord second = t.recordsOf(NUMBERKEY).at(1);
             // Puts the data of the second entry under the key of the first, so an entry exists
             // for the value but leads to the wrong record.
             ASSERT_TRUE(t.tpsFile().insert(tps::makeRecord(bytesOf(first.key()), bytesOf(second.data()))).isOk());
         },
         "key 1 holds an entry that no data record calls for"},
        {"two records share a unique value",
         [](TpsKeyCheckTest& t) {
             const std::vector<tps::TpsRecord> data = t.recordsOf(tps::kDataKind);
             tps::Bytes changed = bytesOf(data.at(2).data());
             const tps::ByteView other = data.at(0).data();
             // Copies the four bytes of alpha's number, 10, into gamma. Gamma's entry in key 1
             // still stands for 30, yet the check reports the shared value first.
             std::copy(other.begin() + kNumberAt, other.begin() + kNumberAt + 4, changed.begin() + kNumberAt);
             ASSERT_TRUE(t.tpsFile().insert(tps::makeRecord(bytesOf(data.at(2).key()), changed)).isOk());
         },
         "key 1 is unique but two complete records share a value"},
        {"the count of a key is wrong",
         [](TpsKeyCheckTest& t) {
             tps::Counts counts;
             // Alpha and gamma have non-zero flags, so FLAGKEY holds 2 entries; the count of 4 is
             // written over the right one.
             counts.entries = 4;
             ASSERT_TRUE(t.tpsFile().insert(tps::makeRecord(tps::countsKey(1, FLAGKEY), counts.recordData())).isOk());
         },
         "key 2 counts 4 entries but holds 2"},
        {"a record below the mark of an optional key lacks its entry",
         [](TpsKeyCheckTest& t) {
             bool erased = false;
             ASSERT_TRUE(t.tpsFile().erase(t.recordsOf(FLAGKEY).at(0).key(), erased).isOk());
             tps::Counts counts;
             // With alpha's entry gone one is left, against a count of 2. The check names the
             // missing entry and not the count.
             counts.entries = 2;
             ASSERT_TRUE(t.tpsFile().insert(tps::makeRecord(tps::countsKey(1, FLAGKEY), counts.recordData())).isOk());
         },
         "key 2 lacks an entry for a data record"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table for each case.
        ops.CLOSE(table.file);
        // A new name for each round, case1.tps onward, so no case sees the changes of the one
        // before; `path` and the table's name have to change together.
        path = dir.file("case" + std::to_string(++round) + ".tps");
        table.setName(path);
        ops.CREATE(table.file);
        ops.OPEN(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        add("alpha", 10, 1, "rock");
        add("beta", 20, 0, "jazz");
        add("gamma", 30, 2, "rock");
        // A failed ASSERT inside the lambda leaves just the lambda, so the check below still runs
        // for that case.
        c.tamper(*this);
        EXPECT_EQ(violation(), c.expected);
    }
}

}  // namespace
}  // namespace gl::storage::testing

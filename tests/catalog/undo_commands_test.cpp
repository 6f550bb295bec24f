// Undo of New, Save and Delete against the main window's own lists; the
// mends: entries belong to the catalogue they were made in, an entry whose
// records were purged changes nothing, and every delete can be undone.
#include "tests/catalog/edit_fixture.h"

namespace gl::catalog::testing {
namespace {

TEST_F(EditTest, UndoOfSaveRevivesThePlaceholderThenUndoOfNewReselects) {
    const std::int32_t abbey = addAlbum("Abbey Road", "The Beatles");
    showRow(1);
    newAlbum(ctx);
    const std::int32_t placeholder = s.PENDINGADD;
    s.MOV.TITLE.set("Revolver");
    saveAlbum(ctx);
    const std::int32_t revolver = s.CURRENTPOINTER;

    undoLast(ctx);
    EXPECT_EQ(storedAlbum(table(), revolver).DELETED, 1);
    EXPECT_EQ(storedAlbum(table(), placeholder).DELETED, 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"", "Abbey Road (The Beatles)"}));
    EXPECT_EQ(view.selectedRow(), 1);
    EXPECT_EQ(s.CURRENTPOINTER, placeholder);
    EXPECT_TRUE(view.isEnabled(kMenuUndo));

    undoLast(ctx);
    EXPECT_EQ(s.CURRENTPOINTER, abbey);
    EXPECT_EQ(view.selectedRow(), 2);
    EXPECT_TRUE(s.UNDOQUEUE.empty());
    EXPECT_FALSE(view.isEnabled(kMenuUndo));
    EXPECT_FALSE(view.isEnabled(kUndoButton));

    reopen();  // the revived placeholder has no title: purged
    EXPECT_EQ(table().records.count(placeholder), 0u);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey Road (The Beatles)"}));
}

TEST_F(EditTest, UndoOfDeleteBringsBackTheAlbumAndItsCategoryTab) {
    addAlbum("Abbey Road", "The Beatles", "Rock");
    const std::int32_t blue = addAlbum("Kind of Blue", "Miles Davis", "Jazz");
    showTab("Jazz");
    deleteAlbum(ctx);
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Rock"}));
    EXPECT_EQ(storedAlbum(table(), blue).DELETED, 1);

    undoLast(ctx);
    EXPECT_EQ(storedAlbum(table(), blue).DELETED, 0);
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Jazz", "Rock"}));
    EXPECT_EQ(s.ALLQUEUE.RECORDS(), 2u);
    EXPECT_EQ(s.CURRENTPOINTER, blue);
}

// Mend: every delete can be undone, whatever the file's current record was
// and whatever had been typed into the form.
TEST_F(EditTest, EveryDeleteCanBeUndone) {
    struct Case {
        const char* what;
        int row;
        bool typeFirst;
        bool moveCurrentRecord;
    };
    const Case cases[] = {
        {"first row", 1, false, false},
        {"last row", 3, false, false},
        {"after typing into the form", 2, true, false},
        {"after the file moved to another record", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reopen();
        s.UNDOQUEUE.FREE();
        if (s.ALLQUEUE.empty()) {
            addAlbum("Abbey Road", "The Beatles");
            addAlbum("Blue", "Joni Mitchell");
            addAlbum("Revolver", "The Beatles");
        }
        showRow(c.row);
        const std::int32_t shown = s.CURRENTPOINTER;
        const AlbumRecord stored = storedAlbum(table(), shown);
        if (c.typeFirst) s.MOV.TITLE.set("not saved");
        if (c.moveCurrentRecord) ops.GET(shelf, s.ALLQUEUE.at(1).POINTER);
        deleteAlbum(ctx);
        ASSERT_EQ(storedAlbum(table(), shown).DELETED, 1);
        undoLast(ctx);
        const AlbumRecord back = storedAlbum(table(), shown);
        EXPECT_EQ(back.DELETED, 0);
        EXPECT_EQ(back.TITLE.str(), stored.TITLE.str());
        EXPECT_EQ(s.ALLQUEUE.RECORDS(), 3u);
        EXPECT_EQ(liveCount(), 3);
    }
}

// Mend: entries made in one catalogue never act on another one's albums.
TEST_F(EditTest, OpeningAnotherCatalogueDropsTheUndoList) {
    struct Case {
        const char* what;
        std::string path;
        std::int32_t headerStamp;
    };
    const Case cases[] = {
        {"another file (Open)", "other.grv", 1},
        {"a new catalogue at the same path (New)", "test.grv", 2},
        {"a copy under another name (Save As)", "copy.grv", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.SHELFWRIGHTFILE.set("test.grv");
        createCatalogue("test.grv");
        reopen();
        addAlbum("Abbey Road", "The Beatles");
        showRow(1);
        deleteAlbum(ctx);
        ASSERT_EQ(s.UNDOQUEUE.RECORDS(), 1u);

        if (c.path == "copy.grv") {
            disk.tables["copy.grv"] = table();
        } else {
            createCatalogue(c.path, c.headerStamp);
        }
        // The other catalogue has a flagged album under the same record number.
        AlbumRecord other;
        other.clear();
        other.TITLE.set("Someone Else's Album");
        other.BUILDKEYS();
        other.DELETED = 1;
        disk.tables[c.path].records[2].assign(other.bytes().begin(), other.bytes().end());
        s.SHELFWRIGHTFILE.set(c.path);
        reopen();
        disk.tables[c.path].records[2].assign(other.bytes().begin(), other.bytes().end());
        undoLast(ctx);
        EXPECT_TRUE(s.UNDOQUEUE.empty());
        EXPECT_FALSE(view.isEnabled(kMenuUndo));
        EXPECT_EQ(storedAlbum(disk.tables[c.path], 2).DELETED, 1);
        EXPECT_TRUE(s.ALLQUEUE.empty());
    }
}

TEST_F(EditTest, ReopeningTheSameCatalogueKeepsTheUndoList) {
    addAlbum("Abbey Road", "The Beatles");
    addAlbum("Blue", "Joni Mitchell");
    showRow(1);
    SAVERECORD(ctx);
    reopen();  // as after a report
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 1u);
}

// Mend: an entry whose records were purged since changes nothing.
TEST_F(EditTest, EntriesWhoseRecordsWerePurgedDoNothing) {
    const std::int32_t first = addAlbum("Abbey Road", "The Beatles");
    addAlbum("Blue", "Joni Mitchell");
    showRow(1);
    ASSERT_TRUE(SAVERECORD(ctx));  // entry 1: save, the old version flagged
    const std::int32_t saved = s.CURRENTPOINTER;
    showRow(2);
    const std::int32_t blue = s.CURRENTPOINTER;
    deleteAlbum(ctx);  // entry 2: delete, flagged
    reopen();          // the purge removes both flagged records
    ASSERT_EQ(table().records.count(first), 0u);
    ASSERT_EQ(table().records.count(blue), 0u);
    ASSERT_EQ(s.UNDOQUEUE.RECORDS(), 2u);

    undoLast(ctx);  // the deleted album is gone for good
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 1u);
    undoLast(ctx);  // the superseded version is gone: the live one stays live
    EXPECT_TRUE(s.UNDOQUEUE.empty());
    EXPECT_FALSE(view.isEnabled(kMenuUndo));
    EXPECT_EQ(storedAlbum(table(), saved).DELETED, 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey Road (The Beatles)"}));
    EXPECT_TRUE(script.messages().empty());
}

// Both flags of a save's undo flip in one transaction: a failed second put
// rolls the first back, so the album keeps its live version.
TEST_F(EditTest, AFailedPutInTheUndoOfASaveRollsBack) {
    const std::int32_t old = addAlbum("Blue", "Joni Mitchell");
    showRow(1);
    ASSERT_TRUE(SAVERECORD(ctx));
    const std::int32_t saved = s.CURRENTPOINTER;
    kind.failAfter(storage::Op::PUT, 5, 1);
    undoLast(ctx);
    EXPECT_FALSE(ops.inTransaction());
    EXPECT_EQ(storedAlbum(table(), saved).DELETED, 0);
    EXPECT_EQ(storedAlbum(table(), old).DELETED, 1);
    EXPECT_EQ(errorCaptions(), (std::vector<std::string>{kUndoPutCaption}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue (Joni Mitchell)"}));
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 1u);

    kind.failures.clear();
    undoLast(ctx);
    EXPECT_EQ(storedAlbum(table(), saved).DELETED, 1);
    EXPECT_EQ(storedAlbum(table(), old).DELETED, 0);
    EXPECT_TRUE(s.UNDOQUEUE.empty());
}

TEST_F(EditTest, UndoWithAnEmptyListDoesNothing) {
    addAlbum("Abbey Road", "The Beatles");
    showRow(1);
    const auto before = table().records;
    undoLast(ctx);
    EXPECT_EQ(table().records, before);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(EditTest, AnUnreadableRecordKeepsTheEntry) {
    addAlbum("Abbey Road", "The Beatles");
    showRow(1);
    deleteAlbum(ctx);
    kind.failAfter(storage::Op::GETfileptr, 5);
    undoLast(ctx);
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 1u);
    kind.failures.clear();
    undoLast(ctx);
    EXPECT_TRUE(s.UNDOQUEUE.empty());
    EXPECT_EQ(liveCount(), 1);
}

}  // namespace
}  // namespace gl::catalog::testing

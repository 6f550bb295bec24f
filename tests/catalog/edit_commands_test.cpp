// New, Duplicate, the versioned save, Save and Delete against a catalogue in
// memory and a small main window; the mends: a failed flagging put or add
// rolls the save back and returns the album to the list, and Delete always
// flags the stored version of the album shown.
#include "tests/catalog/edit_fixture.h"

namespace gl::catalog::testing {
namespace {

using storage::Op;

// Drives the edit commands through the fixture's context and checks each one in the stored
// records, the program state, the list and the buttons. New and Duplicate store a placeholder with
// DELETED set and keep its pointer in PENDINGADD. A save adds a live version under a new pointer
// and flags the one before it, so CURRENTPOINTER moves with every successful save. Both writes
// stand or fall together: after a failure the old version is live again and the edit is still in
// MOV. Undo entries are counted to show which commands leave one.
TEST_F(EditTest, NewThenSaveWithTitleLeavesFlaggedPlaceholderAndOneLiveAlbum) {
    addAlbum("Abbey Road", "The Beatles");
    showRow(1);
    newAlbum(ctx);
    const std::int32_t placeholder = s.PENDINGADD;
    ASSERT_NE(placeholder, 0);
    EXPECT_EQ(storedAlbum(table(), placeholder).DELETED, 1);
    EXPECT_FALSE(view.isEnabled(kNewButton));
    EXPECT_FALSE(view.isEnabled(kMenuDuplicate));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey Road (The Beatles)", ""}));

    s.MOV.TITLE.set("Revolver");
    saveAlbum(ctx);
    EXPECT_EQ(s.PENDINGADD, 0);
    EXPECT_EQ(liveCount(), 2);
    EXPECT_EQ(storedAlbum(table(), placeholder).DELETED, 1);
    const AlbumRecord saved = storedAlbum(table(), s.CURRENTPOINTER);
    EXPECT_EQ(saved.TITLEKEY.str(), "Revolver ()");
    EXPECT_EQ(saved.CREATEDDATE.get(), storedAlbum(table(), placeholder).CREATEDDATE.get());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey Road (The Beatles)", "Revolver ()"}));
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 2u);
    EXPECT_TRUE(view.isEnabled(kMenuUndo));
    EXPECT_TRUE(view.isEnabled(kNewButton));
    EXPECT_FALSE(ops.inTransaction());
}

// New stamps the placeholder's creation and change with the clock; the save
// keeps the creation and renews the change.
TEST_F(EditTest, SaveRenewsTheChangeStampAndKeepsTheCreation) {
    // The two stamps differ in date and in time, so a field that takes its value from the wrong
    // moment shows up.
    const os::Stamp added{81000, 360000};
    const os::Stamp saved{81002, 720000};
    ctx.clock = [&added] { return added; };
    newAlbum(ctx);
    const AlbumRecord placeholder = storedAlbum(table(), s.PENDINGADD);
    EXPECT_EQ(placeholder.CREATEDDATE.get(), added.date);
    EXPECT_EQ(placeholder.CREATEDTIME.get(), added.time);
    EXPECT_EQ(placeholder.CHANGEDDATE.get(), added.date);
    EXPECT_EQ(placeholder.CHANGEDTIME.get(), added.time);

    ctx.clock = [&saved] { return saved; };
    s.MOV.TITLE.set("Revolver");
    ASSERT_TRUE(saveAlbum(ctx));
    const AlbumRecord stored = storedAlbum(table(), s.CURRENTPOINTER);
    EXPECT_EQ(stored.CREATEDDATE.get(), added.date);
    EXPECT_EQ(stored.CREATEDTIME.get(), added.time);
    EXPECT_EQ(stored.CHANGEDDATE.get(), saved.date);
    EXPECT_EQ(stored.CHANGEDTIME.get(), saved.time);

    // A later save of the same album renews it again.
    const os::Stamp edited{81010, 100};
    ctx.clock = [&edited] { return edited; };
    s.MOV.LABEL.set("Parlophone");
    // The test writes to MOV directly, so it sets the changed mark itself before saving.
    s.RECORDCHANGED = 1;
    ASSERT_TRUE(saveAlbum(ctx));
    const AlbumRecord again = storedAlbum(table(), s.CURRENTPOINTER);
    EXPECT_EQ(again.CREATEDDATE.get(), added.date);
    EXPECT_EQ(again.CHANGEDDATE.get(), edited.date);
    EXPECT_EQ(again.CHANGEDTIME.get(), edited.time);
}

TEST_F(EditTest, NewThenSaveWithBlankTitleRemovesThePlaceholder) {
    newAlbum(ctx);
    const std::int32_t placeholder = s.PENDINGADD;
    saveAlbum(ctx);
    // A placeholder saved without a title is removed from the table outright; it is not kept as a
    // flagged version.
    EXPECT_EQ(table().records.count(placeholder), 0u);
    EXPECT_EQ(s.PENDINGADD, 0);
    EXPECT_TRUE(s.ALLQUEUE.empty());
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 1u);  // only New's own entry
    EXPECT_EQ(s.UNDOQUEUE.at(1).ACTION, kUndoAdd);
    EXPECT_TRUE(view.isEnabled(kNewButton));
}

TEST_F(EditTest, NewOnACategoryTabTakesItsCategory) {
    addAlbum("Kind of Blue", "Miles Davis", "Jazz");
    showTab("Jazz");
    newAlbum(ctx);
    EXPECT_EQ(s.MOV.CATEGORY.str(), "Jazz");
    // "Jazz" already has its tab, so taking over the category must not add another.
    EXPECT_EQ(s.TABQUEUE.RECORDS(), 2u);
}

TEST_F(EditTest, NewOnTheFindTabTakesNoCategory) {
    addAlbum("Kind of Blue", "Miles Davis", "Jazz");
    findAlbums(ctx, findWindow("Blue", false));
    // Makes sure a find is really in place; without it the blank category below would not say
    // anything about the find tab.
    ASSERT_NE(s.PENDINGFIND, 0);
    newAlbum(ctx);
    EXPECT_TRUE(s.MOV.CATEGORY.blank());
}

// The copy is stored as a flagged placeholder, as with New. The difference lies in the controls:
// both menu items are enabled again while the two buttons stay disabled.
TEST_F(EditTest, DuplicateCopiesTheAlbumAndReenablesOnlyTheMenuItems) {
    addAlbum("Blue Train", "John Coltrane", "Jazz");
    showRow(1);
    duplicateAlbum(ctx);
    const AlbumRecord copy = storedAlbum(table(), s.PENDINGADD);
    EXPECT_EQ(copy.TITLE.str(), "Blue Train");
    EXPECT_EQ(copy.CATEGORY.str(), "Jazz");
    EXPECT_EQ(copy.DELETED, 1);
    EXPECT_TRUE(view.isEnabled(kMenuNew));
    EXPECT_TRUE(view.isEnabled(kMenuDuplicate));
    EXPECT_FALSE(view.isEnabled(kNewButton));
    EXPECT_FALSE(view.isEnabled(kDuplicateButton));
}

TEST_F(EditTest, SaveWithoutChangesStillWritesANewVersion) {
    const std::int32_t first = addAlbum("Blue", "Joni Mitchell");
    showRow(1);
    ASSERT_TRUE(SAVERECORD(ctx));
    // Even with nothing edited the album moves to a new pointer. Its list entry is redirected to
    // the new version, so there is still one row.
    EXPECT_NE(s.CURRENTPOINTER, first);
    EXPECT_EQ(storedAlbum(table(), first).DELETED, 1);
    EXPECT_EQ(storedAlbum(table(), s.CURRENTPOINTER).DELETED, 0);
    EXPECT_EQ(storedAlbum(table(), s.CURRENTPOINTER).TITLE.str(), "Blue");
    EXPECT_EQ(s.ALLQUEUE.RECORDS(), 1u);
    EXPECT_EQ(s.ALLQUEUE.at(1).POINTER, s.CURRENTPOINTER);
}

TEST_F(EditTest, SaveUnderANewCategoryBeforeTheSelectedOneKeepsThatCategorySelected) {
    addAlbum("Kind of Blue", "Miles Davis", "Jazz");
    addAlbum("Blue Train", "John Coltrane", "Jazz");
    showTab("Jazz");
    // "Blues" sorts before "Jazz", so its new tab takes position 2 and pushes "Jazz" along; the
    // selection has to follow the label, not the position. The second album keeps the "Jazz" tab
    // from becoming empty.
    s.MOV.CATEGORY.set("Blues");
    ASSERT_TRUE(SAVERECORD(ctx));
    EXPECT_EQ(view.tabText(view.tabAt(2)), "Blues");
    EXPECT_EQ(selectedTabLabel(s), "Jazz");
    EXPECT_EQ(s.CURRENTTAB, 49);
}

// Mend: a failed flagging put must not leave the transaction open.
TEST_F(EditTest, FailedFlaggingPutRollsBackAndReturnsTheAlbum) {
    const std::int32_t album = addAlbum("Blue", "Joni Mitchell");
    showRow(1);
    s.MOV.TITLE.set("Blue (remastered)");
    // Makes the put that flags the old version fail, which is the first write of the save.
    kind.failAfter(Op::PUT, 5);
    EXPECT_FALSE(SAVERECORD(ctx));
    EXPECT_FALSE(ops.inTransaction());
    EXPECT_EQ(errorCaptions(), (std::vector<std::string>{kSaveFailedCaption}));
    EXPECT_EQ(storedAlbum(table(), album).DELETED, 0);
    ASSERT_EQ(s.ALLQUEUE.RECORDS(), 1u);
    EXPECT_EQ(s.ALLQUEUE.at(1).POINTER, album);
    EXPECT_EQ(s.MOV.TITLE.str(), "Blue (remastered)");  // the edit is still in the form
    EXPECT_TRUE(s.UNDOQUEUE.empty());

    // The form still holds the edited title, so a plain second call is enough to store it.
    kind.failures.clear();  // the next save reaches the disk
    EXPECT_TRUE(SAVERECORD(ctx));
    EXPECT_EQ(storedAlbum(table(), s.CURRENTPOINTER).TITLE.str(), "Blue (remastered)");
    EXPECT_EQ(storedAlbum(table(), album).DELETED, 1);
}

// A failed add after the flagging put would lose the album at the next purge.
TEST_F(EditTest, FailedAddRollsBackTheFlaggingPut) {
    const std::int32_t album = addAlbum("Blue", "Joni Mitchell");
    showRow(1);
    // By the time the add fails, the flagging put has gone through. An unchanged record count
    // together with a live old version shows that both steps were undone.
    const std::size_t before = table().records.size();
    kind.failAfter(Op::ADD, 5);
    EXPECT_FALSE(SAVERECORD(ctx));
    EXPECT_FALSE(ops.inTransaction());
    EXPECT_EQ(storedAlbum(table(), album).DELETED, 0);
    EXPECT_EQ(table().records.size(), before);
    EXPECT_EQ(errorCaptions(), (std::vector<std::string>{kSaveFailedCaption}));
    EXPECT_EQ(s.ALLQUEUE.RECORDS(), 1u);
}

TEST_F(EditTest, DeleteFlagsTheStoredVersionOfTheAlbumShown) {
    addAlbum("Abbey Road", "The Beatles");
    const std::int32_t second = addAlbum("Revolver", "The Beatles");
    showRow(2);
    s.MOV.TITLE.set("typed but not saved");
    // Deleting whatever record the file stands on would hit the header record here. The album has
    // to be found through the row shown, and read again from the file so that the title typed
    // above is not stored with the flag.
    ops.GET(shelf, 1);  // the file's current record is elsewhere
    deleteAlbum(ctx);
    const AlbumRecord flagged = storedAlbum(table(), second);
    EXPECT_EQ(flagged.DELETED, 1);
    EXPECT_EQ(flagged.TITLE.str(), "Revolver");
    EXPECT_EQ(storedAlbum(table(), 1).DELETED, 0);  // the header record is untouched
    EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey Road (The Beatles)"}));
    // The deleted row was the last one, so the selection moves to the row that remains.
    EXPECT_EQ(view.selectedRow(), 1);
    EXPECT_EQ(s.TOTALENTRIES, 1);
    EXPECT_EQ(s.UNDOQUEUE.at(1).POINTER, second);
}

TEST_F(EditTest, DeleteOfAPendingAlbumDiscardsItWithoutAnEntry) {
    addAlbum("Abbey Road", "The Beatles");
    showRow(1);
    newAlbum(ctx);
    const std::int32_t placeholder = s.PENDINGADD;
    deleteAlbum(ctx);
    // The placeholder is taken out of the table instead of being flagged. The one undo entry is
    // the one New left, and the list is back to the single saved album.
    EXPECT_EQ(table().records.count(placeholder), 0u);
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 1u);
    EXPECT_EQ(s.ALLQUEUE.RECORDS(), 1u);
}

}  // namespace
}  // namespace gl::catalog::testing

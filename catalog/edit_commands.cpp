#include "catalog/edit_commands.h"

#include <algorithm>

#include "catalog/browse_lists.h"
#include "catalog/browse_selection.h"
#include "catalog/edit_support.h"
#include "catalog/pick_lists.h"
#include "catalog/text_compare.h"
#include "catalog/undo_commands.h"
#include "platform/os/date_serial.h"

namespace gl::catalog {

void enableCommand(MainView& view, int button, int menuItem, bool enabled) {
    if (enabled) {
        view.enable(button);
        view.enable(menuItem);
    } else {
        view.disable(button);
        view.disable(menuItem);
    }
}

namespace {

void enableNewAndDuplicate(MainView& view, bool enabled) {
    enableCommand(view, kNewButton, kMenuNew, enabled);
    enableCommand(view, kDuplicateButton, kMenuDuplicate, enabled);
}

// The undo entry of New and Duplicate: back to the album shown before.
UndoEntry returnEntry(const ProgramState& s) {
    UndoEntry entry = blankUndoEntry();
    entry.SORTKEY.set(s.CURRENTSORTKEY.raw());
    entry.KEYTYPE = s.CURRENTKEYTYPE;
    entry.OLDPOINTER = s.CURRENTPOINTER;
    return entry;
}

bool addPlaceholderWithUndo(MainContext& c) {
    ProgramState& s = c.state;
    const UndoEntry entry = returnEntry(s);
    if (!ADDRECORD(c)) return false;
    s.CURRENTPOINTER = s.PENDINGADD;
    s.UNDOQUEUE.current = entry;
    s.UNDOQUEUE.current.ACTION = kUndoAdd;
    s.UNDOQUEUE.current.POINTER = s.CURRENTPOINTER;
    pushUndoEntry(c);
    return true;
}

// A save that did not reach the file: the transaction is rolled back (the old
// version is live again), the album returns to the list if it had left it,
// and the form keeps the edited values (in CHG) so the user can try again.
void abandonSave(MainContext& c, bool leftList) {
    ProgramState& s = c.state;
    const storage::ErrorState failure = c.ops.errors();
    // The save's own failure is the one reported; the rollback only drops
    // what the save had cached, and the file keeps its last commit anyway.
    if (c.ops.inTransaction()) (void)c.ops.ROLLBACK();
    if (leftList) {
        if (c.ops.GET(c.SHELFWRIGHT, s.CURRENTPOINTER) == 0) {
            INSERTQUEUE(c);
            if (!isAllTab(s)) BUILDTABQUEUE(c);
        }
    }
    s.MOV = s.CHG;
    c.ops.errors() = failure;
    c.CHECKERROR(kSaveFailedCaption);
    // The selection stays on the album that could not be saved, not on a
    // row the user was moving to.
    s.NEWSORTKEY.clear();
    SELECTCURRENTENTRY(c);
}

}  // namespace

bool ADDRECORD(MainContext& c) {
    ProgramState& s = c.state;
    MainView& view = c.view;
    const os::Stamp now = c.clock();
    s.MOV.DELETED = 1;
    s.MOV.CREATEDDATE.set(now.date);
    s.MOV.CREATEDTIME.set(now.time);
    s.MOV.CHANGEDDATE = s.MOV.CREATEDDATE;
    s.MOV.CHANGEDTIME = s.MOV.CREATEDTIME;
    if (c.ops.ADD(c.SHELFWRIGHT) != 0) {
        c.CHECKERROR(kAddFailedCaption);
        return false;
    }
    s.PENDINGADD = c.ops.POINTER(c.SHELFWRIGHT);
    enableNewAndDuplicate(view, false);
    std::size_t rows = 0;
    if (s.ACTQUEUEISTAB) {
        s.TABQUEUE.current = blankTabEntry();
        s.TABQUEUE.current.POINTER = s.PENDINGADD;
        s.TABQUEUE.ADD();
        rows = s.TABQUEUE.RECORDS();
    } else {
        s.ALLQUEUE.current = blankAllEntry();
        s.ALLQUEUE.current.POINTER = s.PENDINGADD;
        s.ALLQUEUE.ADD();
        rows = s.ALLQUEUE.RECORDS();
    }
    c.showRowsAgain();
    c.selectRow(static_cast<int>(rows));
    DISPLAYSELECTION(c);
    view.focus(kFirstField);
    return true;
}

void newAlbum(MainContext& c) {
    ProgramState& s = c.state;
    s.MOV.clear();
    // A category tab lends its category; the find tab's caption is none.
    const bool findTab = s.PENDINGFIND != 0 && s.CURRENTTAB == s.PENDINGFIND;
    if (!isAllTab(s) && !findTab) s.MOV.CATEGORY.set(selectedTabLabel(s));
    addPlaceholderWithUndo(c);
}

void duplicateAlbum(MainContext& c) {
    if (!addPlaceholderWithUndo(c)) return;
    c.view.enable(kMenuNew);
    c.view.enable(kMenuDuplicate);
}

void DELETEPENDINGADD(MainContext& c) {
    ProgramState& s = c.state;
    if (s.PENDINGADD == 0) return;
    // The placeholder is a flagged record: one that cannot be deleted now
    // is purged at the next open, so these failures are not reported.
    (void)c.ops.LOGOUT(1, {&c.SHELFWRIGHT});
    if (c.ops.GET(c.SHELFWRIGHT, s.PENDINGADD) == 0) {
        DELETEQUEUE(c);
        (void)c.ops.DELETE(c.SHELFWRIGHT);
    }
    if (c.ops.inTransaction()) (void)c.ops.COMMIT();
    s.PENDINGADD = 0;
    // Nothing of the dropped album is left to save.
    s.RECORDCHANGED = 0;
    enableNewAndDuplicate(c.view, true);
}

bool SAVERECORD(MainContext& c) {
    ProgramState& s = c.state;
    // The edited values wait in CHG while the version that was shown is read
    // again, so the flagging put lands on that version whatever the file's
    // current record was.
    s.CHG = s.MOV;
    if (c.ops.LOGOUT(1, {&c.SHELFWRIGHT}) != 0 || c.ops.GET(c.SHELFWRIGHT, s.CURRENTPOINTER) != 0) {
        abandonSave(c, false);
        return false;
    }
    DELETEQUEUE(c);
    const std::int32_t oldPointer = s.CURRENTPOINTER;
    s.MOV.DELETED = 1;
    if (c.ops.PUT(c.SHELFWRIGHT) != 0) {
        abandonSave(c, true);
        return false;
    }
    // The entry reselects the superseded version by its sort text.
    UndoEntry entry = blankUndoEntry();
    entry.ACTION = kUndoSave;
    entry.OLDPOINTER = oldPointer;
    entry.SORTKEY.set(s.CURRENTSORTKEY.raw());
    entry.KEYTYPE = s.CURRENTKEYTYPE;

    s.MOV = s.CHG;
    s.MOV.BUILDKEYS();
    s.MOV.DELETED = 0;
    const os::Stamp now = c.clock();
    s.MOV.CHANGEDDATE.set(now.date);
    s.MOV.CHANGEDTIME.set(now.time);
    if (c.ops.ADD(c.SHELFWRIGHT) != 0) {
        abandonSave(c, true);
        return false;
    }
    const std::int32_t newPointer = c.ops.POINTER(c.SHELFWRIGHT);
    if (c.ops.COMMIT() != 0) {
        abandonSave(c, true);
        return false;
    }

    INSERTQUEUE(c);
    INSERTCATEGORY(c);
    INSERTARTIST(c);
    // A category added before the one shown moved that one to the next tab.
    if (compareText(selectedTabLabel(s), s.CURRENTTEXT.raw()) != 0 && s.SELECTEDTAB < lastTab(s)) {
        c.selectTab(s.SELECTEDTAB + 1);
        s.CURRENTTAB = s.SELECTEDTAB;
    }
    s.CURRENTPOINTER = newPointer;
    s.CURRENTSORTKEY.set(s.LISTBYSTARS ? s.MOV.ARTISTKEY.raw() : s.MOV.TITLEKEY.raw());
    s.UNDOQUEUE.current = entry;
    s.UNDOQUEUE.current.POINTER = s.CURRENTPOINTER;
    pushUndoEntry(c);
    s.PENDINGADD = 0;
    s.RECORDCHANGED = 0;
    if (!isAllTab(s)) BUILDTABQUEUE(c);
    enableNewAndDuplicate(c.view, true);
    SELECTCURRENTENTRY(c);
    return true;
}

namespace {

// After a pending album was dropped: the form shows a row that is there.
void showRemainingRow(MainContext& c) {
    const int rows = static_cast<int>(actRecords(c.state));
    c.showRowsAgain();
    if (rows > 0) c.selectRow(std::min(std::max(c.state.SELECTEDROW, 1), rows));
    c.state.TOTALENTRIES = static_cast<std::int32_t>(c.state.ALLQUEUE.RECORDS());
    DISPLAYSELECTION(c);
}

}  // namespace

bool saveAlbum(MainContext& c) {
    ProgramState& s = c.state;
    if (s.PENDINGADD != 0) {
        if (s.MOV.TITLE.blank()) {
            DELETEPENDINGADD(c);
            showRemainingRow(c);
            return false;
        }
        s.PENDINGADD = 0;
    }
    const bool saved = SAVERECORD(c);
    s.TOTALENTRIES = static_cast<std::int32_t>(s.ALLQUEUE.RECORDS());
    if (!saved) return false;
    s.RECORDCHANGED = 0;
    sortAllQueue(s);
    DISPLAYSELECTION(c);
    return true;
}

void deleteAlbum(MainContext& c) {
    ProgramState& s = c.state;
    if (s.PENDINGADD != 0) {
        DELETEPENDINGADD(c);
        showRemainingRow(c);
        return;
    }
    // What was typed is kept first, so that Undo brings the album back as
    // the user left it.
    if (!leaveShownAlbum(c, LeaveRule::SaveIfChanged)) return;
    // Read the album shown, so the flag lands on the version stored (not on
    // edits in the form) and Undo restores exactly that version.
    if (c.ops.GET(c.SHELFWRIGHT, s.CURRENTPOINTER) != 0) {
        c.CHECKERROR(kDeleteFailedCaption);
        return;
    }
    const std::int32_t deleted = c.ops.POINTER(c.SHELFWRIGHT);
    s.MOV.DELETED = 1;
    if (c.ops.PUT(c.SHELFWRIGHT) != 0) {
        // The album stays as it is on disk, in the list and in the form.
        c.CHECKERROR(kDeleteFailedCaption);
        DISPLAYSELECTION(c);
        return;
    }
    s.UNDOQUEUE.current = blankUndoEntry();
    s.UNDOQUEUE.current.ACTION = kUndoDelete;
    s.UNDOQUEUE.current.POINTER = deleted;
    s.UNDOQUEUE.current.SORTKEY.set(s.CURRENTSORTKEY.raw());
    s.UNDOQUEUE.current.KEYTYPE = s.CURRENTKEYTYPE;
    pushUndoEntry(c);
    DELETEQUEUE(c);
    c.showRowsAgain();
    if (s.SELECTEDROW == 0 || s.SELECTEDROW > static_cast<int>(actRecords(s))) {
        c.selectRow(static_cast<int>(actRecords(s)));
    }
    s.TOTALENTRIES = static_cast<std::int32_t>(s.ALLQUEUE.RECORDS());
    DISPLAYSELECTION(c);
    c.view.focus(kAlbumList);
}

}  // namespace gl::catalog

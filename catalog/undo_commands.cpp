#include "catalog/undo_commands.h"

#include "catalog/edit_commands.h"
#include "catalog/browse_lists.h"
#include "catalog/browse_open.h"
#include "catalog/browse_selection.h"
#include "catalog/edit_support.h"
#include "catalog/pick_lists.h"

namespace gl::catalog {

namespace {

// Error code of a record that is not in the file (never was, or purged).
constexpr int kRecordNotFound = 35;

enum class Outcome { Done, KeepEntry, DropEntry };

// What a failed read of an entry's record means for the entry.
Outcome unreadable(const MainContext& c) {
    return c.ops.ERRORCODE() == kRecordNotFound ? Outcome::DropEntry : Outcome::KeepEntry;
}

void reselect(MainContext& c, const UndoEntry& entry) {
    ProgramState& s = c.state;
    s.CURRENTSORTKEY.set(entry.SORTKEY.raw());
    s.CURRENTKEYTYPE = entry.KEYTYPE;
    SELECTCURRENTENTRY(c);
    DISPLAYSELECTION(c);
}

// The record in the buffer is live again: back into the lists.
void relist(MainContext& c) {
    INSERTQUEUE(c);
    INSERTCATEGORY(c);
    INSERTARTIST(c);
    if (!isAllTab(c.state)) BUILDTABQUEUE(c);
    c.showRowsAgain();
}

Outcome undoAdd(MainContext& c, const UndoEntry& entry) {
    DELETEPENDINGADD(c);
    if (c.ops.GET(c.SHELFWRIGHT, entry.OLDPOINTER) != 0) return unreadable(c);
    reselect(c, entry);
    return Outcome::Done;
}

Outcome undoSave(MainContext& c, const UndoEntry& entry) {
    ProgramState& s = c.state;
    // The superseded version must still be there, or flagging the new one
    // would leave the album with no live version at all.
    if (c.ops.GET(c.SHELFWRIGHT, entry.OLDPOINTER) == kRecordNotFound) return Outcome::DropEntry;
    if (c.ops.GET(c.SHELFWRIGHT, entry.POINTER) != 0) return unreadable(c);
    // Both flags flip in one transaction: a crash or a failed put between
    // them would otherwise leave the album with no live version, lost at the
    // next purge. A failure is reported under its caption and rolls back;
    // the entry stays for another try.
    const char* failure = nullptr;
    if (c.ops.LOGOUT(1, {&c.SHELFWRIGHT}) != 0 || c.ops.GET(c.SHELFWRIGHT, entry.POINTER) != 0) {
        failure = kUndoPutCaption;
    } else {
        s.MOV.DELETED = 1;
        if (c.ops.PUT(c.SHELFWRIGHT) != 0) failure = kUndoPutCaption;
    }
    bool leftList = false;
    if (failure == nullptr) {
        DELETEQUEUE(c);
        leftList = true;
        if (c.ops.GET(c.SHELFWRIGHT, entry.OLDPOINTER) != 0) failure = kUndoOldCaption;
    }
    if (failure == nullptr) {
        s.MOV.DELETED = 0;
        if (c.ops.PUT(c.SHELFWRIGHT) != 0) failure = kUndoPutCaption;
    }
    if (failure == nullptr && c.ops.COMMIT() != 0) failure = kUndoPutCaption;
    if (failure != nullptr) {
        c.CHECKERROR(failure);
        // The failure reported is the undo's; the rollback only drops what
        // it had cached, and the file keeps its last commit anyway.
        if (c.ops.inTransaction()) (void)c.ops.ROLLBACK();
        if (c.ops.GET(c.SHELFWRIGHT, entry.POINTER) == 0 && leftList) relist(c);
        return Outcome::KeepEntry;
    }
    // Current again for the list.
    if (c.ops.GET(c.SHELFWRIGHT, entry.OLDPOINTER) != 0) c.CHECKERROR(kUndoOldCaption);
    s.CURRENTPOINTER = entry.OLDPOINTER;
    relist(c);
    reselect(c, entry);
    return Outcome::Done;
}

Outcome undoDelete(MainContext& c, const UndoEntry& entry) {
    ProgramState& s = c.state;
    if (c.ops.GET(c.SHELFWRIGHT, entry.POINTER) != 0) return unreadable(c);
    s.MOV.DELETED = 0;
    if (c.ops.PUT(c.SHELFWRIGHT) != 0) {
        // Still deleted on disk: the list, the form and the entry stay.
        c.CHECKERROR(kUndoDeleteCaption);
        DISPLAYSELECTION(c);
        return Outcome::KeepEntry;
    }
    relist(c);
    reselect(c, entry);
    return Outcome::Done;
}

// Flags every album of the import in one transaction, then lists the
// catalogue again; a failure rolls back and keeps the entry.
Outcome undoImport(MainContext& c, const UndoEntry& entry) {
    ProgramState& s = c.state;
    const auto index = static_cast<std::size_t>(entry.POINTER);
    if (index >= s.IMPORTEDALBUMS.size()) return Outcome::Done;
    const AlbumRecord shown = s.MOV;
    int failed = c.ops.LOGOUT(1, {&c.SHELFWRIGHT});
    for (const std::int32_t pointer : s.IMPORTEDALBUMS[index]) {
        if (failed == 0) failed = c.ops.GET(c.SHELFWRIGHT, pointer);
        if (failed != 0) break;
        s.MOV.DELETED = 1;
        failed = c.ops.PUT(c.SHELFWRIGHT);
    }
    if (failed == 0) failed = c.ops.COMMIT();
    if (failed != 0) {
        c.CHECKERROR(kUndoImportCaption);
        // The failure reported is the undo's; the rollback only drops what
        // it had cached, and the file keeps its last commit anyway.
        if (c.ops.inTransaction()) (void)c.ops.ROLLBACK();
        s.MOV = shown;
        return Outcome::KeepEntry;
    }
    s.IMPORTEDALBUMS[index].clear();
    OPENSHELFWRIGHT(c);
    return Outcome::Done;
}

}  // namespace

void pushImportUndo(MainContext& c, std::vector<std::int32_t> added) {
    ProgramState& s = c.state;
    s.IMPORTEDALBUMS.push_back(std::move(added));
    s.UNDOQUEUE.current = blankUndoEntry();
    s.UNDOQUEUE.current.ACTION = kUndoImport;
    s.UNDOQUEUE.current.POINTER = static_cast<std::int32_t>(s.IMPORTEDALBUMS.size() - 1);
    pushUndoEntry(c);
}

void pushUndoEntry(MainContext& c) {
    ProgramState& s = c.state;
    if (s.UNDOQUEUE.empty()) {
        const UndoEntry entry = s.UNDOQUEUE.current;
        s.UNDOCATALOGUE = catalogueIdentity(c);
        s.UNDOQUEUE.current = entry;
    }
    s.UNDOQUEUE.ADD();
    enableCommand(c.view, kUndoButton, kMenuUndo, true);
}

void undoLast(MainContext& c) {
    ProgramState& s = c.state;
    if (dropForeignUndoEntries(c)) return;
    const std::size_t last = s.UNDOQUEUE.RECORDS();
    if (!s.UNDOQUEUE.GET(last)) return;
    const UndoEntry entry = s.UNDOQUEUE.current;
    Outcome outcome = Outcome::Done;
    switch (entry.ACTION) {
    case kUndoAdd:
    case kUndoDuplicate: outcome = undoAdd(c, entry); break;
    case kUndoSave: outcome = undoSave(c, entry); break;
    case kUndoDelete: outcome = undoDelete(c, entry); break;
    case kUndoImport: outcome = undoImport(c, entry); break;
    default: break;
    }
    if (outcome == Outcome::KeepEntry) return;
    s.UNDOQUEUE.GET(last);
    s.UNDOQUEUE.DELETE();
    MainView& view = c.view;
    if (s.UNDOQUEUE.empty()) {
        s.UNDOCATALOGUE.clear();
        enableCommand(view, kUndoButton, kMenuUndo, false);
    }
    view.focus(kAlbumList);
}

std::string catalogueIdentity(MainContext& c) {
    ProgramState& s = c.state;
    const AlbumRecord buffer = s.MOV;
    std::string identity = s.SHELFWRIGHTFILE.str();
    if (c.ops.SET(c.SHELFWRIGHT) == 0 && c.ops.NEXT(c.SHELFWRIGHT) == 0) {
        identity += "|" + std::to_string(s.MOV.CREATEDDATE.get()) + "|" + std::to_string(s.MOV.CREATEDTIME.get());
    }
    // The album shown is the file's current record again for the commands
    // that follow; the buffer itself comes back from the copy either way.
    if (s.CURRENTPOINTER != 0) (void)c.ops.GET(c.SHELFWRIGHT, s.CURRENTPOINTER);
    s.MOV = buffer;
    return identity;
}

bool dropForeignUndoEntries(MainContext& c) {
    ProgramState& s = c.state;
    if (s.UNDOQUEUE.empty() || catalogueIdentity(c) == s.UNDOCATALOGUE) return false;
    s.UNDOQUEUE.FREE();
    s.UNDOCATALOGUE.clear();
    enableCommand(c.view, kUndoButton, kMenuUndo, false);
    return true;
}

}  // namespace gl::catalog

/*
 * Moves the main window from one album to another. The tab, row, letter and sort handlers let the
 * shown album leave through leaveShownAlbum, then rebuild or search the list, select a row and
 * read its record into the form. MOV is the buffer behind the form and CURRENTRECORD the copy
 * taken when the album was read, so comparing them tells whether something was edited. When a save
 * fails the handler returns before the form is refilled, which keeps the edits.
 */
#include "catalog/browse_selection.h"

#include <algorithm>

#include "catalog/browse_lists.h"
#include "catalog/browse_open.h"
#include "catalog/edit_commands.h"
#include "catalog/find_commands.h"
#include "catalog/pick_lists.h"

namespace gl::catalog {

namespace {

void setSaveEnabled(MainView& w, bool enabled) {
    if (enabled) {
        w.enable(kMenuSave);
        w.enable(kSaveButton);
    } else {
        w.disable(kMenuSave);
        w.disable(kSaveButton);
    }
}

void enableNewAndDuplicate(MainView& w) {
    w.enable(kMenuNew, kMenuDuplicate);
    w.enable(kNewButton, kDuplicateButton);
}

// Steps 3, 5, 6 and 7 of showing the selected row.
void showSelectedAlbum(MainContext& ctx, bool withFindHighlight) {
    ProgramState& s = ctx.state;
    ActRow row;
    const bool haveRow = actRow(s, static_cast<std::size_t>(s.SELECTEDROW), row);
    if (haveRow) {
        s.CURRENTPOINTER = row.POINTER;
        s.LETTER = letterOf(row.SORTKEY);
    }
    // Without a selected row CURRENTPOINTER still names the previous album, so that record is read
    // again.
    if (ctx.ops.GET(ctx.SHELFWRIGHT, s.CURRENTPOINTER) != 0) ctx.CHECKERROR("Can't Select GrooveLedger");
    // This copy is what formUnchanged compares with, so it has to be taken right after the read,
    // before the user can edit MOV.
    s.MOV.copyTo(s.CURRENTRECORD);
    s.CURRENTSORTKEY.set(s.LISTBYSTARS ? s.MOV.ARTISTKEY.raw() : s.MOV.TITLEKEY.raw());
    if (haveRow) s.CURRENTKEYTYPE = row.KEYTYPE;
    s.RECORDCHANGED = 0;
    setSaveEnabled(ctx.view, false);
    // Everything the album shows, but not the list, whose rows stay as they are.
    ctx.view.redraw(kLetterGroup, kAddGraphicButton);
    ctx.view.redraw(kFormPanel, kLastField);
    if (withFindHighlight && s.PENDINGFIND != 0) FINDHIGHLIGHT(s, ctx.view);
    showCoverPicture(ctx);
}

// Removes the category of the selected tab when its list turned out empty.
void dropEmptyCategory(MainContext& ctx) {
    DELETECATEGORY(ctx);
    ctx.selectTab(kAllTab);
}

// Compares raw bytes, so a change of case or of a single blank already counts as an edit.
bool formUnchanged(const ProgramState& s) {
    const auto shown = s.MOV.bytes();
    return std::equal(shown.begin(), shown.end(), s.CURRENTRECORD.begin());
}

}  // namespace

bool leaveShownAlbum(MainContext& ctx, LeaveRule rule) {
    ProgramState& s = ctx.state;
    const bool unchanged = formUnchanged(s);
    if (s.PENDINGADD != 0) {
        // A missing title drops the pending album even when other fields were filled in.
        if (s.MOV.TITLE.blank() || unchanged) {
            DELETEPENDINGADD(ctx);
            return true;
        }
        s.RECORDCHANGED = 1;  // filled in: it becomes an album
    }
    // By this point a pending album has RECORDCHANGED set and differs from its copy, so it goes on
    // to SAVERECORD under either rule.
    if (!s.RECORDCHANGED || (rule == LeaveRule::SaveIfChanged && unchanged && s.PENDINGADD == 0)) return true;
    return SAVERECORD(ctx);
}

void reselectShownAlbum(MainContext& ctx) {
    ProgramState& s = ctx.state;
    if (!sameText(selectedTabLabel(s), s.CURRENTTEXT)) {
        if (const int tab = tabWithText(s, s.CURRENTTEXT.str())) ctx.selectTab(tab);
    }
    // Matches by record pointer, since two albums can share the same sort text. If no row has the
    // pointer, the selection stays where it is.
    ActRow row;
    for (std::size_t i = 1; i <= actRecords(s); ++i) {
        if (actRow(s, i, row) && row.POINTER == s.CURRENTPOINTER) {
            ctx.selectRow(static_cast<int>(i));
            return;
        }
    }
}

void SELECTCURRENTENTRY(MainContext& ctx) {
    ProgramState& s = ctx.state;
    // NEWSORTKEY is copied into CURRENTSORTKEY, so the new text remains the current one even when
    // no row matches it.
    if (!s.NEWSORTKEY.blank()) s.CURRENTSORTKEY = s.NEWSORTKEY;
    if (const std::size_t row = firstActRowWith(s, s.CURRENTSORTKEY.raw()); row != 0) {
        ctx.selectRow(static_cast<int>(row));
    }
    showCoverPicture(ctx);
}

void DISPLAYSELECTION(MainContext& ctx) {
    ProgramState& s = ctx.state;
    if (s.ALLQUEUE.empty()) return;
    s.TOTALENTRIES = static_cast<std::int32_t>(s.ALLQUEUE.RECORDS());
    // The catalogue has albums but the chosen category has none left: its tab goes and ALL is
    // selected before a row is read.
    if (actRecords(s) == 0 && !sameText("ALL", s.CURRENTTEXT)) dropEmptyCategory(ctx);
    showSelectedAlbum(ctx, true);
}

void showCoverPicture(MainContext& ctx) {
    ProgramState& s = ctx.state;
    MainView& w = ctx.view;
    const std::string path = s.MOV.GRAPHICFILE.str();
    // A picture that cannot be shown (moved, deleted, unreadable) gets the
    // placeholder that says so; the box's tip names the file either way.
    std::optional<PictureSize> natural = w.showCover(path.empty() ? std::string("noimage.gif") : path);
    if (!natural) natural = w.showCover("notfound.gif");
    w.setCoverTip(path);
    // Width and height are limited separately: a picture of 160 x 50 is shown as 80 x 50. If the
    // placeholder fails too, the default PictureSize is used.
    s.IWIDTH = std::min(natural.value_or(PictureSize{}).width, kCoverMaxWidth);
    s.IHEIGHT = std::min(natural.value_or(PictureSize{}).height, kCoverMaxHeight);
    w.setCoverSize(PictureSize{s.IWIDTH, s.IHEIGHT});
}

void sheetNewSelection(MainContext& ctx) {
    ProgramState& s = ctx.state;
    MainView& w = ctx.view;
    // Choosing a tab ends a pending find. This comes first because removing its tab can shift the
    // others, and SELECTEDTAB is read below.
    if (s.PENDINGFIND != 0) {
        ctx.removeTab(s.PENDINGFIND);
        s.PENDINGFIND = 0;
        if (!s.UNDOQUEUE.empty()) {
            w.enable(kMenuUndo);
            w.enable(kUndoButton);
        }
    }
    const std::int16_t shownTab = s.CURRENTTAB;
    s.CURRENTTAB = s.SELECTEDTAB;
    // The chosen tab is remembered by its text, as tab numbers may no longer fit after the save
    // below.
    const std::string text = selectedTabLabel(s);
    if (sameText(text, s.CURRENTTEXT)) return;
    // The album leaves under the tab it was shown in, so that a save that
    // adds a category tab keeps that view right; then the chosen tab, by its
    // text, since the save may have moved it.
    if (const int shown = tabWithText(s, s.CURRENTTEXT.str()); shown != 0 && (s.PENDINGADD != 0 || s.RECORDCHANGED)) {
        ctx.selectTab(shown);
        if (!leaveShownAlbum(ctx)) {
            // The shown tab is selected again by now, so CURRENTTAB returns to its old value and
            // the form keeps the edits.
            s.CURRENTTAB = shownTab;
            return;
        }
        ctx.selectTab(tabWithText(s, text) != 0 ? tabWithText(s, text) : kAllTab);
        s.CURRENTTAB = s.SELECTEDTAB;
    }
    if (text == "ALL") {
        s.CURRENTTEXT.set("ALL");
        showList(ctx, false, sortColumn(s));
    } else {
        s.CURRENTTEXT.set(text);
        showList(ctx, true, sortColumn(s));
        BUILDTABQUEUE(ctx);
        // A category without albums is removed, and the handler stops before selecting a row that
        // does not exist.
        if (s.TABQUEUE.empty()) {
            dropEmptyCategory(ctx);
            return;
        }
    }
    ctx.showRowsAgain();
    ctx.selectRow(1);
    DISPLAYSELECTION(ctx);
    enableNewAndDuplicate(w);
}

void listNewSelection(MainContext& ctx) {
    ProgramState& s = ctx.state;
    ActRow row;
    // Holds the sort text of the clicked row while the old album is saved, because
    // SELECTCURRENTENTRY prefers it to CURRENTSORTKEY. Both ways out clear it, or a later call
    // would jump back to this row.
    if (actRow(s, static_cast<std::size_t>(s.SELECTEDROW), row)) s.NEWSORTKEY.set(row.SORTKEY);
    if (!leaveShownAlbum(ctx)) {
        s.NEWSORTKEY.clear();
        reselectShownAlbum(ctx);
        return;
    }
    DISPLAYSELECTION(ctx);
    s.NEWSORTKEY.clear();
}

void listAlertKey(MainContext& ctx, int key) {
    if (key == platform::kInsertKey) ctx.view.post(platform::EventKind::Accepted, kMenuNew);
    if (key == platform::kDeleteKey) ctx.view.post(platform::EventKind::Accepted, kMenuDelete);
}

void letterAccepted(MainContext& ctx) {
    ProgramState& s = ctx.state;
    if (!leaveShownAlbum(ctx)) return;
    const std::size_t rows = actRecords(s);
    if (rows == 0) return;
    // Starts at the last row, the answer when no row reaches the letter. With rows under A, C and
    // F, letter D selects row 3 (F), and Z also ends on row 3. The rows must be in ascending sort
    // order for the first hit to be the nearest.
    std::size_t target = rows;
    ActRow row;
    for (std::size_t i = 1; i <= rows; ++i) {
        if (actRow(s, i, row) && letterOf(row.SORTKEY) >= s.LETTER) {
            target = i;
            break;
        }
    }
    ctx.selectRow(static_cast<int>(target));
    DISPLAYSELECTION(ctx);
}

// LISTBYSTARS already holds the new choice on entry, which is why a failed save flips it back and
// redraws the box. The reread has to come before the tab's list is built, since it puts ALLQUEUE
// in the new order.
void sortByArtistAccepted(MainContext& ctx) {
    ProgramState& s = ctx.state;
    MainView& w = ctx.view;
    if (!leaveShownAlbum(ctx)) {
        s.LISTBYSTARS = s.LISTBYSTARS ? 0 : 1;  // the order stays as it was
        w.redraw(kSortByArtist);
        return;
    }
    REREADFORSORT(ctx);
    s.CURRENTTAB = s.SELECTEDTAB;
    const std::string text = selectedTabLabel(s);
    if (text == "ALL") {
        showList(ctx, false, sortColumn(s));
    } else {
        s.CURRENTTEXT.set(text);
        showList(ctx, true, sortColumn(s));
        BUILDTABQUEUE(ctx);
    }
    ctx.showRowsAgain();
    ctx.selectRow(1);
    if (actRecords(s) > 0) showSelectedAlbum(ctx, false);
    enableNewAndDuplicate(w);
    w.enable(kSortByArtist);
}

}  // namespace gl::catalog

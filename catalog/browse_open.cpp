#include "catalog/browse_open.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "catalog/browse_lists.h"
#include "catalog/browse_selection.h"
#include "catalog/open_problem.h"
#include "catalog/pick_lists.h"

namespace gl::catalog {

namespace {

// Names looked up as they lie in the record: a name already gathered
// costs no copy.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using Names = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// The text without its padding blanks, passed over eight at a time.
std::string_view withoutPadding(std::string_view text) {
    constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::size_t n = text.size();
    while (n >= 8 && std::memcmp(text.data() + n - 8, kBlanks, 8) == 0) n -= 8;
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

template <std::size_t N>
void gatherName(Names& names, const Text<N>& field) {
    const std::string_view name = withoutPadding(field.raw());
    if (!name.empty() && !names.contains(name)) names.emplace(name);
}

struct Scan {
    BlockList<AllEntry> albums;
    // Each name once: the pick lists keep each once, and 100,000 copies of
    // a few hundred names would only add to the memory of the open.
    Names categories;
    Names artists;
};

// Reads every record after the header in record order, deleting those that
// are flagged or untitled, inside a transaction of its own.
Scan readAndPurge(MainContext& ctx) {
    storage::FileOps& ops = ctx.ops;
    storage::FileDeclaration& file = ctx.SHELFWRIGHT;
    AlbumRecord& album = ctx.state.MOV;
    Scan scan;
    // Without the transaction (a catalogue that is not open) the reads
    // below fail as well and the lists stay empty.
    (void)ops.LOGOUT(1, {&file});
    if (ops.SET(file) == 0 && ops.NEXT(file) == 0) {  // the catalogue header record
        for (;;) {
            if (ops.NEXT(file) != 0) break;
            if (album.DELETED != 0 || album.TITLE.blank()) {
                // A record that cannot be removed now stays flagged and
                // goes at the next open; it is never listed.
                (void)ops.DELETE(file);
                continue;
            }
            gatherName(scan.categories, album.CATEGORY);
            gatherName(scan.artists, album.ARTIST);
            scan.albums.push_back(allEntryOf(album, ops.POINTER(file)));
        }
    }
    // A purge that does not commit leaves the flagged records in the file
    // for the next open; the lists are right either way.
    if (ops.inTransaction()) (void)ops.COMMIT();
    return scan;
}

// After a failed open: the file is there and may be written, so the refusal
// is another program holding it (it opened it denying writes to others).
bool heldElsewhere(const MainContext& ctx, int openError) {
    constexpr int kAccessDenied = 5;
    if (openError != kAccessDenied) return false;
    std::error_code error;
    const std::filesystem::path path = ctx.SHELFWRIGHT.name();
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return false;
    return (status.permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

}  // namespace

std::string inUseText(const std::string& path) {
    return "The GrooveLedger file " + path +
           " is in use by another program, so it is not opened here. Choose Yes to open a different GrooveLedger "
           "file, or No to create a new one.";
}

std::string notOpenedText(const std::string& path, const std::string& problem) {
    return "The GrooveLedger file " + path + " cannot be opened: " + problem +
           ". Choose Yes to open a different GrooveLedger file, or No to create a new one.";
}

void OPENSHELFWRIGHT(MainContext& ctx) {
    ProgramState& s = ctx.state;
    MainView& w = ctx.view;

    // The caption shows the program's name without the quote marks and the
    // run of padding blanks the stored title carries.
    std::string name = s.TITLESTRING.str();
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    w.setCaption(name + " (" + s.SHELFWRIGHTFILE.str() + ")");
    s.CURRENTTEXT.set("ALL");
    w.enable(kMenuNew, kMenuDuplicate);
    w.enable(kNewButton, kDuplicateButton);
    s.LISTBYSTARS = 0;
    showList(ctx, false, ActColumn::TITLEKEY);

    // A find tab follows the category tabs; it goes too, or its number would
    // block the category tabs about to be created.
    if (s.PENDINGFIND != 0) {
        ctx.removeTab(s.PENDINGFIND);
        s.PENDINGFIND = 0;
        if (!s.UNDOQUEUE.empty()) {
            w.enable(kMenuUndo);
            w.enable(kUndoButton);
        }
    }
    for (std::size_t i = 1; i <= s.CATEGORYQUEUE.RECORDS(); ++i) ctx.removeTab(kAllTab + static_cast<int>(i));
    s.CATEGORYQUEUE.FREE();
    s.ARTISTQUEUE.FREE();
    // A pending new album is a flagged record: the purge below removes it.
    s.PENDINGADD = 0;

    // A catalogue that cannot be opened shows as an empty list; one that
    // another program holds is said so.
    const int openError = ctx.ops.OPEN(ctx.SHELFWRIGHT, storage::kProgramOpenMode);
    s.SHELFWRIGHTINUSE = heldElsewhere(ctx, openError);
    s.SHELFWRIGHTPROBLEM.clear();
    // An open refused because the catalogue is open already (the start-up's
    // first choice opened it) leaves it open: nothing to say then.
    if (openError != 0 && !s.SHELFWRIGHTINUSE && !(ctx.SHELFWRIGHT.state & storage::kOpen)) {
        s.SHELFWRIGHTPROBLEM = openProblemText(ctx.ops.errors(), ctx.SHELFWRIGHT.name());
    }
    if (s.SHELFWRIGHTINUSE) {
        // The window must not pretend to show that catalogue, and there is
        // nothing to add albums to.
        w.setCaption(std::string(s.TITLESTRING.raw()) + " (" + s.SHELFWRIGHTFILE.str() + ") - " + kInUseCaption);
        w.disable(kMenuNew, kMenuDuplicate);
        w.disable(kNewButton, kDuplicateButton);
    }
    ctx.settings.writeEntry("CurrentFile", "ShelfwrightFile", s.SHELFWRIGHTFILE.str(), "Grooveledger.ini");
    if (ctx.SHELFWRIGHT.state & storage::kOpen) ctx.run(ctx.routines.CATALOGUEOPENED);

    s.ALLQUEUE.FREE();
    s.TABQUEUE.FREE();
    Scan scan = readAndPurge(ctx);
    fillAllQueue(s, std::move(scan.albums));
    fillCategories(s, {scan.categories.begin(), scan.categories.end()});
    fillArtists(s, {scan.artists.begin(), scan.artists.end()});
    // With no album to show, the form must not keep the last record read,
    // which may be one just purged or one of the previous catalogue.
    if (s.ALLQUEUE.empty()) s.MOV.clear();

    for (std::size_t i = 1; i <= s.CATEGORYQUEUE.RECORDS(); ++i) {
        const int tab = kAllTab + static_cast<int>(i);
        w.addTab(tab, s.CATEGORYQUEUE.at(i).CATEGORY.str());
    }

    ctx.selectTab(kAllTab);
    s.CURRENTTAB = kAllTab;
    ctx.showRowsAgain();
    ctx.selectRow(1);
    s.TOTALENTRIES = static_cast<std::int32_t>(s.ALLQUEUE.RECORDS());
    DISPLAYSELECTION(ctx);
    w.redraw();
}

void REREADFORSORT(MainContext& ctx) {
    ProgramState& s = ctx.state;
    s.ALLQUEUE.FREE();
    Scan scan = readAndPurge(ctx);
    fillAllQueue(s, std::move(scan.albums));
}

}  // namespace gl::catalog

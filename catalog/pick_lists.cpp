/*
 * Keeps the category and artist lists sorted and free of duplicates, and the sheet's tabs in step
 * with the categories. The category at position p of CATEGORYQUEUE belongs to tab kAllTab + p, so
 * a change of order means new tab texts. INSERTCATEGORY and DELETECATEGORY change one entry taken
 * from the record buffer or the current tab, add or remove a tab at the end and relabel; the fill
 * functions rebuild a whole list and leave the tabs alone.
 */
#include "catalog/pick_lists.h"

#include <algorithm>

#include "catalog/text_compare.h"

namespace gl::catalog {

namespace {

template <typename Entry, auto Field>
bool lessBy(const Entry& a, const Entry& b) {
    return compareText((a.*Field).raw(), (b.*Field).raw()) < 0;
}

// Inserts the value at its sorted place unless it is blank or present;
// true when it was inserted.
template <typename Entry, auto Field, std::size_t N>
bool insertDistinct(Queue<Entry>& queue, const Text<N>& value) {
    if (value.blank()) return false;
    const auto& entries = queue.entries();
    // The value goes into the queue's current entry first, because both the search and ADDSORTED
    // compare against that entry.
    queue.current.*Field = Text<N>{};
    (queue.current.*Field).set(value.raw());
    // The search finds the first entry not less than the value, so a duplicate can only stand at
    // that place. This holds only while the queue is sorted by the same comparison. Adding Folk to
    // Blues, Jazz, Rock gives index 1, where Jazz differs, so Folk is inserted.
    const std::size_t at =
        entries.partitionPoint([&queue](const Entry& entry) { return lessBy<Entry, Field>(entry, queue.current); });
    if (at < entries.size() && compareText((entries[at].*Field).raw(), value.raw()) == 0) return false;
    queue.ADDSORTED(lessBy<Entry, Field>);
    return true;
}

template <typename Entry, auto Field>
void fillDistinct(Queue<Entry>& queue, std::vector<std::string> values) {
    // Sorting comes first because unique drops only neighbouring equals, and because the entries
    // are added below in this order, which insertDistinct later relies on.
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return compareText(a, b) < 0; });
    values.erase(std::unique(values.begin(), values.end(),
                             [](const std::string& a, const std::string& b) { return compareText(a, b) == 0; }),
                 values.end());
    queue.FREE();
    for (const std::string& value : values) {
        if (compareText(value, "") == 0) continue;
        (queue.current.*Field).set(value);
        queue.ADD();
    }
}

}  // namespace

void INSERTCATEGORY(MainContext& ctx) {
    ProgramState& s = ctx.state;
    if (!insertDistinct<CategoryEntry, &CategoryEntry::CATEGORY>(s.CATEGORYQUEUE, s.MOV.CATEGORY)) return;
    // The count already includes the new entry: a third category adds tab kAllTab + 3, even when
    // its name sorts first. Relabelling then puts each name on its own tab.
    const int tab = kAllTab + static_cast<int>(s.CATEGORYQUEUE.RECORDS());
    ctx.view.addTab(tab, "");
    RENAMECATEGORIES(ctx);
}

void INSERTARTIST(MainContext& ctx) {
    insertDistinct<ArtistEntry, &ArtistEntry::ARTIST>(ctx.state.ARTISTQUEUE, ctx.state.MOV.ARTIST);
}

void RENAMECATEGORIES(MainContext& ctx) {
    const auto& categories = ctx.state.CATEGORYQUEUE;
    for (std::size_t i = 1; i <= categories.RECORDS(); ++i) {
        ctx.view.setTabText(kAllTab + static_cast<int>(i), categories.at(i).CATEGORY.str());
    }
}

void DELETECATEGORY(MainContext& ctx) {
    ProgramState& s = ctx.state;
    const int position = s.CURRENTTAB - kAllTab;
    // The ALL tab gives position 0 and is refused. A successful GET also makes the entry current
    // for the DELETE that follows.
    if (position < 1 || !s.CATEGORYQUEUE.GET(static_cast<std::size_t>(position))) return;
    s.CATEGORYQUEUE.DELETE();
    // The queue is one shorter by now, hence the + 1: of four categories three remain, and tab
    // kAllTab + 4 goes, whichever category was deleted.
    ctx.removeTab(kAllTab + 1 + static_cast<int>(s.CATEGORYQUEUE.RECORDS()));
    RENAMECATEGORIES(ctx);
}

void fillCategories(ProgramState& state, std::vector<std::string> categories) {
    fillDistinct<CategoryEntry, &CategoryEntry::CATEGORY>(state.CATEGORYQUEUE, std::move(categories));
}

void fillArtists(ProgramState& state, std::vector<std::string> artists) {
    fillDistinct<ArtistEntry, &ArtistEntry::ARTIST>(state.ARTISTQUEUE, std::move(artists));
}

int lastTab(const ProgramState& state) {
    return kAllTab + static_cast<int>(state.CATEGORYQUEUE.RECORDS()) + (state.PENDINGFIND != 0 ? 1 : 0);
}

std::string tabLabel(const ProgramState& state, int tab) {
    if (tab == kAllTab) return "ALL";
    if (state.PENDINGFIND != 0 && tab == state.PENDINGFIND) return state.FINDTABTEXT;
    const int category = tab - kAllTab;
    if (category < 1 || category > static_cast<int>(state.CATEGORYQUEUE.RECORDS())) return {};
    return state.CATEGORYQUEUE.at(static_cast<std::size_t>(category)).CATEGORY.str();
}

// The search starts at the ALL tab and takes the first match, so a category named ALL is never the
// one found. 0 means no tab has the text.
int tabWithText(const ProgramState& state, const std::string& text) {
    for (int tab = kAllTab; tab <= lastTab(state); ++tab) {
        if (compareText(tabLabel(state, tab), text) == 0) return tab;
    }
    return 0;
}

}  // namespace gl::catalog

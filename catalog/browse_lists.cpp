#include "catalog/browse_lists.h"

#include <algorithm>
#include <cstdint>

#include "platform/code_page.h"

namespace gl::catalog {

namespace {

const Text<150>& columnOf(const TabEntry& entry, ActColumn column) {
    switch (column) {
    case ActColumn::STARKEY: return entry.STARKEY;
    case ActColumn::SORTKEY: return entry.SORTKEY;
    case ActColumn::TITLEKEY: break;
    }
    return entry.TITLEKEY;
}

// ALLQUEUE is shown by title or by artist; its entries carry no other sort
// text, so that column reads blank.
const Text<150>& columnOf(const AllEntry& entry, ActColumn column) {
    static const Text<150> kBlank = [] {
        Text<150> blank;
        blank.clear();
        return blank;
    }();
    switch (column) {
    case ActColumn::STARKEY: return entry.STARKEY;
    case ActColumn::SORTKEY: return kBlank;
    case ActColumn::TITLEKEY: break;
    }
    return entry.TITLEKEY;
}

template <typename Entry>
bool readRow(const Queue<Entry>& queue, ActColumn column, std::size_t row, ActRow& out) {
    if (row < 1 || row > queue.RECORDS()) return false;
    const Entry& entry = queue.at(row);
    out.POINTER = entry.POINTER;
    out.SORTKEY = std::string(columnOf(entry, column).raw());
    out.KEYTYPE = entry.KEYTYPE;
    return true;
}

template <typename Entry>
std::string_view sortTextOf(const Queue<Entry>& queue, ActColumn column, std::size_t row) {
    return columnOf(queue.at(row), column).raw();
}

// The order of the column, where the list's entry type watches it.
template <typename Entry>
bool listInColumnOrder(const Queue<Entry>& queue, ActColumn column) {
    std::size_t order = kTitleOrder;
    switch (column) {
    case ActColumn::STARKEY: order = kArtistOrder; break;
    case ActColumn::SORTKEY: order = kSortTextOrder; break;
    case ActColumn::TITLEKEY: break;
    }
    return order < BlockListTraits<Entry>::kOrders && queue.entries().inOrder(order);
}

template <typename Entry>
std::size_t firstRowWith(const Queue<Entry>& queue, ActColumn column, std::string_view sortText) {
    const BlockList<Entry>& entries = queue.entries();
    // In a list sorted by the column the equal texts stand together, so the
    // first of them is where a binary search lands.
    if (listInColumnOrder(queue, column)) {
        const std::size_t at = entries.partitionPoint(
            [&](const Entry& entry) { return compareText(columnOf(entry, column).raw(), sortText) < 0; });
        if (at < entries.size() && compareText(columnOf(entries[at], column).raw(), sortText) == 0) return at + 1;
        return 0;
    }
    std::size_t row = 1;
    for (const Entry& entry : entries) {
        if (compareText(columnOf(entry, column).raw(), sortText) == 0) return row;
        ++row;
    }
    return 0;
}

}  // namespace

std::string_view actSortText(const ProgramState& state, std::size_t row) {
    return state.ACTQUEUEISTAB ? sortTextOf(state.TABQUEUE, state.ACTCOLUMN, row)
                               : sortTextOf(state.ALLQUEUE, state.ACTCOLUMN, row);
}

std::size_t actRecords(const ProgramState& state) {
    return state.ACTQUEUEISTAB ? state.TABQUEUE.RECORDS() : state.ALLQUEUE.RECORDS();
}

bool actRow(const ProgramState& state, std::size_t row, ActRow& out) {
    return state.ACTQUEUEISTAB ? readRow(state.TABQUEUE, state.ACTCOLUMN, row, out)
                               : readRow(state.ALLQUEUE, state.ACTCOLUMN, row, out);
}

std::size_t firstActRowWith(const ProgramState& state, std::string_view sortText) {
    return state.ACTQUEUEISTAB ? firstRowWith(state.TABQUEUE, state.ACTCOLUMN, sortText)
                               : firstRowWith(state.ALLQUEUE, state.ACTCOLUMN, sortText);
}

void showList(MainContext& ctx, bool tabQueue, ActColumn column) {
    ctx.state.ACTQUEUEISTAB = tabQueue;
    ctx.state.ACTCOLUMN = column;
    ctx.view.showAlbumList(ctx.actList);
    ctx.state.SELECTEDROW = 0;
}

ActColumn sortColumn(const ProgramState& state) { return state.LISTBYSTARS ? ActColumn::STARKEY : ActColumn::TITLEKEY; }

std::int32_t letterOf(std::string_view sortText) {
    const char first = sortText.empty() ? ' ' : sortText.front();
    // An accented letter counts for its plain letter: "Émile" belongs to E.
    if (const char letter = platform::baseLetterOfCodePage(first); letter != 0) return letter - 64;
    return static_cast<std::int32_t>(static_cast<unsigned char>(platform::upperOfCodePage(first))) - 64;
}

namespace {
// The text ALLQUEUE is sorted by.
std::string_view allQueueText(const ProgramState& state, const AllEntry& entry) {
    return state.LISTBYSTARS ? entry.STARKEY.raw() : entry.TITLEKEY.raw();
}

// Eight bytes of a text from `from` on, blank-padded, as one number: where
// the numbers of two texts differ, they order as compareText orders the texts.
std::uint64_t bytesAt(std::string_view text, std::size_t from) {
    std::uint64_t part = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        part = part << 8 | static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
    }
    return part;
}
}  // namespace

bool allQueueLess(const ProgramState& state, const AllEntry& a, const AllEntry& b) {
    return compareText(allQueueText(state, a), allQueueText(state, b)) < 0;
}

AllEntry allEntryOf(const AlbumRecord& album, std::int32_t pointer) {
    AllEntry entry;
    entry.CATEGORY.set(album.CATEGORY.raw());
    entry.POINTER = pointer;
    entry.TITLEKEY.set(album.TITLEKEY.raw());
    entry.STARKEY.set(album.ARTISTKEY.raw());
    return entry;
}

void sortAllQueue(ProgramState& state) {
    // The list counts its neighbours out of either order, so one in order
    // (as after every sorted insertion) is known to be without a look at it.
    if (state.ALLQUEUE.entries().inOrder(state.LISTBYSTARS ? kArtistOrder : kTitleOrder)) return;
    state.ALLQUEUE.SORT([&state](const AllEntry& a, const AllEntry& b) { return allQueueLess(state, a, b); });
}

void bindShownList(MainContext& ctx) {
    const ProgramState& s = ctx.state;
    if (s.PENDINGFIND != 0 && s.CURRENTTAB == s.PENDINGFIND) {
        showList(ctx, true, ActColumn::SORTKEY);
    } else {
        showList(ctx, !sameText("ALL", s.CURRENTTEXT), sortColumn(s));
    }
}

void fillAllQueue(ProgramState& state, BlockList<AllEntry> entries) {
    // The entries are large, so their positions are sorted, each beside the
    // first bytes of its text: most comparisons end there, without a look
    // at the entries. Equal texts keep the order given, by position.
    // (Titles often begin alike, "The ...": sixteen bytes tell most apart.)
    struct Sorted {
        std::uint64_t head;
        std::uint64_t next;
        std::size_t at;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(entries.size());
    for (const AllEntry& entry : entries) {
        const std::string_view text = allQueueText(state, entry);
        sorted.push_back({bytesAt(text, 0), bytesAt(text, 8), sorted.size()});
    }
    std::sort(sorted.begin(), sorted.end(), [&state, &entries](const Sorted& a, const Sorted& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.next != b.next) return a.next < b.next;
        const int order = compareText(allQueueText(state, entries[a.at]), allQueueText(state, entries[b.at]));
        return order != 0 ? order < 0 : a.at < b.at;
    });
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) order[i] = sorted[i].at;
    std::vector<Sorted>().swap(sorted);
    // The entries move to their sorted places in the blocks they were read
    // into: at no time are they held twice (100,000 albums take some 54 MB).
    entries.permute(std::move(order));
    state.ALLQUEUE.assign(std::move(entries));
}

void INSERTQUEUE(MainContext& ctx) {
    ProgramState& s = ctx.state;
    s.ALLQUEUE.current = allEntryOf(s.MOV, ctx.ops.POINTER(ctx.SHELFWRIGHT));
    s.ALLQUEUE.ADDSORTED([&s](const AllEntry& a, const AllEntry& b) { return allQueueLess(s, a, b); });
}

void DELETEQUEUE(MainContext& ctx) {
    ProgramState& s = ctx.state;
    const std::int32_t pointer = ctx.ops.POINTER(ctx.SHELFWRIGHT);
    // The list finds the entries with that record number without a walk
    // over it; each removal moves the later matches one place up.
    const std::vector<std::size_t> matches = s.ALLQUEUE.entries().positionsOf(pointer);
    for (std::size_t removed = 0; removed < matches.size(); ++removed) {
        s.ALLQUEUE.GET(matches[removed] + 1 - removed);
        s.ALLQUEUE.DELETE();
    }
    if (!sameText("ALL", s.CURRENTTEXT)) BUILDTABQUEUE(ctx);
}

void BUILDTABQUEUE(MainContext& ctx) {
    ProgramState& s = ctx.state;
    s.TABQUEUE.FREE();
    for (const AllEntry& entry : s.ALLQUEUE.entries()) {
        if (compareText(entry.CATEGORY.raw(), s.CURRENTTEXT.raw()) != 0) continue;
        TabEntry& copy = s.TABQUEUE.current;
        copy.POINTER = entry.POINTER;
        copy.SORTKEY.clear();
        copy.STARKEY = entry.STARKEY;
        copy.TITLEKEY = entry.TITLEKEY;
        copy.KEYTYPE = entry.KEYTYPE;
        s.TABQUEUE.ADD();
    }
    if (s.TABQUEUE.empty()) {
        ctx.selectTab(kAllTab);
        ctx.view.post(platform::EventKind::NewSelection, kSheet);
    }
}

}  // namespace gl::catalog

// The browse lists of the main window: ALLQUEUE (every live album, in
// title-first or artist-first order), TABQUEUE (one category, or a find's
// result) and the ACTQUEUE references that say which of them the list box
// shows and through which field. Texts compare byte by byte with blank
// padding, letter case significant (compareText).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/browse_context.h"
#include "catalog/text_compare.h"

namespace gl::catalog {

// One row of the shown list, read through the ACT references.
struct ActRow {
    std::int32_t POINTER = 0;
    std::string SORTKEY;  // the shown field, blank-padded to 150
    std::uint8_t KEYTYPE = 0;
};

// Number of rows of the shown list, and row `row` (from 1); false when out of range.
std::size_t actRecords(const ProgramState& state);
bool actRow(const ProgramState& state, std::size_t row, ActRow& out);
// The shown field of row `row` (from 1 to actRecords), where it lies.
std::string_view actSortText(const ProgramState& state, std::size_t row);
// The first row of the shown list whose sort text equals `sortText`; 0 when none.
std::size_t firstActRowWith(const ProgramState& state, std::string_view sortText);

// Sets the ACT references and binds the list box to them: the category list
// (TABQUEUE) or the whole catalogue (ALLQUEUE), through `column`.
void showList(MainContext& ctx, bool tabQueue, ActColumn column);
// The column the current sort order shows (artist-first while Sort by Artist is on).
ActColumn sortColumn(const ProgramState& state);

// The letter value of a sort text: its first character upper-cased, minus 64
// (A and a are 1; digits and marks fall outside 1 to 26). An accented letter
// gives its plain letter's value (É and é are 5).
std::int32_t letterOf(std::string_view sortText);

// ALLQUEUE's order for the current sort: by ALL:STARKEY while Sort by Artist
// is on, else by ALL:TITLEKEY.
bool allQueueLess(const ProgramState& state, const AllEntry& a, const AllEntry& b);

// An ALLQUEUE entry for the album in the record buffer with that record number.
AllEntry allEntryOf(const AlbumRecord& album, std::int32_t pointer);

// Puts ALLQUEUE back in the order of the current sort text.
void sortAllQueue(ProgramState& state);
// Binds the list box to the list and column the selected view calls for:
// TAB:SORTKEY while the find tab is selected, else the category list or the
// whole catalogue through the current sort's column.
void bindShownList(MainContext& ctx);

// Replaces ALLQUEUE by the entries, sorted for the current order in
// O(n log n); entries with equal sort text keep the order given.
void fillAllQueue(ProgramState& state, BlockList<AllEntry> entries);

// INSERTQUEUE: the album in the record buffer, with the record number of the
// catalogue's current record, joins ALLQUEUE at its sorted place.
void INSERTQUEUE(MainContext& ctx);
// DELETEQUEUE: every ALLQUEUE entry with the catalogue's current record
// number leaves it; a category view is rebuilt.
void DELETEQUEUE(MainContext& ctx);
// BUILDTABQUEUE: TABQUEUE = the ALLQUEUE entries of category CURRENTTEXT, in
// ALLQUEUE order. When none is left the "ALL" tab is selected and a
// new-selection event is posted to the sheet, whose handler switches the view.
void BUILDTABQUEUE(MainContext& ctx);

// True when the text equals the fixed text, trailing blanks not counting.
template <std::size_t N>
bool sameText(std::string_view text, const Text<N>& fixed) {
    return compareText(text, fixed.raw()) == 0;
}

}  // namespace gl::catalog

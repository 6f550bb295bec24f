#include "catalog/loan_commands.h"

#include <string>

#include "catalog/browse_lists.h"
#include "catalog/browse_selection.h"
#include "catalog/catalogue_scan.h"
#include "catalog/edit_commands.h"

namespace gl::catalog {

namespace {

// Runs the scan with the record buffer put back afterwards, so the form
// keeps showing (and saving) the album it shows.
int scanKeepingShownAlbum(MainContext& ctx, const AlbumVisitor& visit) {
    const AlbumRecord shown = ctx.state.MOV;
    const int code = forEachListedAlbum(ctx.ops, ctx.SHELFWRIGHT, ctx.state.MOV, visit);
    ctx.state.MOV = shown;
    return code;
}

// Row (from 1) of the shown list whose album has that record number, or 0.
int rowOf(const ProgramState& s, std::int32_t pointer) {
    const std::size_t rows = actRecords(s);
    ActRow row;
    for (std::size_t i = 1; i <= rows; ++i) {
        if (actRow(s, i, row) && row.POINTER == pointer) return static_cast<int>(i);
    }
    return 0;
}

// Saves the record buffer as the shown album's new version, as Save does.
bool saveShown(MainContext& ctx) {
    ctx.state.RECORDCHANGED = 1;
    return saveAlbum(ctx);
}

}  // namespace

int gatherStatistics(MainContext& ctx, CollectionStatistics& out) {
    StatisticsTally tally;
    const int code = scanKeepingShownAlbum(ctx, [&tally](std::int32_t, const AlbumRecord& album) { tally.add(album); });
    out = tally.result();
    return code;
}

int gatherLoans(MainContext& ctx, std::int32_t today, int overdueDays, std::vector<Loan>& out) {
    out.clear();
    const int code = scanKeepingShownAlbum(ctx, [&](std::int32_t pointer, const AlbumRecord& album) {
        if (auto loan = loanOf(album, pointer, today, overdueDays)) out.push_back(std::move(*loan));
    });
    sortOldestFirst(out);
    return code;
}

bool showListedAlbum(MainContext& ctx, std::int32_t pointer) {
    ProgramState& s = ctx.state;
    // Saving from the find tab is not possible, so the album is shown in
    // the ALL tab when the find tab, or a category without it, is shown.
    if (rowOf(s, pointer) == 0 || s.PENDINGFIND != 0) {
        ctx.selectTab(kAllTab);
        sheetNewSelection(ctx);
    }
    const int row = rowOf(s, pointer);
    if (row == 0) return false;
    ctx.selectRow(row);
    listNewSelection(ctx);
    return s.CURRENTPOINTER == pointer;
}

bool markReturned(MainContext& ctx, std::int32_t pointer) {
    if (!showListedAlbum(ctx, pointer)) return false;
    ctx.state.MOV.LENTTO.clear();
    ctx.state.MOV.LENDDATE.clear();
    return saveShown(ctx);
}

bool lendShownAlbum(MainContext& ctx, std::string_view borrower, std::int32_t today) {
    ProgramState& s = ctx.state;
    if (s.CURRENTPOINTER == 0 || s.PENDINGADD != 0 || s.PENDINGFIND != 0) return false;
    s.MOV.LENTTO.set(borrower);
    s.MOV.LENDDATE.set(std::to_string(today));
    return saveShown(ctx);
}

}  // namespace gl::catalog

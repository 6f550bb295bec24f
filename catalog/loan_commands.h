// The commands of the statistics and loans windows on the open catalogue:
// gathering the figures and the loans in one pass over the file, and lending
// or taking back an album, each an ordinary save (a new version, undone like
// any other save).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "catalog/browse_context.h"
#include "catalog/collection_stats.h"
#include "catalog/loans.h"

namespace gl::catalog {

// One pass over the open catalogue; the album shown stays in the record
// buffer. 0, or the error code of the read that failed.
[[nodiscard]] int gatherStatistics(MainContext& ctx, CollectionStatistics& out);
// The lent albums, oldest loan first.
[[nodiscard]] int gatherLoans(MainContext& ctx, std::int32_t today, int overdueDays, std::vector<Loan>& out);

// Selects and shows the listed album with that record number: in the list
// shown when it is there, else in the ALL tab. False when no listed album has it.
bool showListedAlbum(MainContext& ctx, std::int32_t pointer);

// "Returned": the album with that record number is shown and saved with Lent
// to and Lend Date blank. False when it is not listed or the save failed.
bool markReturned(MainContext& ctx, std::int32_t pointer);
// "Lend...": the album shown is saved as lent to the borrower (cut to the
// field) on `today`. False when no stored album is shown or the save failed.
bool lendShownAlbum(MainContext& ctx, std::string_view borrower, std::int32_t today);

}  // namespace gl::catalog

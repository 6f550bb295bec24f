// The texts the `stats` and `loans` commands print. Album text inside them is
// still code-page text; the command converts the whole text for the terminal.
#pragma once

#include <string>
#include <vector>

#include "catalog/collection_stats.h"
#include "catalog/loans.h"

namespace gl::app {

// Totals, then tab-separated tables of the albums (and value) per category,
// per media and per decade of the copyright date.
std::string statisticsText(const catalog::CollectionStatistics& stats);
// The same figures as one JSON object; money as numbers with two decimals.
std::string statisticsJson(const catalog::CollectionStatistics& stats);
// One tab-separated line per loan, in the order given.
std::string loansText(const std::vector<catalog::Loan>& loans);

}  // namespace gl::app

// The catalogue-reading commands of the command-line tool: `check`, which
// runs the engine's integrity check (tree, regions, counts, every key against
// the data records, the stored definition against the catalogue declaration),
// and `list`, one tab-separated line per record: record number, DELETED,
// title, artist, category.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "catalog/catalogue_scan.h"

namespace gl::app {

// With `repair`, first builds the keys whose valid-below mark is set.
int checkCatalogue(const std::string& path, bool repair, std::FILE* out, std::FILE* err);

// Copies the catalogue into `to` (default: the backups folder of the data
// folder) as a dated backup, keeping the newest ten.
int backupCatalogue(const std::string& path, const std::optional<std::string>& to, std::FILE* out, std::FILE* err);

struct ListRequest {
    std::string path;
    std::optional<std::string> key;  // a key name without prefix, e.g. ARTISTKEYKEY
    bool all = false;                // flagged records and the header record too
};

int listCatalogue(const ListRequest& request, std::FILE* out, std::FILE* err);

// One pass over the listed albums of one committed state of the catalogue.
// A pass is repeated when a writer committed during it, so `begin` starts
// every pass afresh. The exit status; a failure is told on `err`.
int scanListedAlbums(const std::string& path, const std::function<void()>& begin, const catalog::AlbumVisitor& visit,
                     std::FILE* err);

// `stats`: totals and the albums per category, media and decade of the live
// albums, as text or (json) as one JSON object.
int statsCatalogue(const std::string& path, bool json, std::FILE* out, std::FILE* err);

// `loans`: one tab-separated line per lent album, oldest loan first: title,
// artist, borrower, lend date, days out, "overdue" or blank. With
// `overdueDays`, only the albums out longer than that many days.
int loansCatalogue(const std::string& path, std::optional<int> overdueDays, std::FILE* out, std::FILE* err);

}  // namespace gl::app

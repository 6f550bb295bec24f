// The catalogue-reading commands of the command-line tool: `check`, which
// runs the engine's integrity check (tree, regions, counts, every key against
// the data records, the stored definition against the catalogue declaration),
// and `list`, one tab-separated line per record: record number, DELETED,
// title, artist, category.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace gl::app {

// With `repair`, first builds the keys whose valid-below mark is set.
int checkCatalogue(const std::string& path, bool repair, std::FILE* out, std::FILE* err);

struct ListRequest {
    std::string path;
    std::optional<std::string> key;  // a key name without prefix, e.g. ARTISTKEYKEY
    bool all = false;                // flagged records and the header record too
};

int listCatalogue(const ListRequest& request, std::FILE* out, std::FILE* err);

}  // namespace gl::app

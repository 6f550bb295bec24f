// The command-line forms of bringing a collection in and out of other
// programs: `import FILE --format discogs|spreadsheet` (into a new catalogue
// or into an existing one, with a preview of what it would do), `export
// CATALOGUE --format spreadsheet` (UTF-8 with a header row of the field
// captions), and `duplicates CATALOGUE`. A file argument of "-" is standard
// input or output.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "interchange/collection_import.h"

namespace gl::app {

struct ForeignImportRequest {
    std::string source;  // "-" for standard input
    interchange::ImportFormat format = interchange::ImportFormat::Spreadsheet;
    std::vector<std::string> mappings;  // COLUMN=FIELD
    std::optional<std::string> into;    // an existing catalogue
    std::optional<std::string> to;      // a new catalogue (default: beside the source, .grv)
    bool skipDuplicates = false;
    bool dryRun = false;
    bool force = false;
};

int importForeign(const ForeignImportRequest& request, std::FILE* in, std::FILE* out, std::FILE* err);

// `export --format spreadsheet`: to `to` ("-" standard output; default
// beside the catalogue with the extension .csv).
int exportSpreadsheet(const std::string& catalogue, const std::optional<std::string>& to, bool force, std::FILE* out,
                      std::FILE* err);

// `duplicates`: the groups of listed albums that match, one album a line
// (record number, title, artist), a blank line between groups.
int listDuplicates(const std::string& catalogue, std::FILE* out, std::FILE* err);

}  // namespace gl::app

// libFuzzer target: arbitrary bytes as a collection export or spreadsheet
// file, read the way Import from Spreadsheet reads one (encoding, delimiter,
// header, rows) and planned in both formats with the columns guessed from
// the header. Whatever the bytes, nothing may crash, hang or trip a
// sanitizer, and:
//  - the rows written back as the program writes delimited lines (every
//    field quoted, UTF-8) read again as the same header and rows;
//  - that second reading plans the same import (albums, duplicates, rows
//    without a title) as the first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/collection_import.h"
#include "interchange/delimited_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using gl::fuzzing::require;

using namespace gl::interchange;

std::vector<std::vector<std::string>> fieldsOf(const DelimitedText& text) {
    std::vector<std::vector<std::string>> rows;
    for (const TextRow& row : text.rows) rows.push_back(row.fields);
    return rows;
}

void requireSamePlan(const ImportPlan& a, const ImportPlan& b) {
    require(a.rows == b.rows && a.albums == b.albums && a.duplicates == b.duplicates, "the same import is planned");
    require(a.duplicateRow == b.duplicateRow && a.emptyLines.size() == b.emptyLines.size(),
            "the same rows are duplicates or empty");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DelimitedText text = readDelimitedText(bytes);
    require(text.firstUnmapped.size() <= kUnmappedShown && text.firstUnmapped.size() <= text.unmappedCount,
            "the unmapped characters listed are the first few");
    if (text.header.empty()) {
        require(text.rows.empty(), "no rows without a header");
        return 0;
    }
    std::string written = delimitedUtf8Line(text.header, text.delimiter);
    for (const TextRow& row : text.rows) written += delimitedUtf8Line(row.fields, text.delimiter);
    const DelimitedText again = readDelimitedText(written, text.delimiter);
    require(again.header == text.header, "the header reads back");
    require(fieldsOf(again) == fieldsOf(text), "the rows read back");
    require(again.unmappedCount == 0, "the code-page text written as UTF-8 converts back whole");

    const ColumnMap map = guessColumns(text.header);
    require(map.size() == text.header.size(), "a guess for every column");
    for (const ImportFormat format : {ImportFormat::Discogs, ImportFormat::Spreadsheet}) {
        const ImportPlan plan = planImport(text, format, map, {});
        require(plan.rows == text.rows.size() && plan.albums + plan.emptyLines.size() == plan.rows &&
                    plan.duplicates <= plan.albums,
                "every row is an album or an empty line");
        requireSamePlan(plan, planImport(again, format, map, {}));
    }
    return 0;
}

// libFuzzer target: arbitrary text compiled as a report view's filter, then
// evaluated over a few albums. A text either compiles or yields an error
// message and the empty filter (never a partial one); compiling the same
// text again gives the same answer; evaluating never fails.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalog/album_record.h"
#include "reports/filter_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using gl::fuzzing::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    gl::catalog::AlbumRecord MOV;
    MOV.clear();
    std::string low = "A", high = "M";
    gl::reports::FilterNames names;
    names.addRecord("MOV", MOV);
    names.addText("RangeLow", low);
    names.addText("RangeHigh", high);

    std::string error = "not cleared";
    const gl::reports::FilterText filter = gl::reports::FilterText::compile(text, names, &error);
    std::string again;
    const gl::reports::FilterText second = gl::reports::FilterText::compile(text, names, &again);
    require(error == again && filter.empty() == second.empty(), "compiling is deterministic");
    if (!error.empty()) {
        require(filter.empty(), "a text that does not compile gives the empty filter");
        return 0;
    }
    const char* titles[] = {"", "Abbey Road", "zz top", "  ", "12.50"};
    for (const char* title : titles) {
        MOV.TITLE.set(title);
        MOV.ARTIST.set(title);
        MOV.BUYPRICE.setHundredths(static_cast<std::int64_t>(size) * 37 - 500);
        require(filter.holds() == second.holds(), "two compilations of one text agree");
    }
    return 0;
}

// Integrity check of a whole TPS file: the region table, every page (size
// class, estimate, record order, level), separators against the first keys
// of their children, key ranges across pages, the empty first record, and
// that every page of every region is reached from the root exactly once.
// The first violation found is reported.
#pragma once

#include <cstdint>
#include <string>

#include "storage/tps/tps_file.h"

namespace gl::tps {

struct TpsCheckReport {
    bool ok = true;
    std::string violation;   // what is wrong, empty when ok
    std::int32_t page = 0;   // the page concerned, when one is
};

// Walks the file as it stands (changes not yet committed included). A page
// that cannot be read is a violation naming its internal status; the return
// value is an error only when the file cannot be used at all.
TpsStatus checkFile(TpsFile& file, TpsCheckReport& report);

}  // namespace gl::tps

// Integrity check of a whole TPS file: the region table, every page (size
// class, estimate, record order, level), separators against the first keys
// of their children, key ranges across pages, the empty first record, and
// that every page of every region is reached from the root exactly once;
// the header's constants (home offset, size, byte 0x012, the number
// counter's carry byte and its limit), every page's stored size and 0xB0
// padding. The first violation found is reported, with the offset it
// concerns. Encodings that decode but differ from this engine's (run-length
// units, record entries with needless length fields or short shared counts)
// are warnings, with their offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/tps/tps_file.h"

namespace gl::tps {

struct TpsCheckReport {
    bool ok = true;
    std::string violation;  // what is wrong, empty when ok
    std::int32_t page = 0;  // the page concerned, when one is
    // What is allowed but not as this engine writes it (a run-length
    // encoding or record entries that decode yet differ from ours), each
    // with its offset.
    std::vector<std::string> warnings;
};

// Walks the file as it stands (changes not yet committed included). A page
// that cannot be read is a violation naming its internal status; the return
// value is an error only when the file cannot be used at all.
TpsStatus checkFile(TpsFile& file, TpsCheckReport& report);

}  // namespace gl::tps

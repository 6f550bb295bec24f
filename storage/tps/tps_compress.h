// Run-length compression of a page's record area: units of a literal count,
// literal bytes and a repeat count of the last literal, counts written in
// little-endian base-128 groups (FORMAT.md gives examples).
#pragma once

#include <cstddef>

#include "storage/tps/tps_record.h"
#include "storage/tps/tps_status.h"

namespace gl::tps {

// Compresses `in` into `out`; false (and `out` empty) when no run of 4 or
// more equal bytes exists, so the area is to be stored plain.
bool compressArea(ByteView in, Bytes& out);
// Expands `in` into exactly `outSize` bytes. Statuses 522 (literal count or
// literal bytes beyond what is missing or present) and 530 (repeat count
// beyond what is missing, or a repeat with nothing to repeat).
TpsStatus decompressArea(ByteView in, std::size_t outSize, Bytes& out);

}  // namespace gl::tps

// One pass over the albums of an open catalogue in record-number order,
// visiting the albums the main window lists: not the header record (the
// first record), not flagged, not blank-titled. The record is read into the
// declaration's own buffer, so a caller that shows an album keeps its copy
// of the buffer apart and puts it back afterwards.
#pragma once

#include <cstdint>
#include <functional>

#include "catalog/album_record.h"
#include "storage/file_declaration.h"
#include "storage/file_ops.h"

namespace gl::catalog {

using AlbumVisitor = std::function<void(std::int32_t pointer, const AlbumRecord& album)>;

// Returns 0 after the last record, or the error code that stopped the scan
// (the error state is left as the failing operation posted it).
[[nodiscard]] int forEachListedAlbum(storage::FileOps& ops, storage::FileDeclaration& file, const AlbumRecord& buffer,
                                     const AlbumVisitor& visit);

}  // namespace gl::catalog

/*
 * Walks the catalogue from SET through NEXT until the end, passing listed albums to the visitor.
 */
#include "catalog/catalogue_scan.h"

namespace gl::catalog {

namespace {
constexpr int kEndOfFile = 33;
}

int forEachListedAlbum(storage::FileOps& ops, storage::FileDeclaration& file, const AlbumRecord& buffer,
                       const AlbumVisitor& visit) {
    if (const int set = ops.SET(file)) return set;
    bool first = true;
    for (;;) {
        const int read = ops.NEXT(file);
        if (read == kEndOfFile) return 0;
        if (read != 0) return read;
        // Dropped by position, before its contents are tested, so a header that looks like an
        // album is not visited.
        if (first) {  // the header record
            first = false;
            continue;
        }
        if (buffer.DELETED != 0 || buffer.TITLE.blank()) continue;
        const std::int32_t pointer = ops.POINTER(file);
        if (ops.ERRORCODE() != 0) return ops.ERRORCODE();
        visit(pointer, buffer);
    }
}

}  // namespace gl::catalog

// A report view: a sequential read of the catalogue in the order of one key
// (or in record-number order) that delivers only the records for which its
// filter text holds, into the catalogue's record buffer. A view writes
// nothing; it lives for one report run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/album_record.h"
#include "reports/filter_text.h"
#include "storage/file_declaration.h"
#include "storage/file_ops.h"

namespace gl::reports {

// Error code of a read past the last record.
inline constexpr int kRecordNotAvailable = 33;

class CatalogueView {
public:
    // record is the buffer that file's operations read into.
    CatalogueView(storage::FileOps& ops, storage::FileDeclaration& file, catalog::AlbumRecord& record);

    // Positions the view before the first record of key (record-number order
    // when key is empty). Returns the error code of the positioning, 0 when it worked.
    int setOrder(std::optional<int> key);

    // Gives the view its filter text. Returns an empty text when it was
    // understood, else what was wrong; the view then delivers every record.
    std::string setFilter(std::string_view text, const FilterNames& names);

    // Reads the next record that passes the filter. Returns 0, or 33 when
    // there is none (the buffer is then left as it was), or the code of any
    // other failure of the underlying read.
    int next();

private:
    storage::FileOps& m_ops;
    storage::FileDeclaration& m_file;
    catalog::AlbumRecord& m_record;
    FilterText m_filter;
};

}  // namespace gl::reports

#include "reports/view_catalogue.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace gl::reports {

CatalogueView::CatalogueView(storage::FileOps& ops, storage::FileDeclaration& file, catalog::AlbumRecord& record)
    : m_ops(ops), m_file(file), m_record(record) {}

int CatalogueView::setOrder(std::optional<int> key) { return key ? m_ops.SETKEY(m_file, *key) : m_ops.SET(m_file); }

std::string CatalogueView::setFilter(std::string_view text, const FilterNames& names) {
    std::string error;
    m_filter = FilterText::compile(text, names, &error);
    return error;
}

int CatalogueView::next() {
    if (m_filter.empty()) return m_ops.NEXT(m_file);
    // Records the filter rejects pass through the buffer; keep what it held
    // so that running out of records leaves it unchanged.
    std::array<std::uint8_t, catalog::AlbumRecord::kSize> before;
    std::memcpy(before.data(), m_record.bytes().data(), before.size());
    for (;;) {
        if (const int code = m_ops.NEXT(m_file)) {
            if (code == kRecordNotAvailable) m_record.copyFrom(before);
            return code;
        }
        if (m_filter.holds()) return 0;
    }
}

}  // namespace gl::reports

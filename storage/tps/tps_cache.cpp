#include "storage/tps/tps_cache.h"

namespace gl::tps {

TpsPage* TpsPageCache::get(std::int32_t ref, std::uint64_t opStamp) {
    const auto it = m_pages.find(ref);
    if (it == m_pages.end()) return nullptr;
    touch(it->second.get(), opStamp);
    return it->second.get();
}

TpsPage* TpsPageCache::add(std::unique_ptr<TpsPage> page, std::uint64_t opStamp) {
    TpsPage* raw = page.get();
    m_pages[raw->ref] = std::move(page);
    if (raw->dirty) {
        raw->listPos = m_dirty.insert(m_dirty.end(), raw);
        raw->listed = true;
        raw->opStamp = opStamp;
        return raw;
    }
    raw->cachedAsBranch = raw->level > 0;
    CleanList& list = cleanListOf(*raw);
    raw->cachedBytes = raw->footprint();
    list.bytes += raw->cachedBytes;
    raw->listPos = list.pages.insert(list.pages.end(), raw);
    raw->listed = true;
    raw->opStamp = opStamp;
    trim(list, &list == &m_branches ? m_budget.branchBytes : m_budget.leafBytes, opStamp);
    return raw;
}

void TpsPageCache::touch(TpsPage* page, std::uint64_t opStamp) {
    page->opStamp = opStamp;
    if (!page->dirty && page->listed) {
        std::list<TpsPage*>& pages = cleanListOf(*page).pages;
        pages.splice(pages.end(), pages, page->listPos);
    }
}

void TpsPageCache::unlist(TpsPage* page) {
    if (!page->listed) return;
    if (page->dirty) {
        m_dirty.erase(page->listPos);
    } else {
        CleanList& list = cleanListOf(*page);
        list.pages.erase(page->listPos);
        list.bytes -= page->cachedBytes;
    }
    page->listed = false;
}

void TpsPageCache::markDirty(TpsPage* page) {
    if (page->dirty) return;
    unlist(page);
    page->dirty = true;
    page->listPos = m_dirty.insert(m_dirty.end(), page);
    page->listed = true;
}

void TpsPageCache::refile(TpsPage* page, std::int32_t ref) {
    const auto it = m_pages.find(page->ref);
    std::unique_ptr<TpsPage> owned = std::move(it->second);
    m_pages.erase(it);
    page->ref = ref;
    m_pages[ref] = std::move(owned);
}

void TpsPageCache::drop(TpsPage* page) {
    unlist(page);
    m_pages.erase(page->ref);
}

void TpsPageCache::clear() {
    m_branches = {};
    m_leaves = {};
    m_dirty.clear();
    m_pages.clear();
}

// Touched pages move to the end of their list, so the pages of the operation
// in progress are all at the end: the first of the list is one to drop
// unless every page belongs to the operation.
void TpsPageCache::trim(CleanList& list, std::size_t budget, std::uint64_t opStamp) {
    while (list.bytes > budget && !list.pages.empty() && list.pages.front()->opStamp != opStamp) {
        drop(list.pages.front());
    }
}

}  // namespace gl::tps

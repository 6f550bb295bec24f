#include "storage/tps/tps_cache.h"

#include <algorithm>

namespace gl::tps {

TpsPage* TpsPageCache::get(std::int32_t ref, std::uint64_t opStamp) {
    for (auto& p : m_buckets[bucketOf(ref)]) {
        if (p->ref == ref) {
            touch(p.get(), opStamp);
            return p.get();
        }
    }
    return nullptr;
}

TpsPage* TpsPageCache::add(std::unique_ptr<TpsPage> page, std::uint64_t opStamp) {
    TpsPage* raw = page.get();
    raw->loadedAt = m_clock;
    std::list<TpsPage*>& list = raw->dirty ? m_dirty : m_clean;
    raw->listPos = list.insert(list.end(), raw);
    raw->listed = true;
    m_buckets[bucketOf(raw->ref)].push_back(std::move(page));
    touch(raw, opStamp);
    return raw;
}

void TpsPageCache::touch(TpsPage* page, std::uint64_t opStamp) {
    page->lastUse = ++m_clock;
    page->opStamp = opStamp;
    if (!page->dirty) m_clean.splice(m_clean.end(), m_clean, page->listPos);
}

void TpsPageCache::unlist(TpsPage* page) {
    if (!page->listed) return;
    (page->dirty ? m_dirty : m_clean).erase(page->listPos);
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
    auto& from = m_buckets[bucketOf(page->ref)];
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == page; });
    std::unique_ptr<TpsPage> owned = std::move(*it);
    from.erase(it);
    page->ref = ref;
    m_buckets[bucketOf(ref)].push_back(std::move(owned));
}

void TpsPageCache::drop(TpsPage* page) {
    unlist(page);
    auto& bucket = m_buckets[bucketOf(page->ref)];
    bucket.erase(std::find_if(bucket.begin(), bucket.end(), [&](const auto& p) { return p.get() == page; }));
}

void TpsPageCache::clear() {
    m_clean.clear();
    m_dirty.clear();
    for (auto& bucket : m_buckets) bucket.clear();
}

void TpsPageCache::makeRoomForLoad(std::uint64_t opStamp) {
    while (m_clean.size() > kKeepClean) {
        auto it = std::find_if(m_clean.begin(), m_clean.end(), [&](TpsPage* p) { return p->opStamp != opStamp; });
        if (it == m_clean.end()) return;
        TpsPage* victim = *it;
        if (m_clean.size() < kAlwaysDrop) {
            const double sinceUse = static_cast<double>(m_clock - victim->lastUse);
            const double sinceLoad = static_cast<double>(m_clock - victim->loadedAt);
            if (sinceUse * static_cast<double>(m_clean.size()) < 4.0 * sinceLoad) return;
        }
        drop(victim);
    }
}

}  // namespace gl::tps

// TpsPageCache: the pages of one open file held in memory, hashed by
// reference modulo 100. Clean pages are kept in least-recently-used order and
// dropped by the policy below before each load, so memory stays bounded
// whatever the file size; dirty pages stay until their commit. Times are
// counted in page accesses.
//
// Policy, before a page is loaded: with 19 clean pages or fewer nothing is
// dropped; with 100 or more the least recently used one is dropped; in
// between it is dropped only when the accesses since its last use are at
// least 4 × (accesses since it was loaded ÷ clean pages). Pages touched by
// the operation in progress are never dropped (callers hold them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "storage/tps/tps_page.h"

namespace gl::tps {

class TpsPageCache {
public:
    static constexpr int kBuckets = 100;
    static constexpr std::size_t kKeepClean = 19;
    static constexpr std::size_t kAlwaysDrop = 100;

    // The cached page with that reference, counting an access, or null.
    TpsPage* get(std::int32_t ref, std::uint64_t opStamp);
    // Adds a page (clean unless page->dirty) and counts an access.
    TpsPage* add(std::unique_ptr<TpsPage> page, std::uint64_t opStamp);
    void markDirty(TpsPage* page);
    // Files the page under another reference.
    void refile(TpsPage* page, std::int32_t ref);
    // Drops one page (clean or dirty).
    void drop(TpsPage* page);
    void clear();
    // Applies the policy above; call before loading a page.
    void makeRoomForLoad(std::uint64_t opStamp);

    std::size_t cleanCount() const { return m_clean.size(); }
    std::size_t dirtyCount() const { return m_dirty.size(); }
    // Dirty pages in the order they became dirty.
    std::vector<TpsPage*> dirtyPages() const { return {m_dirty.begin(), m_dirty.end()}; }

private:
    static int bucketOf(std::int32_t ref) { return ((ref % kBuckets) + kBuckets) % kBuckets; }
    void unlist(TpsPage* page);
    void touch(TpsPage* page, std::uint64_t opStamp);

    std::array<std::vector<std::unique_ptr<TpsPage>>, kBuckets> m_buckets;
    std::list<TpsPage*> m_clean;  // least recently used first
    std::list<TpsPage*> m_dirty;
    std::uint64_t m_clock = 0;
};

}  // namespace gl::tps

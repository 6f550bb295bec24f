// TpsPageCache: the pages of one open file held in memory, found by
// reference in an open-addressing hash table. Dirty pages stay until their
// commit. Clean pages are kept in least-recently-used order in two lists,
// each bounded by the memory its pages take (TpsCacheBudget): one for the
// pages above the leaves, which every search passes through, and one for the
// leaves. Reading a table in key order visits one data leaf per key entry;
// with a single list those leaves, each used once, would push out the few
// pages above them and every search would read them again.
//
// A page's memory is its image, its decoded records and its bookkeeping
// (TpsPage::footprint), counted when it joins a clean list or becomes dirty.
// Clean leaves give way to dirty pages: their budget is what the dirty pages
// of the transaction in progress leave of the leaves' budget, so a big
// transaction (the purge at open changes thousands of key pages) does not
// hold a full cache of clean leaves beside its own pages. After each
// addition the least recently used clean pages of the list that grew are
// dropped until it fits its budget again; pages touched by the operation in
// progress are never dropped (callers hold them), so a list exceeds its
// budget by at most the pages of one operation.
//
// Dirty pages stay until their commit, but not all of them decoded: each
// time the dirty pages have grown by TpsCacheBudget::dirtyRecordBytes, every
// dirty leaf the operation in progress does not use is kept as its encoded
// image alone (the image the commit writes), its records released; the file
// decodes them again if the page is used once more. A transaction that
// changes thousands of leaves (the purge at open) then holds their images,
// a few hundred bytes each, instead of their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/tps/tps_page.h"

namespace gl::tps {

// Bytes of clean pages a file keeps in memory. The defaults hold every page
// above the leaves of a 100,000-album catalogue (about 1,000 pages) and some
// 1,500 leaves: 48 MiB at most per open file, whatever the file size.
struct TpsCacheBudget {
    std::size_t branchBytes = std::size_t{16} << 20;
    std::size_t leafBytes = std::size_t{32} << 20;
    // Growth of the dirty pages after which the dirty leaves not in use
    // keep only their images (SIZE_MAX: never).
    std::size_t dirtyRecordBytes = std::size_t{16} << 20;
};

// A file being built under a temporary name has no reader but its builder,
// which reads its data once in order and writes at the end of each tree:
// a few pages above the leaves and the leaves in use are all it needs.
inline constexpr TpsCacheBudget kBuildingCacheBudget{std::size_t{4} << 20, std::size_t{2} << 20};

class TpsPageCache {
public:
    explicit TpsPageCache(TpsCacheBudget budget = {}) : m_budget(budget) {}

    // The cached page with that reference, counting an access, or null.
    TpsPage* get(std::int32_t ref, std::uint64_t opStamp);
    // Adds a page (clean unless page->dirty), counts an access and keeps the
    // clean pages within their budget.
    TpsPage* add(std::unique_ptr<TpsPage> page, std::uint64_t opStamp);
    // Counts the page's memory against the leaves' budget, which may drop
    // clean leaves not touched by the operation `opStamp`, and may release
    // the records of dirty leaves it does not touch (see above).
    void markDirty(TpsPage* page, std::uint64_t opStamp);
    // Counts the memory of a page again after its records were decoded
    // again from its image.
    void recount(TpsPage* page);
    // Files the page under another reference.
    void refile(TpsPage* page, std::int32_t ref);
    // Drops one page (clean or dirty).
    void drop(TpsPage* page);
    void clear();
    // A page object to load the next page into: the last clean page the
    // budget pushed out, with the memory its image and records held, or a
    // new one. Loading a long series of pages then allocates almost nothing.
    std::unique_ptr<TpsPage> takeSpare();

    std::size_t cleanCount() const { return m_branches.count + m_leaves.count; }
    std::size_t dirtyCount() const { return m_dirty.count; }
    // Memory held by the dirty pages.
    std::size_t dirtyBytes() const { return m_dirty.bytes; }
    // Memory held by the clean pages.
    std::size_t cleanBytes() const { return m_branches.bytes + m_leaves.bytes; }
    const TpsCacheBudget& budget() const { return m_budget; }
    // Another budget from now on; clean pages beyond it go at once, but for
    // those of the operation `opStamp`.
    void setBudget(TpsCacheBudget budget, std::uint64_t opStamp);
    // Dirty pages in the order they became dirty.
    std::vector<TpsPage*> dirtyPages() const;

private:
    // A list threaded through the pages themselves (cachePrev, cacheNext).
    struct PageList {
        TpsPage* first = nullptr;  // least recently used
        TpsPage* last = nullptr;
        std::size_t count = 0;
        // The footprints of the pages (a dirty page's as it became dirty).
        std::size_t bytes = 0;
        void append(TpsPage* page);
        void remove(TpsPage* page);
    };
    // Pages by reference: linear probing over a power-of-two table, removal
    // by shifting the entries that follow back into the gap.
    class PageTable {
    public:
        TpsPage* find(std::int32_t ref) const;
        void insert(std::unique_ptr<TpsPage> page);
        std::unique_ptr<TpsPage> extract(std::int32_t ref);
        void clear();

    private:
        // The reference is kept beside the page, so probing reads no page.
        struct Slot {
            std::int32_t ref = 0;
            std::unique_ptr<TpsPage> page;
        };
        std::size_t slotOf(std::int32_t ref) const;
        void grow();
        std::vector<Slot> m_slots;
        std::size_t m_used = 0;
    };

    // The list a clean page is in (or joins): its level may change later,
    // while the page is dirty, so the choice is kept with the page.
    PageList& cleanListOf(const TpsPage& page) { return page.cachedAsBranch ? m_branches : m_leaves; }
    // The leaves' budget less the memory of the dirty pages.
    std::size_t leafBudget() const;
    void unlist(TpsPage* page);
    void touch(TpsPage* page, std::uint64_t opStamp);
    void trim(PageList& list, std::size_t budget, std::uint64_t opStamp);
    // After the dirty pages have grown: builds the image of every dirty leaf
    // the operation `opStamp` does not use and releases its records.
    void releaseIdleDirtyLeaves(std::uint64_t opStamp);
    void addDirty(TpsPage* page, std::uint64_t opStamp);

    TpsCacheBudget m_budget;
    PageTable m_pages;
    PageList m_branches;
    PageList m_leaves;
    PageList m_dirty;
    // m_dirty.bytes when records were last released.
    std::size_t m_dirtyBytesAfterRelease = 0;
    std::unique_ptr<TpsPage> m_spare;
};

}  // namespace gl::tps

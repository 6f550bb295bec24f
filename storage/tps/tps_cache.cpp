/*
 * Keeps a file's pages in memory with two structures over the same objects: a hash table that owns
 * them and intrusive lists that only point at them. A page enters through add, moves from a clean
 * list to the dirty list in markDirty, and leaves through drop, trim or clear. Byte totals per
 * list drive eviction, and dirty bytes shrink what clean leaves may use. The operation stamp
 * passed in by callers marks pages in use, which eviction and record release skip.
 */
#include "storage/tps/tps_cache.h"

#include <algorithm>

namespace gl::tps {

// ---- Lists -------------------------------------------------------------------

void TpsPageCache::PageList::append(TpsPage* page) {
    page->cachePrev = last;
    page->cacheNext = nullptr;
    (last ? last->cacheNext : first) = page;
    last = page;
    ++count;
}

// The page must be in this list: its null links are read as "first" or "last". The byte total is
// left to the caller.
void TpsPageCache::PageList::remove(TpsPage* page) {
    (page->cachePrev ? page->cachePrev->cacheNext : first) = page->cacheNext;
    (page->cacheNext ? page->cacheNext->cachePrev : last) = page->cachePrev;
    page->cachePrev = page->cacheNext = nullptr;
    --count;
}

// ---- Table -------------------------------------------------------------------

std::size_t TpsPageCache::PageTable::slotOf(std::int32_t ref) const {
    // Fibonacci hashing spreads references that step by a size class.
    const std::uint64_t h = static_cast<std::uint32_t>(ref) * 0x9E3779B97F4A7C15ull;
    // Masking works as a modulo only because the table size is a power of two. An empty table
    // would turn the mask into all ones, so callers rule that out first.
    return static_cast<std::size_t>(h >> 32) & (m_slots.size() - 1);
}

TpsPage* TpsPageCache::PageTable::find(std::int32_t ref) const {
    if (m_slots.empty()) return nullptr;
    // The probe ends because insert keeps at least half of the slots empty.
    for (std::size_t i = slotOf(ref);; i = (i + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[i];
        if (!slot.page || slot.ref == ref) return slot.page.get();
    }
}

void TpsPageCache::PageTable::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots = std::vector<Slot>(old.empty() ? 256 : old.size() * 2);
    m_used = 0;
    for (Slot& slot : old) {
        if (slot.page) insert(std::move(slot.page));
    }
}

// The reference must not be in the table yet.
void TpsPageCache::PageTable::insert(std::unique_ptr<TpsPage> page) {
    // Grows before the table gets more than half full: with 256 slots the 128th page still fits
    // (256 > 256 is false), the 129th doubles the table to 512. The first insert into an empty
    // table also lands here.
    if ((m_used + 1) * 2 > m_slots.size()) grow();
    std::size_t i = slotOf(page->ref);
    while (m_slots[i].page) i = (i + 1) & (m_slots.size() - 1);
    m_slots[i].ref = page->ref;
    m_slots[i].page = std::move(page);
    ++m_used;
}

std::unique_ptr<TpsPage> TpsPageCache::PageTable::extract(std::int32_t ref) {
    if (m_slots.empty()) return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t gap = slotOf(ref);
    while (m_slots[gap].page && m_slots[gap].ref != ref) gap = (gap + 1) & mask;
    std::unique_ptr<TpsPage> found = std::move(m_slots[gap].page);
    if (!found) return nullptr;
    --m_used;
    // Entries after the gap that could not sit in their own slot move back
    // into it, so every search still reaches them without a hole between.
    for (std::size_t i = (gap + 1) & mask; m_slots[i].page; i = (i + 1) & mask) {
        const std::size_t home = slotOf(m_slots[i].ref);
        // Tests whether home lies in the cyclic range (gap, i]. With 256 slots, gap 254 and i 1,
        // an entry with home 255 stays, as its search starts past the gap; one with home 254 must
        // move, or its search would stop at the hole.
        const bool reachable = gap <= i ? (home > gap && home <= i) : (home > gap || home <= i);
        if (reachable) continue;
        m_slots[gap] = std::move(m_slots[i]);
        gap = i;
    }
    return found;
}

void TpsPageCache::PageTable::clear() {
    m_slots.clear();
    m_used = 0;
}

// ---- Cache -------------------------------------------------------------------

TpsPage* TpsPageCache::get(std::int32_t ref, std::uint64_t opStamp) {
    TpsPage* page = m_pages.find(ref);
    if (page) touch(page, opStamp);
    return page;
}

TpsPage* TpsPageCache::add(std::unique_ptr<TpsPage> page, std::uint64_t opStamp) {
    TpsPage* raw = page.get();
    m_pages.insert(std::move(page));
    raw->opStamp = opStamp;
    raw->listed = true;
    // This snapshot is what unlist and recount later subtract, so it must change only together
    // with the list's total.
    raw->cachedBytes = raw->footprint();
    if (raw->dirty) {
        addDirty(raw, opStamp);
        return raw;
    }
    raw->cachedAsBranch = raw->level > 0;
    PageList& list = cleanListOf(*raw);
    list.bytes += raw->cachedBytes;
    list.append(raw);
    trim(list, raw->cachedAsBranch ? m_budget.branchBytes : leafBudget(), opStamp);
    return raw;
}

void TpsPageCache::touch(TpsPage* page, std::uint64_t opStamp) {
    page->opStamp = opStamp;
    // Dirty pages are not reordered, which keeps dirtyPages in the order they became dirty.
    if (page->dirty || !page->listed) return;
    PageList& list = cleanListOf(*page);
    if (list.last == page) return;
    list.remove(page);
    list.append(page);
}

// Takes the page out of its list but not out of the table. The dirty flag picks the list, so it
// must still have the value it had when the page was listed.
void TpsPageCache::unlist(TpsPage* page) {
    if (!page->listed) return;
    if (page->dirty) {
        m_dirty.remove(page);
        m_dirty.bytes -= page->cachedBytes;
        if (m_dirty.count == 0) m_dirtyBytesAfterRelease = 0;
    } else {
        PageList& list = cleanListOf(*page);
        list.remove(page);
        list.bytes -= page->cachedBytes;
    }
    page->listed = false;
}

void TpsPageCache::markDirty(TpsPage* page, std::uint64_t opStamp) {
    // The operation changing the page uses it, whether or not it came
    // through get() in this operation (a leaf kept between appends).
    page->opStamp = opStamp;
    if (page->dirty) return;
    // Must run before the flag is set, or the page would be removed from the dirty list while
    // still linked in a clean one.
    unlist(page);
    page->dirty = true;
    page->cachedBytes = page->footprint();
    page->listed = true;
    addDirty(page, opStamp);
}

void TpsPageCache::addDirty(TpsPage* page, std::uint64_t opStamp) {
    m_dirty.bytes += page->cachedBytes;
    m_dirty.append(page);
    trim(m_leaves, leafBudget(), opStamp);
    const std::size_t step = m_budget.dirtyRecordBytes;
    // The min keeps the unsigned difference at 0 when drops have taken the total below the mark.
    // With a step of 16 MiB and a mark of 20, a total of 12 gives 0 and a total of 37 gives 17,
    // which triggers a release.
    if (m_dirty.bytes - std::min(m_dirty.bytes, m_dirtyBytesAfterRelease) > step) releaseIdleDirtyLeaves(opStamp);
}

void TpsPageCache::releaseIdleDirtyLeaves(std::uint64_t opStamp) {
    for (TpsPage* page = m_dirty.first; page != nullptr; page = page->cacheNext) {
        if (page->level != 0 || page->recordsReleased || page->opStamp == opStamp) continue;
        // A page whose image cannot be built (which its commit then
        // reports) keeps its records.
        if ((page->contentChanged || page->image.empty()) && !buildPageImage(*page).isOk()) continue;
        // Swapping with a temporary frees the vector's memory; clear() would keep its capacity.
        std::vector<TpsRecord>().swap(page->records);
        page->recordsReleased = true;
        recount(page);
    }
    m_dirtyBytesAfterRelease = m_dirty.bytes;
}

// Does not trim, so a clean list may stay over its budget until its next trim.
void TpsPageCache::recount(TpsPage* page) {
    if (!page->listed) return;
    PageList& list = page->dirty ? m_dirty : cleanListOf(*page);
    list.bytes -= page->cachedBytes;
    page->cachedBytes = page->footprint();
    list.bytes += page->cachedBytes;
}

void TpsPageCache::setBudget(TpsCacheBudget budget, std::uint64_t opStamp) {
    m_budget = budget;
    trim(m_branches, m_budget.branchBytes, opStamp);
    trim(m_leaves, leafBudget(), opStamp);
}

std::size_t TpsPageCache::leafBudget() const {
    // With 32 MiB for leaves, 10 MiB of dirty pages leave 22; 40 MiB leave 0 rather than wrapping
    // around.
    return m_budget.leafBytes > m_dirty.bytes ? m_budget.leafBytes - m_dirty.bytes : 0;
}

void TpsPageCache::refile(TpsPage* page, std::int32_t ref) {
    // The table searches by the old reference, so the page comes out before its ref changes. The
    // object itself stays put, so list links and callers' pointers remain valid.
    std::unique_ptr<TpsPage> owned = m_pages.extract(page->ref);
    page->ref = ref;
    m_pages.insert(std::move(owned));
}

void TpsPageCache::drop(TpsPage* page) {
    unlist(page);
    m_pages.extract(page->ref);
}

void TpsPageCache::clear() {
    m_branches = {};
    m_leaves = {};
    m_dirty = {};
    m_dirtyBytesAfterRelease = 0;
    m_pages.clear();
    m_spare.reset();
}

// Returns a copy of the pointers, so a caller can drop pages while walking it, as the commit does.
std::vector<TpsPage*> TpsPageCache::dirtyPages() const {
    std::vector<TpsPage*> pages;
    pages.reserve(m_dirty.count);
    for (TpsPage* page = m_dirty.first; page != nullptr; page = page->cacheNext) pages.push_back(page);
    return pages;
}

std::unique_ptr<TpsPage> TpsPageCache::takeSpare() {
    if (!m_spare) return std::make_unique<TpsPage>();
    std::unique_ptr<TpsPage> page = std::move(m_spare);
    // Only the bookkeeping is reset; ref, level, image and records still hold the evicted page's
    // values until the caller overwrites them.
    page->dirty = false;
    page->contentChanged = false;
    page->recordsReleased = false;
    page->listed = false;
    page->cachedBytes = 0;
    page->opStamp = 0;
    return page;
}

// Touched pages move to the end of their list, so the pages of the operation
// in progress are all at the end: the first of the list is one to drop
// unless every page belongs to the operation.
void TpsPageCache::trim(PageList& list, std::size_t budget, std::uint64_t opStamp) {
    while (list.bytes > budget && list.first != nullptr && list.first->opStamp != opStamp) {
        TpsPage* victim = list.first;
        unlist(victim);
        // Each victim replaces the previous spare, which is destroyed, so at most one evicted page
        // outlives the loop.
        m_spare = m_pages.extract(victim->ref);
    }
}

}  // namespace gl::tps

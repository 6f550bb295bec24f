// Page placement: the region allocator that gives every page of size class k
// a slot in region k, sliding and making room between regions, freeing
// slots, moving pages (and the one reference to each), and compaction.
#include <algorithm>

#include "storage/tps/tps_file.h"

namespace gl::tps {

namespace {
std::int64_t start(const TpsFileHeader& h, int k) { return h.regionStart[k]; }
std::int64_t end(const TpsFileHeader& h, int k) { return h.regionEnd[k]; }
void setRegion(TpsFileHeader& h, int k, std::int64_t s, std::int64_t e) {
    h.regionStart[k] = static_cast<std::uint32_t>(s);
    h.regionEnd[k] = static_cast<std::uint32_t>(e);
}
TpsStatus overreach() { return TpsStatus::internal(kStatusAllocatorOverreach); }
}  // namespace

TpsStatus TpsFile::movePage(std::int32_t from, std::int32_t to) {
    TpsPage* page = nullptr;
    TpsStatus s = getPage(from, page);
    if (!s.isOk()) return s;
    markDirty(page, false);
    m_cache.refile(page, to);
    m_headerDirty = true;
    if (m_header.root == from) {
        m_header.root = to;
        return TpsStatus::success();
    }
    TpsPage* parent = nullptr;
    std::size_t index = 0;
    s = findParent(*page, from, parent, index);
    if (!s.isOk()) return s;
    parent->children[index] = to;
    markDirty(parent, false);
    return TpsStatus::success();
}

TpsStatus TpsFile::freeSlot(int k, std::int32_t at) {
    const std::int64_t last = end(m_header, k) - k;
    if (last < start(m_header, k)) return overreach();
    if (last != at) {
        TpsStatus s = movePage(static_cast<std::int32_t>(last), at);
        if (!s.isOk()) return s;
    }
    m_header.regionEnd[k] -= static_cast<std::uint32_t>(k);
    m_headerDirty = true;
    return TpsStatus::success();
}

TpsStatus TpsFile::allocateSlot(int k, std::int32_t& out) {
    bool opened = false;
    TpsStatus s = slideDown(k - 1, k, opened);
    if (!s.isOk()) return s;
    if (opened) {
        m_header.regionStart[k] -= static_cast<std::uint32_t>(k);
        out = static_cast<std::int32_t>(m_header.regionStart[k]);
    } else {
        s = makeRoom(k, k);
        if (!s.isOk()) return s;
        out = static_cast<std::int32_t>(m_header.regionEnd[k]);
        m_header.regionEnd[k] += static_cast<std::uint32_t>(k);
    }
    m_headerDirty = true;
    return TpsStatus::success();
}

// Opens a gap of b units between region a and region a + 1 by moving region
// a (and, recursively, those below it) down. Region 1 never moves down.
TpsStatus TpsFile::slideDown(int a, std::int64_t b, bool& opened) {
    opened = false;
    if (a == 0) return TpsStatus::success();
    const std::int64_t gap = start(m_header, a + 1) - end(m_header, a);
    if (gap >= b) {
        opened = true;
        return TpsStatus::success();
    }
    if (end(m_header, a) < start(m_header, a)) return overreach();
    bool below = false;
    TpsStatus s = slideDown(a - 1, a * ((b - gap + a - 1) / a), below);
    if (!s.isOk() || !below) return s;
    while (start(m_header, a + 1) - end(m_header, a) < b) {
        const std::int64_t lo = start(m_header, a) - a;
        const std::int64_t hi = end(m_header, a) - a;
        if (lo < end(m_header, a - 1)) return overreach();
        if (hi > lo) {
            s = movePage(static_cast<std::int32_t>(hi), static_cast<std::int32_t>(lo));
            if (!s.isOk()) return s;
        }
        setRegion(m_header, a, lo, hi);
    }
    m_headerDirty = true;
    opened = true;
    return TpsStatus::success();
}

// Makes the gap above region d at least b units by moving the regions above
// it up: a region of several pages moves its first page to its end, a region
// of one page or none shifts by the missing units.
TpsStatus TpsFile::makeRoom(int d, std::int64_t b) {
    if (b > d) return overreach();
    if (d == kMaxClass) return TpsStatus::success();
    const std::int64_t gap = start(m_header, d + 1) - end(m_header, d);
    if (gap >= b) return TpsStatus::success();
    const int up = d + 1;
    if (end(m_header, up) < start(m_header, up)) return overreach();
    const std::int64_t pages = (end(m_header, up) - start(m_header, up)) / up;
    TpsStatus s;
    if (pages > 1) {
        s = makeRoom(up, up);
        if (!s.isOk()) return s;
        s = movePage(static_cast<std::int32_t>(start(m_header, up)), static_cast<std::int32_t>(end(m_header, up)));
        if (!s.isOk()) return s;
        setRegion(m_header, up, start(m_header, up) + up, end(m_header, up) + up);
    } else {
        const std::int64_t need = b - gap;
        s = makeRoom(up, need);
        if (!s.isOk()) return s;
        if (pages == 1) {
            s = movePage(static_cast<std::int32_t>(start(m_header, up)),
                         static_cast<std::int32_t>(start(m_header, up) + need));
            if (!s.isOk()) return s;
        }
        setRegion(m_header, up, start(m_header, up) + need, end(m_header, up) + need);
    }
    m_headerDirty = true;
    return TpsStatus::success();
}

// Builds the image of every changed page and gives each page whose class is
// new or has changed a slot of its class. Moves made here only re-home pages
// (their images keep their class), so a second pass finds nothing to do.
TpsStatus TpsFile::placeDirtyPages() {
    for (bool changed = true; changed;) {
        changed = false;
        for (TpsPage* page : m_cache.dirtyPages()) {
            if (page->contentChanged || page->image.empty()) {
                TpsStatus s = buildPageImage(*page);
                if (!s.isOk()) return s;
            }
            const int k = page->imageClass();
            const std::optional<int> current = m_header.classOf(page->ref);
            if (current == k) continue;
            changed = true;
            TpsStatus s;
            if (current) {
                const std::int32_t old = page->ref;
                s = movePage(old, --m_nextTempRef);
                if (s.isOk()) s = freeSlot(*current, old);
                if (!s.isOk()) return s;
            }
            std::int32_t slot = 0;
            s = allocateSlot(k, slot);
            if (s.isOk()) s = movePage(page->ref, slot);
            if (!s.isOk()) return s;
            // Overlapping regions (a damaged table) would place it forever.
            if (m_header.classOf(slot) != k) return overreach();
        }
    }
    return TpsStatus::success();
}

// Closes the gaps between regions from class 2 upwards; region 1 stays.
TpsStatus TpsFile::compact() {
    for (int k = 2; k <= kMaxClass; ++k) {
        if (end(m_header, k) < start(m_header, k)) return overreach();
        const std::int64_t pages = (end(m_header, k) - start(m_header, k)) / k;
        const std::int64_t floor = end(m_header, k - 1);
        if (pages > 1) {
            while (start(m_header, k) - end(m_header, k - 1) >= k) {
                const std::int64_t lo = start(m_header, k) - k;
                const std::int64_t hi = end(m_header, k) - k;
                TpsStatus s = movePage(static_cast<std::int32_t>(hi), static_cast<std::int32_t>(lo));
                if (!s.isOk()) return s;
                setRegion(m_header, k, lo, hi);
                m_headerDirty = true;
            }
            continue;
        }
        if (start(m_header, k) == floor && end(m_header, k) == floor + pages * k) continue;
        if (pages == 1) {
            TpsStatus s = movePage(static_cast<std::int32_t>(start(m_header, k)), static_cast<std::int32_t>(floor));
            if (!s.isOk()) return s;
        }
        setRegion(m_header, k, floor, floor + pages * k);
        m_headerDirty = true;
    }
    return TpsStatus::success();
}

}  // namespace gl::tps

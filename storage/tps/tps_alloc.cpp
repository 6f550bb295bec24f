// Page placement: the region allocator that gives every page of size class k
// a slot in region k, the moving of pages (and of the one reference to
// each), the relocation of regions that have run out of room, and the
// compaction that packs the regions again when a file is closed, with the
// spare units above each region that the saves of its next use fill.
//
// Policy (FORMAT.md, section 7): a region grows into the free units next to
// it; when there are none, the regions above it move to fresh space past
// every page, each leaving as much room above itself as it holds, so a
// region doubles before it has to move again; a file being built of pages
// of many classes spreads its regions out over the address space once.
// Pages are only ever written into units that hold no page of the committed
// state, so a page moved this way is written once, in place, and the commit
// log only carries the parents whose child references changed.
#include <algorithm>
#include <limits>

#include "storage/tps/tps_file.h"

namespace gl::tps {

namespace {
std::int64_t start(const TpsFileHeader& h, int k) { return h.regionStart[k]; }
std::int64_t end(const TpsFileHeader& h, int k) { return h.regionEnd[k]; }
std::int64_t size(const TpsFileHeader& h, int k) { return end(h, k) - start(h, k); }
void setRegion(TpsFileHeader& h, int k, std::int64_t s, std::int64_t e) {
    h.regionStart[k] = static_cast<std::uint32_t>(s);
    h.regionEnd[k] = static_cast<std::uint32_t>(e);
}
TpsStatus overreach() { return TpsStatus::internal(kStatusAllocatorOverreach); }

// Units past the highest populated region (0 when none).
std::int64_t topUnits(const TpsFileHeader& h) {
    return (static_cast<std::int64_t>(h.endOfPageArea()) - kHeaderSize) / kPageUnit;
}

// The nearest populated region above k, or 0 when there is none.
int populatedAbove(const TpsFileHeader& h, int k) {
    for (int j = k + 1; j <= kMaxClass; ++j) {
        if (size(h, j) > 0) return j;
    }
    return 0;
}

// The end of the nearest populated region below k, or 0 when there is none.
std::int64_t populatedFloor(const TpsFileHeader& h, int k) {
    for (int j = k - 1; j >= 1; --j) {
        if (size(h, j) > 0) return end(h, j);
    }
    return 0;
}

// Units held by the regions above k.
std::int64_t unitsAbove(const TpsFileHeader& h, int k) {
    std::int64_t units = 0;
    for (int j = k + 1; j <= kMaxClass; ++j) units += size(h, j);
    return units;
}

// Regions above a full one move away only while they hold at most this
// (1 MiB) or twice the full region, unless the file is being built
// (deferred flushes); otherwise room is made one page per region.
constexpr std::int64_t kRelocateUnits = 4096;

// Regions never move past 2 GiB of page area, so the area and the log after
// it stay well inside the 4 GiB a header can address; past it room is made
// one page per region.
constexpr std::int64_t kHighestRelocatedTop = (std::int64_t{2} << 30) / kPageUnit;

// The room a region keeps above itself when it moves: `factor` times what
// it holds, and never less than a few pages. A file in use keeps as much
// as it holds. A file being built keeps three times as much while the
// moved regions end below 256 MiB, so a small catalogue's regions move less
// often. Past that the holes that more room leaves behind would bring the
// page area's bound nearer, and past the bound room is made one page per
// region, which writes far more (a 100,000-album long-notes load with this
// room up to 512 MiB wrote 9.6 times its file instead of 4.1).
constexpr std::int64_t kLeastRoomPages = 8;
constexpr std::int64_t kBuildingRoomFactor = 3;
constexpr std::int64_t kHighestRoomyTop = kHighestRelocatedTop / 8;
std::int64_t roomFor(const TpsFileHeader& h, int k, std::int64_t factor) {
    return std::max(factor * size(h, k), kLeastRoomPages * k);
}

// A file being built whose regions have come to hold 4 MiB spreads them
// out once, the first time one runs out of room, when growing them by the
// factor would move at least what they hold: every populated region's
// growth moves the regions above it, so as all of them double the factor
// policy moves the sum of the units above each one (some eighteen times the
// file when the data leaves of an import with long notes fill some 30
// classes; where the holes it leaves end up decides what the close moves,
// up to the whole file again), while the spread costs one move of what the
// regions hold now and, at the close, one of the whole file. Every region
// above the lowest moves, and the units left free below the page area's
// bound go in three shares: the first to the few regions at the bottom
// that hold almost nothing yet (the classes of pages still to come, as the
// key leaves of a build that follows its data), in equal parts; the second
// to the other moved regions, in proportion to what each holds; the third
// stays free above them for the moves still to come. The room is only
// address space: units never written are holes in the file, and the close
// packs the regions as it would any others.
constexpr std::int64_t kSpreadFromUnits = (std::int64_t{4} << 20) / kPageUnit;
constexpr std::int64_t kSpreadShares = 3;
constexpr std::int64_t kSpreadWhenMovesExceedFiles = 1;
// The regions just above the lowest that together hold less than this part
// of the file count as yet to come.
constexpr std::int64_t kComingPart = 64;

// Units held by every region.
std::int64_t heldUnits(const TpsFileHeader& h) {
    std::int64_t units = 0;
    for (int k = 1; k <= kMaxClass; ++k) units += size(h, k);
    return units;
}

// The lowest populated region, or 0 when there is none.
int lowestPopulated(const TpsFileHeader& h) { return populatedAbove(h, 0); }

// The free units a closed file keeps above each region but the highest, so
// that the pages a file in use adds go into units no committed page uses
// (written once, in place) instead of pushing a page of every region above
// aside: two pages, or a 256th of the region when that is more.
std::int64_t spareUnits(const TpsFileHeader& h, int k) {
    const std::int64_t pages = std::max<std::int64_t>(2, (size(h, k) / 256 + k - 1) / k);
    return pages * k;
}

// Empty regions sit at the start of the next populated region above them
// (or at the end of the page area), so the free units between two populated
// regions stay one gap that both can grow into.
void settleEmptyRegions(TpsFileHeader& h) {
    std::int64_t next = topUnits(h);
    for (int k = kMaxClass; k >= 1; --k) {
        if (size(h, k) == 0) {
            setRegion(h, k, next, next);
        } else {
            next = start(h, k);
        }
    }
}

// Packed: every empty region sits at the end of the region below it.
void packEmptyRegions(TpsFileHeader& h) {
    for (int k = 1; k <= kMaxClass; ++k) {
        if (size(h, k) == 0) {
            const std::int64_t floor = k > 1 ? end(h, k - 1) : 0;
            setRegion(h, k, floor, floor);
        }
    }
}
}  // namespace

bool TpsFile::committedFree(std::int64_t from, std::int64_t to) const {
    for (int k = 1; k <= kMaxClass; ++k) {
        const TpsFileHeader& c = m_committedHeader;
        if (size(c, k) > 0 && start(c, k) < to && from < end(c, k)) return false;
    }
    return true;
}

std::optional<int> TpsFile::classOfPlaced(std::int32_t ref) const {
    if (const std::optional<int> k = m_header.classOf(ref)) return k;
    if (m_relocating && ref >= m_relocating->from && ref < m_relocating->to) return m_relocating->k;
    return std::nullopt;
}

TpsStatus TpsFile::movePage(std::int32_t from, std::int32_t to) {
    TpsPage* page = nullptr;
    TpsStatus s = getPage(from, page);
    if (!s.isOk()) return s;
    markDirty(page, false);
    m_cache.refile(page, to);
    return redirectReference(*page, from, to);
}

// The root reference in the header, or the child reference of the page's
// separator in its parent, found by searching from the root with the
// page's first key.
TpsStatus TpsFile::redirectReference(const TpsPage& page, std::int32_t from, std::int32_t to) {
    m_headerDirty = true;
    if (m_header.root == from) {
        m_header.root = to;
        return TpsStatus::success();
    }
    TpsPage* parent = nullptr;
    std::size_t index = 0;
    TpsStatus s = findParent(page, from, parent, index);
    if (!s.isOk()) return s;
    parent->children[index] = to;
    markDirty(parent, false);
    return TpsStatus::success();
}

// Moves the page of class k in slot `from` to slot `to`, which must hold no
// page of the committed state. A page the cache holds moves there and is
// written with the commit; any other is copied at once, byte for byte but
// for its home offset, and never read into the cache.
TpsStatus TpsFile::relocatePage(int k, std::int32_t from, std::int32_t to) {
    if (m_cache.get(from, m_opStamp) != nullptr) return movePage(from, to);
    const std::size_t bytes = static_cast<std::size_t>(k) * kPageUnit;
    Bytes raw;
    std::size_t got = 0;
    TpsStatus s = readAt(homeOffset(from), bytes, raw, got);
    if (!s.isOk()) return s;
    if (got < bytes) return TpsStatus::internal(kStatusShortRead);
    TpsPage page;
    page.ref = from;
    s = parsePageImage(raw, k, page);
    if (!s.isOk()) return s;
    const auto home = static_cast<std::uint32_t>(homeOffset(to));
    for (int i = 0; i < 4; ++i) raw[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(home >> (8 * i));
    s = writeAt(homeOffset(to), raw);
    if (!s.isOk()) return s;
    return redirectReference(page, from, to);
}

// Region k moves, all at once, to start at `to`; the units it leaves and
// the units it takes must not overlap.
TpsStatus TpsFile::moveRegion(int k, std::int64_t to) {
    const std::int64_t from = start(m_header, k);
    const std::int64_t units = size(m_header, k);
    // Pages not yet moved are found at their old place meanwhile.
    m_relocating = Relocation{k, static_cast<std::int32_t>(from), static_cast<std::int32_t>(from + units)};
    setRegion(m_header, k, to, to + units);
    m_headerDirty = true;
    for (std::int64_t offset = 0; offset < units; offset += k) {
        TpsStatus s = relocatePage(k, static_cast<std::int32_t>(from + offset), static_cast<std::int32_t>(to + offset));
        if (!s.isOk()) {
            m_relocating.reset();
            return s;
        }
    }
    m_relocating.reset();
    return TpsStatus::success();
}

// Region k comes to start at `to`, a whole number of its pages away: all at
// once when the units it leaves and those it takes do not overlap, else one
// page at a time from the end it leaves to the end it gains (the pages
// between stay where they are).
TpsStatus TpsFile::shiftRegion(int k, std::int64_t to) {
    const std::int64_t units = size(m_header, k);
    if (to + units <= start(m_header, k) || to >= end(m_header, k)) return moveRegion(k, to);
    const std::int64_t step = to < start(m_header, k) ? -k : k;
    while (start(m_header, k) != to) {
        const std::int64_t lo = start(m_header, k);
        const std::int64_t hi = end(m_header, k);
        const std::int64_t page = step < 0 ? hi - k : lo;
        const std::int64_t slot = step < 0 ? lo - k : hi;
        TpsStatus s = relocatePage(k, static_cast<std::int32_t>(page), static_cast<std::int32_t>(slot));
        if (!s.isOk()) return s;
        setRegion(m_header, k, lo + step, hi + step);
    }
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

// A slot of class k: the units just below the region when they are free,
// else those just above it; when neither is, the regions above move away
// first (relocateAbove) and the region grows upward.
TpsStatus TpsFile::allocateSlot(int k, std::int32_t& out) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        settleEmptyRegions(m_header);
        m_headerDirty = true;
        const bool downward = start(m_header, k) - populatedFloor(m_header, k) >= k;
        const int above = populatedAbove(m_header, k);
        const bool upward = above == 0 || start(m_header, above) - end(m_header, k) >= k;
        // Once a file being built has spread its regions out, each grows into
        // its own room first, so that its growth does not eat the room left
        // for the one below it.
        if (downward && !(upward && m_spread)) {
            m_header.regionStart[k] -= static_cast<std::uint32_t>(k);
            out = static_cast<std::int32_t>(m_header.regionStart[k]);
            settleEmptyRegions(m_header);
            return TpsStatus::success();
        }
        if (upward) {
            out = static_cast<std::int32_t>(m_header.regionEnd[k]);
            m_header.regionEnd[k] += static_cast<std::uint32_t>(k);
            settleEmptyRegions(m_header);
            return TpsStatus::success();
        }
        if (attempt > 0) break;
        if (m_flushesDeferred && !m_spread && spreadPays()) {
            const std::int64_t share = spreadShare();
            if (share > 0) {
                m_spread = true;
                TpsStatus s = relocateAbove(lowestPopulated(m_header), 1, share);
                if (!s.isOk()) return s;
                continue;
            }
        }
        const bool small = unitsAbove(m_header, k) <= std::max(2 * size(m_header, k), kRelocateUnits);
        if (m_flushesDeferred || small) {
            std::int64_t factor = 0;
            if (m_flushesDeferred && relocatedTop(k, kBuildingRoomFactor) <= kHighestRoomyTop) {
                factor = kBuildingRoomFactor;
            } else if (relocatedTop(k, 1) <= kHighestRelocatedTop) {
                factor = 1;
            }
            if (factor > 0) {
                TpsStatus s = relocateAbove(k, factor);
                if (!s.isOk()) return s;
                continue;
            }
        }
        // A file in use never moves much of itself for one page: one page
        // of each region above makes room instead.
        TpsStatus s = makeRoom(k, k);
        if (!s.isOk()) return s;
        out = static_cast<std::int32_t>(m_header.regionEnd[k]);
        m_header.regionEnd[k] += static_cast<std::uint32_t>(k);
        settleEmptyRegions(m_header);
        return TpsStatus::success();
    }
    return overreach();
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

// Where the moves of relocateAbove may start: past every page of the file,
// in memory and as committed.
std::int64_t TpsFile::relocationBase() const {
    const std::int64_t base = std::max(topUnits(m_header), topUnits(m_committedHeader));
    return std::max<std::int64_t>(base, (static_cast<std::int64_t>(m_committedEnd) - kHeaderSize) / kPageUnit);
}

// Whether spreading the regions out pays (kSpreadWhenMovesExceedFiles).
bool TpsFile::spreadPays() const {
    const std::int64_t held = heldUnits(m_header);
    if (held < kSpreadFromUnits) return false;
    std::int64_t moves = 0;
    for (int k = 1; k <= kMaxClass; ++k) {
        if (size(m_header, k) > 0) moves += unitsAbove(m_header, k);
    }
    return moves >= kSpreadWhenMovesExceedFiles * held;
}

// The units of each share when the regions spread out, or 0 when the
// spread would give less room than the factor of a file being built, or
// reach past the page area's bound.
std::int64_t TpsFile::spreadShare() const {
    const int lowest = lowestPopulated(m_header);
    const std::int64_t moved = unitsAbove(m_header, lowest);
    const std::int64_t share = (kHighestRelocatedTop - relocationBase() - moved) / kSpreadShares;
    if (share < kBuildingRoomFactor * (moved + size(m_header, lowest))) return 0;
    return relocatedTop(lowest, 1, share) <= kHighestRelocatedTop ? share : 0;
}

// Where each populated region above k would start when moved away, and
// where the last of them would end (plan[0]). Each region keeps `factor`
// times its size as room above itself; with a `share` of units to spread
// (spreadShare), region k keeps as much room as the factor gives it, the
// regions yet to come above it share one share equally, and the others
// one share in proportion to their sizes.
std::array<std::int64_t, kClassCount> TpsFile::relocationPlan(int k, std::int64_t factor, std::int64_t share) const {
    std::array<std::int64_t, kClassCount> plan{};
    const std::int64_t held = heldUnits(m_header);
    int coming = k;  // the highest region yet to come
    int comingCount = 0;
    for (std::int64_t units = 0; share > 0 && coming < kMaxClass;) {
        const int next = populatedAbove(m_header, coming);
        if (next == 0 || (units + size(m_header, next)) * kComingPart >= held) break;
        units += size(m_header, next);
        coming = next;
        ++comingCount;
    }
    std::int64_t grown = 0;  // units of the regions that share in proportion
    for (int j = coming + 1; j <= kMaxClass; ++j) grown += size(m_header, j);
    auto room = [&](int j) {
        std::int64_t spread = 0;
        if (j <= coming) {
            spread = share / comingCount;
        } else if (grown > 0) {
            spread = share * size(m_header, j) / grown;
        }
        return std::max(roomFor(m_header, j, factor), spread);
    };
    std::int64_t next = relocationBase() + roomFor(m_header, k, factor);
    for (int j = k + 1; j <= kMaxClass; ++j) {
        if (size(m_header, j) == 0) continue;
        plan[static_cast<std::size_t>(j)] = next;
        next += size(m_header, j) + room(j);
    }
    plan[0] = next;
    return plan;
}

std::int64_t TpsFile::relocatedTop(int k, std::int64_t factor, std::int64_t share) const {
    return relocationPlan(k, factor, share)[0];
}

// Moves every populated region above k to fresh space past every page of
// the file, in memory and as committed, as relocationPlan places them. The
// highest region moves first, so the regions stay in order at every step.
TpsStatus TpsFile::relocateAbove(int k, std::int64_t factor, std::int64_t share) {
    const std::array<std::int64_t, kClassCount> target = relocationPlan(k, factor, share);
    if (target[0] > kHighestRelocatedTop) return overreach();
    for (int j = kMaxClass; j > k; --j) {
        if (size(m_header, j) == 0) continue;
        TpsStatus s = moveRegion(j, target[static_cast<std::size_t>(j)]);
        if (!s.isOk()) return s;
    }
    settleEmptyRegions(m_header);
    return TpsStatus::success();
}

// Builds the image of every changed page and gives each page whose class is
// new or has changed a slot of its class. Moves made here only re-home pages
// (their images keep their class), so a second pass finds nothing to do; a
// third that still does is a region table that places pages outside their
// class (damage), which would otherwise place them forever.
TpsStatus TpsFile::placeDirtyPages() {
    int passes = 0;
    for (bool changed = true; changed;) {
        if (++passes > 3) return overreach();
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

std::int64_t TpsFile::freeUnits() const {
    std::int64_t held = 0;
    for (int k = 1; k <= kMaxClass; ++k) held += size(m_header, k);
    return topUnits(m_header) - held;
}

// Packs the regions from region 1 upwards, as a closed file keeps them.
// Every region moves at most once, straight to its packed place: whole when
// it lies at least its own size above that place, else by moving just the
// pages at its top into the units below it (the rest stay where they are,
// so its start drops by a multiple of its class and may stay fewer than k
// units above the region below). A region lying nearer than its place stays
// where it is, unless the file changed since it was opened, is not being
// built, and the gap below the region fell below half the spare units of
// the region below: then it rises to its place (whole when it rises at least its own
// size, else by moving the pages at its bottom to its top, its start rising
// by whole pages), so that a file packed tightly (by another engine, or
// whose regions never moved) gets the spare units above every region once,
// and keeps them at every close after. A page only ever moves into units
// that no committed page uses, so the units a region leaves can be taken
// only after a commit: the work goes in passes, each committed, and a
// region whose place is still held by the committed state waits for the
// next one. Each pass settles at least the lowest region not yet in its
// place that moves down, and the highest that rises.
TpsStatus TpsFile::compactRegions() {
    const bool spread = m_changedSinceOpen && !m_flushesDeferred;
    for (int pass = 0; pass <= 2 * kMaxClass; ++pass) {
        // Every region's packed place, from the packed places below it.
        std::array<std::int64_t, kClassCount> target{};
        std::int64_t floor = 0;       // where the region below ends once packed
        std::int64_t below = 0;       // where it ends now
        std::int64_t spareBelow = 0;  // the spare units it keeps
        for (int k = 1; k <= kMaxClass; ++k) {
            if (end(m_header, k) < start(m_header, k) || start(m_header, k) < below) return overreach();
            const std::int64_t units = size(m_header, k);
            if (units == 0) continue;
            const std::int64_t from = start(m_header, k);
            std::int64_t to = from;
            if (from > floor) {
                const std::int64_t drop = from - floor;
                to = drop >= units ? floor : from - drop + drop % k;
            } else if (from < floor && spread && 2 * (floor - from) > spareBelow) {
                // Only a gap that fell below half its spare units is given
                // them back: a session that used fewer moves nothing.
                const std::int64_t rise = floor - from;
                to = rise >= units ? floor : from + (rise + k - 1) / k * k;
            }
            target[static_cast<std::size_t>(k)] = to;
            spareBelow = populatedAbove(m_header, k) != 0 ? spareUnits(m_header, k) : 0;
            floor = to + units + spareBelow;
            below = end(m_header, k);
        }
        bool moved = false;
        bool waiting = false;
        // Regions moving down go from the lowest up, each into units the
        // region below has left (or never used).
        below = 0;
        for (int k = 1; k <= kMaxClass; ++k) {
            const std::int64_t units = size(m_header, k);
            if (units == 0) continue;
            const std::int64_t from = start(m_header, k);
            const std::int64_t to = target[static_cast<std::size_t>(k)];
            if (to < from) {
                const bool whole = to + units <= from;
                const std::int64_t freed = whole ? to + units : from;
                if (to < below || !committedFree(to, freed)) {
                    waiting = true;
                } else {
                    TpsStatus s = shiftRegion(k, to);
                    if (!s.isOk()) return s;
                    moved = true;
                }
            }
            below = end(m_header, k);
        }
        // Regions rising go from the highest down, each into units the
        // region above has left (or never used).
        std::int64_t ceiling = std::numeric_limits<std::int64_t>::max();  // where the region above starts now
        for (int k = kMaxClass; k >= 1; --k) {
            const std::int64_t units = size(m_header, k);
            if (units == 0) continue;
            const std::int64_t from = start(m_header, k);
            const std::int64_t to = target[static_cast<std::size_t>(k)];
            if (to > from) {
                const bool whole = to >= from + units;
                if (to + units > ceiling || !committedFree(whole ? to : from + units, to + units)) {
                    waiting = true;
                } else {
                    TpsStatus s = shiftRegion(k, to);
                    if (!s.isOk()) return s;
                    moved = true;
                }
            }
            ceiling = start(m_header, k);
        }
        if (moved) {
            packEmptyRegions(m_header);
            m_headerDirty = true;
            TpsStatus s = commit();
            if (!s.isOk()) return s;
        }
        if (!waiting) break;
        if (!moved) return overreach();
    }
    TpsFileHeader packed = m_header;
    packEmptyRegions(packed);
    if (packed == m_header) return TpsStatus::success();
    m_header = packed;
    m_headerDirty = true;
    return commit();
}

}  // namespace gl::tps

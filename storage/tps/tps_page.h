// TpsPage: one page of the tree in memory (its records in key order, child
// references above the leaves, size estimate, dirty state, image) and the
// conversion between a page and its on-disk image: a 13-byte header, the
// child references, and the record area, compressed when that saves whole
// 256-byte units, padded with 0xB0 to its size class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/tps/tps_header.h"
#include "storage/tps/tps_record.h"
#include "storage/tps/tps_status.h"

namespace gl::tps {

inline constexpr std::uint32_t kPageFixedPart = 13;
inline constexpr std::uint8_t kPagePadding = 0xB0;
// A page splits when its estimate exceeds this, or kSplitSoftLimit while it
// holds more than kSplitSoftCount records.
inline constexpr std::uint32_t kSplitHardLimit = 15094;
inline constexpr std::uint32_t kSplitSoftLimit = 4096;
inline constexpr std::size_t kSplitSoftCount = 20;

// The fields of a page header (layout in FORMAT.md).
struct TpsPageHeader {
    std::uint32_t home = 0;
    std::uint16_t storedSize = 0;
    std::uint16_t uncompressedSize = 0;
    std::uint16_t estimate = 0;
    std::uint16_t count = 0;
    std::uint8_t level = 0;

    static TpsPageHeader parse(ByteView image);
    std::uint32_t fixedPart() const { return kPageFixedPart + (level > 0 ? 4u * count : 0u); }
};

struct TpsPage {
    std::int32_t ref = 0;
    std::uint8_t level = 0;
    std::vector<TpsRecord> records;      // in key order
    std::vector<std::int32_t> children;  // level > 0: child of each record
    std::uint32_t estimate = kPageFixedPart;
    bool dirty = false;
    // Records changed since `image` was built or read; a page that only
    // moved, or whose child references changed, keeps its image.
    bool contentChanged = false;
    // A dirty leaf held only as its image: its records were let go to save
    // memory and are decoded again from the image when the page is next
    // used (the image is then current, contentChanged false).
    bool recordsReleased = false;
    Bytes image;
    // Where the last record inserted into this page went (in memory only):
    // an insert just after it continues a run of keys added in order.
    std::size_t lastInsertAt = kNoInsert;
    static constexpr std::size_t kNoInsert = static_cast<std::size_t>(-1);

    // Page cache bookkeeping: the operation that last touched the page, its
    // place in a list of the cache, and, while clean, the memory it was
    // counted with and which clean list holds it.
    std::uint64_t opStamp = 0;
    TpsPage* cachePrev = nullptr;
    TpsPage* cacheNext = nullptr;
    bool listed = false;
    bool cachedAsBranch = false;
    std::size_t cachedBytes = 0;

    // Memory the page takes: image, records, child references, bookkeeping.
    std::size_t footprint() const;

    // Size class of the current image (0 when none is built).
    int imageClass() const { return static_cast<int>(image.size() / kPageUnit); }
    // 13, plus length + 5 per record, plus 4 per record above the leaves.
    std::uint32_t computeEstimate() const;
    // Change of the estimate when `record` joins (or leaves) this page.
    std::uint32_t entryCost(const TpsRecord& record) const {
        return static_cast<std::uint32_t>(record.size()) + 5 + (level > 0 ? 4 : 0);
    }
    bool mustSplit() const {
        return estimate > kSplitHardLimit || (estimate > kSplitSoftLimit && records.size() > kSplitSoftCount);
    }
};

// Builds page.image from its records (home offset and child references are
// left for patchPageImage). Statuses 1659, 1678.
TpsStatus buildPageImage(TpsPage& page);
// Writes the home offset and the child references into page.image.
void patchPageImage(TpsPage& page);
// The header and record area of a page image, `raw` being the k × 256
// bytes of its slot: the area lies in `raw`, or, compressed there, is
// expanded into `expandBuffer`. Statuses 522, 530, 1477, 1602.
TpsStatus pageRecordArea(ByteView raw, int k, TpsPageHeader& header, Bytes& expandBuffer, ByteView& area);
// Reads a page from `raw`, the k × 256 bytes of its slot, expanding a
// compressed record area in `expandBuffer`. Statuses 522, 530, 1477, 1602.
// page.image receives `raw`.
TpsStatus parsePageImage(Bytes raw, int k, TpsPage& page, Bytes& expandBuffer);
// As parsePageImage for a leaf's one record: `out` takes the record whose
// key part is `key` (found false when there is none); the other records
// are checked, not copied. Internal status 1602 also for a branch image.
TpsStatus findInLeafImage(ByteView image, int k, ByteView key, TpsRecord& out, bool& found, Bytes& expandBuffer);
inline TpsStatus parsePageImage(Bytes raw, int k, TpsPage& page) {
    Bytes expandBuffer;
    return parsePageImage(std::move(raw), k, page, expandBuffer);
}

}  // namespace gl::tps

// Reading every record of a key range in one pass (TpsFile::sweepPrefix).
// The leaves that may hold the range are listed from the pages above them
// (which the cache keeps), then read a batch at a time: the batch's pages in
// file order, neighbouring ones in one read, each page checked as a read of
// it alone would check it, its records handed to the visitor where they lie
// in the page image. A whole-table read so costs about one system call per
// batch and no copy of any record, and leaves the cache as it was.
#include <algorithm>

#include "storage/tps/tps_file.h"

namespace gl::tps {

namespace {

// Page images a batch holds at most (at least one page).
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
// Pages at most this far apart are read together; the bytes between them
// are read and passed over, which costs less than another system call.
constexpr std::uint64_t kJoinGap = 32 * 1024;

TpsStatus contradiction() { return TpsStatus::internal(kStatusEntriesMismatch); }

bool startsWith(ByteView key, ByteView prefix) {
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}
// A key of the range: longer than the prefix and starting with it.
bool inRange(ByteView key, ByteView prefix) { return key.size() > prefix.size() && startsWith(key, prefix); }
// A key above the range: every key of the range sorts before it.
bool aboveRange(ByteView key, ByteView prefix) { return compareKeys(key, prefix) > 0 && !startsWith(key, prefix); }

}  // namespace

struct TpsFile::SweptLeaf {
    std::int32_t ref = 0;
    const TpsPage* cached = nullptr;  // the cache's copy, or null: read from the file
    std::uint64_t offset = 0;         // where the image lies in the file
    std::size_t size = 0;             // bytes of its slot
    std::size_t at = 0;               // where the image lies in the batch's buffer
    TpsStatus read;                   // how reading it went
};

// Child i of a page holds the keys from its separator up to the next one
// (the first child also those below its separator).
TpsStatus TpsFile::listLeaves(const TpsPage& page, ByteView prefix, std::vector<std::int32_t>& leaves) {
    const std::size_t n = page.records.size();
    if (n == 0 || page.children.size() != n) return contradiction();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && compareKeys(page.records[i + 1].key(), prefix) <= 0) continue;
        if (i > 0 && aboveRange(page.records[i].key(), prefix)) break;
        if (page.level == 1) {
            leaves.push_back(page.children[i]);
            continue;
        }
        TpsPage* child = nullptr;
        if (TpsStatus s = getPage(page.children[i], child); !s.isOk()) return s;
        if (child->level + 1 != page.level) return contradiction();
        if (TpsStatus s = listLeaves(*child, prefix, leaves); !s.isOk()) return s;
    }
    return TpsStatus::success();
}

// Reads the batch's pages that the cache does not hold (and that lie in a
// region) into `images`, in file order, pages no more than kJoinGap apart in
// one read.
void TpsFile::readLeaves(std::span<SweptLeaf> batch, Bytes& images) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (!batch[i].cached && batch[i].read.isOk()) order.push_back(i);
    }
    std::sort(order.begin(), order.end(),
              [&batch](std::size_t a, std::size_t b) { return batch[a].offset < batch[b].offset; });
    // Spans of the file, as runs of `order`, and the buffer they need.
    struct Span {
        std::size_t first, last;  // in `order`
        std::uint64_t from, to;   // bytes of the file
        std::size_t at;           // in `images`
    };
    std::vector<Span> spans;
    std::size_t total = 0;
    for (std::size_t j = 0; j < order.size(); ++j) {
        const SweptLeaf& leaf = batch[order[j]];
        if (!spans.empty() && leaf.offset <= spans.back().to + kJoinGap) {
            spans.back().last = j;
            spans.back().to = std::max(spans.back().to, leaf.offset + leaf.size);
            continue;
        }
        if (!spans.empty()) total += static_cast<std::size_t>(spans.back().to - spans.back().from);
        spans.push_back({j, j, leaf.offset, leaf.offset + leaf.size, total});
    }
    if (!spans.empty()) total += static_cast<std::size_t>(spans.back().to - spans.back().from);
    if (images.size() < total) images.resize(total);
    for (const Span& span : spans) {
        std::size_t got = 0;
        const std::size_t length = static_cast<std::size_t>(span.to - span.from);
        const TpsStatus s = readInto(span.from, length, images.data() + span.at, got);
        for (std::size_t j = span.first; j <= span.last; ++j) {
            SweptLeaf& leaf = batch[order[j]];
            leaf.at = span.at + static_cast<std::size_t>(leaf.offset - span.from);
            if (!s.isOk()) {
                leaf.read = s;
            } else if (got < leaf.offset - span.from + leaf.size) {
                leaf.read = TpsStatus::internal(kStatusShortRead);
            }
        }
    }
}

// Hands the leaf's records of the range to the visitor; in key order
// `stop` also when a record above the range shows that no later leaf holds
// any.
TpsStatus TpsFile::sweepLeaf(const SweptLeaf& leaf, ByteView images, ByteView prefix, SweepOrder order,
                             const InPlaceVisitor& visit, bool& stop) {
    const bool keyOrder = order == SweepOrder::Key;
    if (leaf.cached) {
        if (leaf.cached->level != 0) return contradiction();
        for (const TpsRecord& record : leaf.cached->records) {
            if (keyOrder && aboveRange(record.key(), prefix)) {
                stop = true;
                return TpsStatus::success();
            }
            if (!inRange(record.key(), prefix)) continue;
            if (TpsStatus s = visit(record.key(), record.data(), stop); !s.isOk() || stop) return s;
        }
        return TpsStatus::success();
    }
    if (!leaf.read.isOk()) return leaf.read;
    // The checks of a page read alone (parsePageImage, and the level a
    // descent expects), before any of its records is visited.
    TpsPageHeader h;
    ByteView area;
    const int k = static_cast<int>(leaf.size / kPageUnit);
    if (TpsStatus s = pageRecordArea(images.subspan(leaf.at, leaf.size), k, h, m_expandBuffer, area); !s.isOk()) {
        return s;
    }
    RecordAreaReader reader(area);
    m_sweepEntries.resize(h.count);
    for (RecordEntry& entry : m_sweepEntries) {
        if (TpsStatus s = reader.next(entry); !s.isOk()) return s;
    }
    if (TpsStatus s = reader.finish(); !s.isOk()) return s;
    if (h.level != 0) return contradiction();

    // A record that shares bytes with the one before it is put together in
    // one of two buffers, never the one holding that record.
    ByteView previous;
    std::size_t spare = 0;
    for (const RecordEntry& entry : m_sweepEntries) {
        ByteView record = entry.tail;
        if (entry.shared > 0) {
            Bytes& joined = m_sweepRecords[spare];
            spare ^= 1;
            joined.assign(previous.begin(), previous.begin() + static_cast<std::ptrdiff_t>(entry.shared));
            joined.insert(joined.end(), entry.tail.begin(), entry.tail.end());
            record = joined;
        }
        previous = record;
        const ByteView key = record.first(entry.keyLength);
        if (keyOrder && aboveRange(key, prefix)) {
            stop = true;
            return TpsStatus::success();
        }
        if (!inRange(key, prefix)) continue;
        if (TpsStatus s = visit(key, record.subspan(entry.keyLength), stop); !s.isOk() || stop) return s;
    }
    return TpsStatus::success();
}

TpsStatus TpsFile::sweepPrefix(ByteView prefix, SweepOrder order, const InPlaceVisitor& visit) {
    // One operation: the cache keeps every page it touches until the sweep
    // ends, so the leaves taken from it stay where they are.
    ++m_opStamp;
    TpsStatus s = ensureLoaded();
    if (!s.isOk() || !hasTree()) return s;
    TpsPage* root = nullptr;
    s = rootPage(false, root);
    if (!s.isOk() || root == nullptr) return s;
    std::vector<std::int32_t> refs;
    if (root->level == 0) {
        refs.push_back(root->ref);
    } else if (s = listLeaves(*root, prefix, refs); !s.isOk()) {
        return s;
    }

    std::vector<SweptLeaf> leaves(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        SweptLeaf& leaf = leaves[i];
        leaf.ref = refs[i];
        TpsPage* cached = nullptr;
        leaf.read = cachedPage(leaf.ref, cached);
        leaf.cached = cached;
        if (leaf.cached || !leaf.read.isOk()) continue;
        // A leaf in no region is not read; its status is met where it stands.
        if (const std::optional<int> k = classOfPlaced(leaf.ref)) {
            leaf.offset = imageOffset(leaf.ref);
            leaf.size = static_cast<std::size_t>(*k) * kPageUnit;
        } else {
            leaf.read = TpsStatus::internal(kStatusNoRegion);
        }
    }
    if (order == SweepOrder::File) {
        std::stable_sort(leaves.begin(), leaves.end(), [](const SweptLeaf& a, const SweptLeaf& b) {
            const bool aFirst = a.cached || !a.read.isOk();
            const bool bFirst = b.cached || !b.read.isOk();
            if (aFirst != bFirst) return aFirst;
            return !aFirst && a.offset < b.offset;
        });
    }

    Bytes images;
    for (std::size_t first = 0; first < leaves.size();) {
        std::size_t last = first;
        std::size_t bytes = 0;
        while (last < leaves.size() && bytes < kBatchBytes) bytes += leaves[last++].size;
        const std::span<SweptLeaf> batch(leaves.data() + first, last - first);
        readLeaves(batch, images);
        bool stop = false;
        for (const SweptLeaf& leaf : batch) {
            s = sweepLeaf(leaf, images, prefix, order, visit, stop);
            if (!s.isOk() || stop) return s;
        }
        first = last;
    }
    return TpsStatus::success();
}

}  // namespace gl::tps

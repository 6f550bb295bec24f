#include "storage/tps/tps_record.h"

#include <algorithm>
#include <cstring>

#include "storage/tps/tps_bytes.h"

namespace gl::tps {

namespace {
constexpr std::uint8_t kHasLength = 0x80;
constexpr std::uint8_t kHasKeyLength = 0x40;
constexpr std::uint8_t kSharedMask = 0x3F;
}  // namespace

int compareKeys(ByteView a, ByteView b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (n > 0) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0) return c;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

TpsRecord::TpsRecord(Bytes bytes, std::size_t keyLength)
    : m_size(bytes.size()), m_keyLength(std::min(keyLength, bytes.size())) {
    if (isInline()) {
        std::copy(bytes.begin(), bytes.end(), m_inline.begin());
    } else {
        m_heap = std::move(bytes);
    }
}

TpsRecord::TpsRecord(ByteView head, ByteView tail, std::size_t keyLength)
    : m_size(head.size() + tail.size()), m_keyLength(std::min(keyLength, head.size() + tail.size())) {
    if (isInline()) {
        std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), m_inline.begin()));
        return;
    }
    m_heap.reserve(m_size);
    m_heap.insert(m_heap.end(), head.begin(), head.end());
    m_heap.insert(m_heap.end(), tail.begin(), tail.end());
}

TpsRecord TpsRecord::keyOnly(ByteView key) { return TpsRecord(key, ByteView(), key.size()); }

void TpsRecord::assign(ByteView head, ByteView tail, std::size_t keyLength) {
    m_size = head.size() + tail.size();
    m_keyLength = std::min(keyLength, m_size);
    if (isInline()) {
        if (m_heap.capacity() != 0) Bytes().swap(m_heap);
        std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), m_inline.begin()));
        return;
    }
    m_heap.resize(m_size);
    std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), m_heap.begin()));
}

bool TpsRecord::operator==(const TpsRecord& other) const {
    return m_keyLength == other.m_keyLength && compareKeys(bytes(), other.bytes()) == 0;
}

void encodeRecordArea(const std::vector<TpsRecord>& records, Bytes& out) {
    const TpsRecord* prev = nullptr;
    for (const TpsRecord& r : records) {
        std::uint8_t flags = 0;
        std::size_t shared = 0;
        if (prev == nullptr || r.size() != prev->size()) flags |= kHasLength;
        if (prev == nullptr || r.keyLength() != prev->keyLength()) flags |= kHasKeyLength;
        if (prev != nullptr) {
            const std::size_t limit = std::min<std::size_t>({kSharedMask, r.size(), prev->size()});
            const ByteView a = r.bytes();
            const ByteView b = prev->bytes();
            while (shared < limit && a[shared] == b[shared]) ++shared;
        }
        out.push_back(static_cast<std::uint8_t>(flags | shared));
        if (flags & kHasLength) appendU16(out, static_cast<std::uint32_t>(r.size()));
        if (flags & kHasKeyLength) appendU16(out, static_cast<std::uint32_t>(r.keyLength()));
        out.insert(out.end(), r.bytes().begin() + static_cast<std::ptrdiff_t>(shared), r.bytes().end());
        prev = &r;
    }
}

namespace {
// Walks the `count` entries that must fill `area` exactly (else internal
// status 1602), handing each to entry(index, shared, tail, keyLength): the
// number of leading bytes it shares with the record before it, its own
// bytes and its key length.
template <class Entry>
TpsStatus forEachEntry(ByteView area, std::size_t count, Entry&& entry) {
    const TpsStatus corrupt = TpsStatus::internal(kStatusEntriesMismatch);
    std::size_t pos = 0;
    std::size_t length = 0;
    std::size_t keyLength = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (pos >= area.size()) return corrupt;
        const std::uint8_t flags = area[pos++];
        if (i == 0 && (flags & (kHasLength | kHasKeyLength)) != (kHasLength | kHasKeyLength)) return corrupt;
        const std::size_t shared = flags & kSharedMask;
        const std::size_t prevLength = length;
        if (flags & kHasLength) {
            if (pos + 2 > area.size()) return corrupt;
            length = getU16(area, pos);
            pos += 2;
        }
        if (flags & kHasKeyLength) {
            if (pos + 2 > area.size()) return corrupt;
            keyLength = getU16(area, pos);
            pos += 2;
        }
        if (keyLength > length || shared > length || shared > prevLength) return corrupt;
        const std::size_t tail = length - shared;
        if (tail > area.size() - pos) return corrupt;
        entry(i, shared, area.subspan(pos, tail), keyLength);
        pos += tail;
    }
    if (pos != area.size()) return corrupt;
    return TpsStatus::success();
}
}  // namespace

TpsStatus decodeRecordArea(ByteView area, std::size_t count, std::vector<TpsRecord>& out) {
    // Records already in `out` (a page read into a recycled one) are
    // overwritten in place, keeping the memory they hold.
    out.resize(count);
    return forEachEntry(area, count, [&out](std::size_t i, std::size_t shared, ByteView tail, std::size_t keyLength) {
        const ByteView head = shared > 0 ? out[i - 1].bytes().first(shared) : ByteView();
        out[i].assign(head, tail, keyLength);
    });
}

TpsStatus findInRecordArea(ByteView area, std::size_t count, ByteView key, TpsRecord& out, bool& found) {
    found = false;
    // An entry shares at most kSharedMask bytes with the one before it, so
    // that many leading bytes of the previous record are all the walk keeps.
    std::array<std::uint8_t, kSharedMask> lead{};
    return forEachEntry(area, count, [&](std::size_t, std::size_t shared, ByteView tail, std::size_t keyLength) {
        const ByteView head = ByteView(lead).first(shared);
        if (!found && keyLength == key.size()) {
            const std::size_t inHead = std::min(shared, keyLength);
            if (std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(inHead), key.begin()) &&
                std::equal(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(keyLength - inHead),
                           key.begin() + static_cast<std::ptrdiff_t>(inHead))) {
                out.assign(head, tail, keyLength);
                found = true;
            }
        }
        // The next entry's shared bytes: this record's lead (its own shared
        // bytes stay in place, its tail follows them).
        const std::size_t nextLead = std::min<std::size_t>(kSharedMask, shared + tail.size());
        std::copy_n(tail.begin(), nextLead - std::min(nextLead, shared),
                    lead.begin() + static_cast<std::ptrdiff_t>(shared));
    });
}

}  // namespace gl::tps

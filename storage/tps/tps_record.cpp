/*
 * Holds a record's bytes, inline or on the heap, and packs a page's records by writing each as its
 * difference from the one before. Decoding and lookup both step through RecordAreaReader, which
 * checks an entry and yields its tail as a view into the area; the caller puts the previous
 * record's leading bytes in front. Entries can therefore be read only from the first onwards, with
 * finish() called after the last.
 */
#include "storage/tps/tps_record.h"

#include <algorithm>
#include <cstring>

#include "storage/tps/tps_bytes.h"

namespace gl::tps {

namespace {
// An entry's lead byte has two flags on top and the shared count in the low six bits: 0x83 means a
// new length, the previous key length and 3 shared bytes.
constexpr std::uint8_t kHasLength = 0x80;
constexpr std::uint8_t kHasKeyLength = 0x40;
constexpr std::uint8_t kSharedMask = 0x3F;
}  // namespace

int compareKeys(ByteView a, ByteView b) {
    const std::size_t n = std::min(a.size(), b.size());
    // An empty view may have a null pointer, which memcmp must not get even for zero bytes.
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
    // Set first, because isInline() chooses the storage from it. Neither view may point into this
    // record, whose storage is freed, resized or overwritten below.
    m_size = head.size() + tail.size();
    m_keyLength = std::min(keyLength, m_size);
    if (isInline()) {
        if (m_heap.capacity() != 0) Bytes().swap(m_heap);
        std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), m_inline.begin()));
        return;
    }
    // bytes() returns the whole vector, so its size must equal m_size exactly.
    m_heap.resize(m_size);
    std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), m_heap.begin()));
}

bool TpsRecord::operator==(const TpsRecord& other) const {
    // Compares whole records, data part included, not just keys.
    return m_keyLength == other.m_keyLength && compareKeys(bytes(), other.bytes()) == 0;
}

// A length is written only when it differs from the previous record's. With key length 2
// throughout, "ABCD" then "ABCE" makes the second entry two bytes: 0x03 and 'E'.
void encodeRecordArea(const std::vector<TpsRecord>& records, Bytes& out) {
    const TpsRecord* prev = nullptr;
    for (const TpsRecord& r : records) {
        std::uint8_t flags = 0;
        std::size_t shared = 0;
        if (prev == nullptr || r.size() != prev->size()) flags |= kHasLength;
        if (prev == nullptr || r.keyLength() != prev->keyLength()) flags |= kHasKeyLength;
        if (prev != nullptr) {
            // The mask keeps the count out of the flag bits; the sizes keep the comparison inside
            // both records.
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

TpsStatus RecordAreaReader::next(RecordEntry& entry) {
    const TpsStatus corrupt = TpsStatus::internal(kStatusEntriesMismatch);
    if (m_pos >= m_area.size()) return corrupt;
    const std::uint8_t flags = m_area[m_pos++];
    if (m_read == 0 && (flags & (kHasLength | kHasKeyLength)) != (kHasLength | kHasKeyLength)) return corrupt;
    const std::size_t shared = flags & kSharedMask;
    // Kept before m_length changes, since shared bytes come from the previous record: after one of
    // 10 bytes, an entry of length 20 sharing 12 is refused. It is 0 for the first entry, which
    // thus can share nothing.
    const std::size_t prevLength = m_length;
    if (flags & kHasLength) {
        if (m_pos + 2 > m_area.size()) return corrupt;
        m_length = getU16(m_area, m_pos);
        m_pos += 2;
    }
    if (flags & kHasKeyLength) {
        if (m_pos + 2 > m_area.size()) return corrupt;
        m_keyLength = getU16(m_area, m_pos);
        m_pos += 2;
    }
    if (m_keyLength > m_length || shared > m_length || shared > prevLength) return corrupt;
    const std::size_t tail = m_length - shared;
    // m_pos never exceeds the area size here, so the subtraction cannot wrap.
    if (tail > m_area.size() - m_pos) return corrupt;
    entry.shared = shared;
    entry.keyLength = m_keyLength;
    entry.tail = m_area.subspan(m_pos, tail);
    m_pos += tail;
    ++m_read;
    return TpsStatus::success();
}

TpsStatus RecordAreaReader::finish() const {
    return m_pos == m_area.size() ? TpsStatus::success() : TpsStatus::internal(kStatusEntriesMismatch);
}

TpsStatus decodeRecordArea(ByteView area, std::size_t count, std::vector<TpsRecord>& out) {
    // Records already in `out` (a page read into a recycled one) are
    // overwritten in place, keeping the memory they hold.
    out.resize(count);
    RecordAreaReader reader(area);
    RecordEntry entry;
    for (std::size_t i = 0; i < count; ++i) {
        if (TpsStatus s = reader.next(entry); !s.isOk()) return s;
        // The reader refuses sharing in entry 0, so i - 1 is valid. The head lies in another
        // element than the one assigned.
        const ByteView head = entry.shared > 0 ? out[i - 1].bytes().first(entry.shared) : ByteView();
        out[i].assign(head, entry.tail, entry.keyLength);
    }
    return reader.finish();
}

TpsStatus findInRecordArea(ByteView area, std::size_t count, ByteView key, TpsRecord& out, bool& found) {
    found = false;
    // An entry shares at most kSharedMask bytes with the one before it, so
    // that many leading bytes of the previous record are all the walk keeps.
    std::array<std::uint8_t, kSharedMask> lead{};
    RecordAreaReader reader(area);
    RecordEntry entry;
    for (std::size_t i = 0; i < count; ++i) {
        // The walk goes on after a match, so a later bad entry still fails the call with found
        // already true.
        if (TpsStatus s = reader.next(entry); !s.isOk()) return s;
        const ByteView head = ByteView(lead).first(entry.shared);
        const ByteView tail = entry.tail;
        if (!found && entry.keyLength == key.size()) {
            // The key may end inside the shared bytes or run into the tail: with 5 shared and key
            // length 8, 5 bytes are compared in the head and 3 in the tail.
            const std::size_t inHead = std::min(entry.shared, entry.keyLength);
            if (std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(inHead), key.begin()) &&
                std::equal(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(entry.keyLength - inHead),
                           key.begin() + static_cast<std::ptrdiff_t>(inHead))) {
                out.assign(head, tail, entry.keyLength);
                found = true;
            }
        }
        // The next entry's shared bytes: this record's lead (its own shared
        // bytes stay in place, its tail follows them).
        const std::size_t nextLead = std::min<std::size_t>(kSharedMask, entry.length());
        // With 10 shared bytes and length 100, 53 tail bytes go to lead[10] onwards, filling all
        // 63.
        std::copy_n(tail.begin(), nextLead - std::min(nextLead, entry.shared),
                    lead.begin() + static_cast<std::ptrdiff_t>(entry.shared));
    }
    return reader.finish();
}

}  // namespace gl::tps

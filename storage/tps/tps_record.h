// TpsRecord: one record as the B+tree sees it, a byte string whose first
// key-length bytes are its key part and the rest its data part; records are
// ordered by key part alone. Also the encoding of a page's records into its
// record area (each entry relative to the one before it) and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "storage/tps/tps_status.h"

namespace gl::tps {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The longest record a page can carry.
inline constexpr std::size_t kMaxRecordLength = 15093;

// Unsigned byte order over the shorter of the two, the shorter first on a
// tie. Negative, zero or positive like memcmp.
int compareKeys(ByteView a, ByteView b);

class TpsRecord {
public:
    // The empty record: no bytes, empty key part. It sorts before all others.
    TpsRecord() = default;
    // A record of `bytes` whose first `keyLength` bytes (at most all of
    // them) are the key part.
    TpsRecord(Bytes bytes, std::size_t keyLength);
    // A record made of `head` followed by `tail` (a decoded entry: the part
    // it shares with the record before it, then its own bytes).
    TpsRecord(ByteView head, ByteView tail, std::size_t keyLength);
    // A record that is all key part (a separator, or a search target).
    static TpsRecord keyOnly(ByteView key);
    // Becomes `head` followed by `tail`, reusing the memory it holds.
    void assign(ByteView head, ByteView tail, std::size_t keyLength);

    ByteView bytes() const { return isInline() ? ByteView(m_inline).first(m_size) : ByteView(m_heap); }
    ByteView key() const { return bytes().first(m_keyLength); }
    ByteView data() const { return bytes().subspan(m_keyLength); }
    std::size_t size() const { return m_size; }
    std::size_t keyLength() const { return m_keyLength; }
    // Memory held outside the record itself.
    std::size_t heapBytes() const { return m_heap.capacity(); }

    bool operator==(const TpsRecord& other) const;

private:
    // Separators and key entries of short keys are the most numerous records
    // of a file; they live inside the record, so decoding a page of them
    // allocates nothing per record.
    static constexpr std::size_t kInlineBytes = 24;
    bool isInline() const { return m_size <= kInlineBytes; }

    std::array<std::uint8_t, kInlineBytes> m_inline{};
    Bytes m_heap;  // the bytes of a record longer than kInlineBytes
    std::size_t m_size = 0;
    std::size_t m_keyLength = 0;
};

// Appends the record entries of `records` (in key order) to `out`.
void encodeRecordArea(const std::vector<TpsRecord>& records, Bytes& out);

// One entry of a record area: the record is the first `shared` bytes of the
// record before it followed by `tail`.
struct RecordEntry {
    std::size_t shared = 0;
    std::size_t keyLength = 0;
    ByteView tail;
    std::size_t length() const { return shared + tail.size(); }
};
// Reads the entries of a record area one after the other, checking each
// against the area's bounds and the entry before it (internal status 1602).
class RecordAreaReader {
public:
    explicit RecordAreaReader(ByteView area) : m_area(area) {}
    TpsStatus next(RecordEntry& entry);
    // Status 1602 unless the entries read fill the area exactly.
    TpsStatus finish() const;

private:
    ByteView m_area;
    std::size_t m_pos = 0;
    std::size_t m_read = 0;
    std::size_t m_length = 0;
    std::size_t m_keyLength = 0;
};
// Decodes `count` entries that must fill `area` exactly (else internal
// status 1602); the first entry must carry both lengths.
TpsStatus decodeRecordArea(ByteView area, std::size_t count, std::vector<TpsRecord>& out);

// As decodeRecordArea, for one record: copies only the first record whose
// key part equals `key` into `out` (found false when there is none),
// checking every entry as the decode does. The keys of a sound page are in
// order and distinct, so it is the record a search of the decoded page finds.
TpsStatus findInRecordArea(ByteView area, std::size_t count, ByteView key, TpsRecord& out, bool& found);

}  // namespace gl::tps

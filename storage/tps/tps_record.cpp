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
    : m_bytes(std::move(bytes)), m_keyLength(std::min(keyLength, m_bytes.size())) {}

TpsRecord TpsRecord::keyOnly(ByteView key) { return TpsRecord(Bytes(key.begin(), key.end()), key.size()); }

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

TpsStatus decodeRecordArea(ByteView area, std::size_t count, std::vector<TpsRecord>& out) {
    const TpsStatus corrupt = TpsStatus::internal(kStatusEntriesMismatch);
    out.clear();
    out.reserve(count);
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
        Bytes bytes(length);
        if (shared > 0) std::memcpy(bytes.data(), out.back().bytes().data(), shared);
        if (tail > 0) std::memcpy(bytes.data() + shared, area.data() + pos, tail);
        pos += tail;
        out.emplace_back(std::move(bytes), keyLength);
    }
    if (pos != area.size()) return corrupt;
    return TpsStatus::success();
}

}  // namespace gl::tps

/*
 * Converts the 512-byte file header between bytes and fields and answers questions about its page
 * regions. parse and image use the same offsets, so a field moved in one must move in the other.
 * issueNumber changes only the fields in memory; the bytes follow when image is next called.
 */
#include "storage/tps/tps_header.h"

#include <cstring>

#include "storage/tps/tps_bytes.h"

namespace gl::tps {

namespace {
constexpr std::uint8_t kMagic[4] = {0x74, 0x4F, 0x70, 0x53};  // "tOpS"
// Two adjacent tables of 60 four-byte entries: 0x020 + 240 = 0x110, and 0x110 + 240 = 0x200, the
// end of the header.
constexpr std::size_t kRegionStarts = 0x020;
constexpr std::size_t kRegionEnds = 0x110;
}  // namespace

bool TpsFileHeader::parse(ByteView image, TpsFileHeader& out) {
    if (image.size() < kHeaderSize || std::memcmp(image.data() + 0x0E, kMagic, 4) != 0) return false;
    out.logStart = getU32(image, 0x06);
    out.logEnd = getU32(image, 0x0A);
    out.carry = image[0x13];
    std::memcpy(out.lastNumber.data(), image.data() + 0x14, 4);
    out.changeCount = getU32(image, 0x18);
    out.root = static_cast<std::int32_t>(getU32(image, 0x1C));
    for (int i = 0; i < kClassCount; ++i) {
        out.regionStart[i] = getU32(image, kRegionStarts + 4 * i);
        out.regionEnd[i] = getU32(image, kRegionEnds + 4 * i);
    }
    return true;
}

Bytes TpsFileHeader::image() const {
    Bytes out(kHeaderSize, 0);
    putU32(out, 0x00, 0);
    putU16(out, 0x04, kHeaderSize);
    putU32(out, 0x06, logStart);
    putU32(out, 0x0A, logEnd);
    std::memcpy(out.data() + 0x0E, kMagic, 4);
    out[0x13] = carry;
    std::memcpy(out.data() + 0x14, lastNumber.data(), 4);
    putU32(out, 0x18, changeCount);
    putU32(out, 0x1C, static_cast<std::uint32_t>(root));
    for (int i = 0; i < kClassCount; ++i) {
        putU32(out, kRegionStarts + 4 * i, regionStart[i]);
        putU32(out, kRegionEnds + 4 * i, regionEnd[i]);
    }
    return out;
}

TpsStatus TpsFileHeader::issueNumber(std::uint32_t& number) {
    // Counting on a copy leaves lastNumber as it was when the limit is hit: FD FF FF FF would
    // become FE 00 00 00 and is refused.
    std::array<std::uint8_t, 4> next = lastNumber;
    for (int i = 3; i >= 0; --i) {
        // A byte that wraps to 0 carries into the one before it: 00 00 00 FF becomes 00 00 01 00,
        // number 256.
        if (++next[i] != 0) break;
    }
    if (next[0] >= 0xFE) return TpsStatus::internal(kStatusNumbersExhausted);
    lastNumber = next;
    number = getU32BigEndian(ByteView(lastNumber), 0);
    return TpsStatus::success();
}

bool TpsFileHeader::regionsAddressable() const {
    for (int k = 1; k <= kMaxClass; ++k) {
        if (regionStart[k] > regionEnd[k] || regionEnd[k] > kMaxRegionBound) return false;
    }
    return true;
}

std::uint32_t TpsFileHeader::endOfPageArea() const {
    for (int i = kMaxClass; i >= 1; --i) {
        // Empty regions are passed over whatever their bounds; an end of 10 units gives 10 * 256 +
        // 512 = 3072.
        if (regionStart[i] != regionEnd[i]) return regionEnd[i] * kPageUnit + kHeaderSize;
    }
    return kHeaderSize;
}

std::optional<int> TpsFileHeader::classOf(std::int32_t ref) const {
    if (ref < 0) return std::nullopt;
    const auto r = static_cast<std::uint32_t>(ref);
    for (int k = 1; k <= kMaxClass; ++k) {
        // The end is exclusive, so an empty region holds no reference.
        if (regionStart[k] <= r && r < regionEnd[k]) return k;
    }
    return std::nullopt;
}

}  // namespace gl::tps

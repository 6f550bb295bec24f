// TpsFileHeader: the 512-byte header at offset 0 of a TPS file (layout in
// FORMAT.md): commit-log bounds, magic, the big-endian number counter, the
// change counter, the root reference and the region table that assigns each
// page size class its range of page references.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "storage/tps/tps_record.h"
#include "storage/tps/tps_status.h"

namespace gl::tps {

inline constexpr std::uint32_t kHeaderSize = 0x200;
inline constexpr std::uint32_t kPageUnit = 256;
inline constexpr int kClassCount = 60;  // classes 1 to 59; entry 0 unused
inline constexpr int kMaxClass = 59;
inline constexpr std::uint32_t kMaxPageBytes = kMaxClass * kPageUnit;  // 15104
// The highest region bound (in units) whose offset a 32-bit log bound can
// still hold: the page area of a file ends at or below 4 GiB.
inline constexpr std::uint32_t kMaxRegionBound = (0xFFFFFFFFu - kHeaderSize) / kPageUnit;

// The file offset of the page with reference `ref`.
inline std::uint64_t homeOffset(std::int32_t ref) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(ref) * kPageUnit + kHeaderSize);
}

struct TpsFileHeader {
    std::uint32_t logStart = 0;
    std::uint32_t logEnd = 0;
    std::uint8_t carry = 0;
    std::array<std::uint8_t, 4> lastNumber{};  // as stored: big-endian
    std::uint32_t changeCount = 0;
    std::int32_t root = 0;
    std::array<std::uint32_t, kClassCount> regionStart{};
    std::array<std::uint32_t, kClassCount> regionEnd{};

    // The header of a new file: only size, magic and zeros.
    static TpsFileHeader fresh() { return TpsFileHeader(); }
    // Parses a 512-byte image; false when the magic is wrong.
    static bool parse(ByteView image, TpsFileHeader& out);
    Bytes image() const;

    // Increments the counter and returns the number issued; internal status
    // 1173 when the counter would reach 0xFE000000.
    TpsStatus issueNumber(std::uint32_t& number);
    // Whether every region starts no later than it ends and no bound lies
    // beyond kMaxRegionBound; only then are the offsets of its pages and of
    // the page area's end what the table says.
    bool regionsAddressable() const;
    // Byte offset just past the highest non-empty region (512 when none).
    std::uint32_t endOfPageArea() const;
    // The size class whose region holds `ref`, or none.
    std::optional<int> classOf(std::int32_t ref) const;
    std::uint32_t pagesIn(int k) const { return (regionEnd[k] - regionStart[k]) / static_cast<std::uint32_t>(k); }

    bool operator==(const TpsFileHeader&) const = default;
};

}  // namespace gl::tps

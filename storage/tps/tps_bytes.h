// Little- and big-endian integer access to byte buffers, bounds assumed
// checked by the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/tps/tps_record.h"

namespace gl::tps {

inline std::uint16_t getU16(ByteView b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
inline std::uint32_t getU32(ByteView b, std::size_t at) {
    // Each byte is widened before shifting, because a promoted int would overflow when a byte of
    // 0x80 or more moves up 24 bits.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// The first byte is the most significant: 00 00 01 02 reads as 258, where getU32 gives 0x02010000.
inline std::uint32_t getU32BigEndian(ByteView b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}
// Overwrites in place, so b must already hold at + 2 bytes; bits of v above the low 16 are
// dropped.
inline void putU16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Grows the buffer by two bytes, low byte first, so getU16 reads the value back.
inline void appendU16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace gl::tps

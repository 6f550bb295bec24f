// Byte-exact field types of fixed-layout records: blank-padded text, packed
// decimals with 2 places, little-endian 32-bit integers. Every type is an
// array of bytes with alignment 1, so a record made of them has exactly the
// stored layout and can be copied byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace gl::catalog {

// STRING(N): exactly N bytes of text padded on the right with blanks.
template <std::size_t N>
struct Text {
    std::array<char, N> bytes;

    static constexpr std::size_t size() { return N; }
    void clear() { bytes.fill(' '); }
    // Stores the text, cut to N bytes, padded with blanks.
    // (Whole-field library calls rather than loops: an import sets fields of
    // thousands of bytes on every row.)
    void set(std::string_view text) {
        const std::size_t n = text.size() < N ? text.size() : N;
        if (n > 0) std::memcpy(bytes.data(), text.data(), n);
        std::memset(bytes.data() + n, ' ', N - n);
    }
    // The text with trailing blanks removed.
    std::string str() const {
        const std::size_t last = raw().find_last_not_of(' ');
        return std::string(bytes.data(), last == std::string_view::npos ? 0 : last + 1);
    }
    std::string_view raw() const { return std::string_view(bytes.data(), N); }
    bool blank() const { return raw().find_first_not_of(' ') == std::string_view::npos; }
};

// DECIMAL with 2 places in 4 bytes: 8 packed nibbles, the first (the high half
// of the first byte) the sign, then 7 digits. The sign half is written 0 for a
// positive value and 0xF for a negative one; any nonzero sign reads as negative.
struct Decimal {
    std::array<std::uint8_t, 4> bytes;

    static constexpr std::int64_t kMaxHundredths = 9999999;  // 99999.99

    void clear() { bytes.fill(0); }
    std::int64_t hundredths() const;
    // Stores the value, its magnitude limited to 99999.99.
    void setHundredths(std::int64_t value);
    bool zero() const { return hundredths() == 0; }
};

// LONG: a signed 32-bit integer, little-endian.
struct Long {
    std::array<std::uint8_t, 4> bytes;

    void clear() { bytes.fill(0); }
    std::int32_t get() const {
        const std::uint32_t v = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
        return static_cast<std::int32_t>(v);
    }
    void set(std::int32_t value) {
        const auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

static_assert(sizeof(Text<7>) == 7 && alignof(Text<7>) == 1);
static_assert(sizeof(Decimal) == 4 && alignof(Decimal) == 1);
static_assert(sizeof(Long) == 4 && alignof(Long) == 1);

}  // namespace gl::catalog

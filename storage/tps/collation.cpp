/*
 * Builds the default collation table, turns a collation into its record bytes and back, and
 * converts text between the ANSI and OEM code pages. builtIn fills a table, recordData writes it
 * behind the flag byte, and fromRecordData reads that same layout. The conversions do not consult
 * a Collation: they use two fixed 128-entry tables, the second computed from the first at compile
 * time so that the two cannot drift apart.
 */
#include "storage/tps/collation.h"

#include <algorithm>
#include <cstring>

namespace gl::tps {

namespace {

// Upper half of the Windows-1252 to code page 437 conversion; the lower half
// is the identity.
constexpr std::array<std::uint8_t, 128> kAnsiToOemHigh{
    0x9E, 0xA9, 0xB0, 0x9F, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xFF, 0xAD, 0x9B, 0x9C, 0xCD, 0x9D,
    0xCE, 0xCF, 0xD0, 0xD1, 0xA6, 0xAE, 0xAA, 0xD2, 0xD3, 0xD4, 0xF8, 0xF1, 0xFD, 0xD5, 0xD6, 0xE6, 0xD7, 0xFA, 0xD8,
    0xD9, 0xA7, 0xAF, 0xAC, 0xAB, 0xDA, 0xA8, 0xDB, 0xDC, 0xDD, 0xDE, 0x8E, 0x8F, 0x92, 0x80, 0xDF, 0x90, 0xE0, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xA5, 0xE9, 0xEA, 0xEB, 0xEC, 0x99, 0xED, 0xEE, 0xEF, 0xF0, 0xF2, 0x9A, 0xF3, 0xF4,
    0xE1, 0x85, 0xA0, 0x83, 0xF5, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B, 0xF7, 0xA4,
    0x95, 0xA2, 0x93, 0xF9, 0x94, 0xF6, 0xFB, 0x97, 0xA3, 0x96, 0x81, 0xFC, 0xFE, 0x98,
};

// Needs a forward table whose values are distinct and at least 0x80; a duplicate would leave a
// zero in the result and break the round trip. Example: forward[0] is 0x9E, so back[0x1E] becomes
// 0x80.
constexpr std::array<std::uint8_t, 128> invert(const std::array<std::uint8_t, 128>& forward) {
    std::array<std::uint8_t, 128> back{};
    for (std::size_t i = 0; i < forward.size(); ++i) back[forward[i] - 0x80] = static_cast<std::uint8_t>(0x80 + i);
    return back;
}

constexpr std::array<std::uint8_t, 128> kOemToAnsiHigh = invert(kAnsiToOemHigh);

// Only bytes from 0x80 up change. Text is mostly plain ASCII (and blanks), so
// it is looked at eight bytes at a time and only a block holding a high byte
// is converted byte by byte.
void convertHighBytes(std::span<std::uint8_t> text, const std::array<std::uint8_t, 128>& high) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    const auto convert = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (text[i] >= 0x80) text[i] = high[text[i] - 0x80];
        }
    };
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t block = 0;
        // memcpy puts no alignment requirement on the text. Byte order does not matter, because
        // the mask tests the same bit in each byte.
        std::memcpy(&block, text.data() + at, sizeof block);
        if ((block & kHighBits) != 0) convert(at, at + 8);
    }
    // Converts the tail of up to seven bytes: for 20 bytes the blocks cover 0 to 15 and this call
    // handles 16 to 19.
    convert(at, text.size());
}

}  // namespace

Collation Collation::builtIn(bool oem) {
    Collation c;
    c.oem = oem;
    for (std::size_t i = 0; i < 256; ++i) c.table[kAnsiSortTable + i] = static_cast<std::uint8_t>(i);
    for (std::uint8_t upper = 'A'; upper <= 'Z'; ++upper) {
        const auto lower = static_cast<std::uint8_t>(upper + ('a' - 'A'));
        c.table[kCaseTable + upper] = lower;
        c.table[kCaseTable + lower] = upper;
        c.table[kClassTable + upper] = kClassUpper;
        c.table[kClassTable + lower] = kClassLower;
    }
    for (std::uint8_t digit = '0'; digit <= '9'; ++digit) c.table[kClassTable + digit] = kClassDigit;
    return c;
}

std::vector<std::uint8_t> Collation::recordData() const {
    std::vector<std::uint8_t> data;
    data.reserve(kCollationRecordSize);
    data.push_back(oem ? 1 : 0);
    data.insert(data.end(), table.begin(), table.end());
    return data;
}

std::optional<Collation> Collation::fromRecordData(std::span<const std::uint8_t> data) {
    // Longer data is accepted, and the bytes after the table are ignored.
    if (data.size() < kCollationRecordSize) return std::nullopt;
    Collation c;
    c.oem = data[0] != 0;
    std::copy_n(data.begin() + 1, kCollationTableSize, c.table.begin());
    return c;
}

std::optional<Collation::Expansion> Collation::expansionOf(std::uint8_t c) const {
    // Entries are four bytes apart and a zero first byte ends the list early, so character 0 has
    // no expansion. The first entry naming c wins; entry 2 is read from 1024 + 8 = 1032.
    for (std::size_t entry = 0; entry < kExpansionEntries; ++entry) {
        const std::size_t at = kExpansionList + entry * 4;
        if (table[at] == 0) break;
        if (table[at] == c) return Expansion{table[at + 1], table[at + 2]};
    }
    return std::nullopt;
}

std::uint8_t ansiToOem(std::uint8_t c) { return c < 0x80 ? c : kAnsiToOemHigh[c - 0x80]; }
std::uint8_t oemToAnsi(std::uint8_t c) { return c < 0x80 ? c : kOemToAnsiHigh[c - 0x80]; }

void ansiToOem(std::span<std::uint8_t> text) { convertHighBytes(text, kAnsiToOemHigh); }

void oemToAnsi(std::span<std::uint8_t> text) { convertHighBytes(text, kOemToAnsiHigh); }

}  // namespace gl::tps

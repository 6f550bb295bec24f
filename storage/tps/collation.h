// The collation table a table's keys are built with: sort tables for ANSI and
// OEM text, the case and class tables that NOCASE uses, and the expansion list
// (characters sorted as two). It is stored in the table's collation record,
// preceded by the table's OEM flag; a table without that record uses the
// built-in table below. Also holds the ANSI/OEM character conversion that
// tables declared OEM apply to their text fields.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gl::tps {

inline constexpr std::size_t kCollationTableSize = 1152;
inline constexpr std::size_t kCollationRecordSize = 1 + kCollationTableSize;

// Offsets of the parts of the 1152-byte table.
inline constexpr std::size_t kAnsiSortTable = 0;
inline constexpr std::size_t kOemSortTable = 256;
inline constexpr std::size_t kCaseTable = 512;
inline constexpr std::size_t kClassTable = 768;
inline constexpr std::size_t kExpansionList = 1024;
inline constexpr std::size_t kExpansionEntries = 16;

// Class bits of the class table.
inline constexpr std::uint8_t kClassUpper = 0x01;
inline constexpr std::uint8_t kClassLower = 0x02;
inline constexpr std::uint8_t kClassDigit = 0x04;

struct Collation {
    bool oem = false;
    std::array<std::uint8_t, kCollationTableSize> table{};

    // The table this program stores: identity ANSI sort, empty OEM sort, the
    // ASCII letters' case pairs and classes, no expansions.
    static Collation builtIn(bool oem);

    // The collation record's data part: the OEM flag byte, then the table.
    std::vector<std::uint8_t> recordData() const;
    // Reads a collation record's data part; nullopt when it is too short.
    static std::optional<Collation> fromRecordData(std::span<const std::uint8_t> data);

    std::uint8_t sortAnsi(std::uint8_t c) const { return table[kAnsiSortTable + c]; }
    std::uint8_t sortOem(std::uint8_t c) const { return table[kOemSortTable + c]; }
    std::uint8_t caseOf(std::uint8_t c) const { return table[kCaseTable + c]; }
    std::uint8_t classOf(std::uint8_t c) const { return table[kClassTable + c]; }

    struct Expansion {
        std::uint8_t first = 0;
        std::uint8_t second = 0;
    };
    // The two characters c is sorted as, when the expansion list names it.
    std::optional<Expansion> expansionOf(std::uint8_t c) const;
    bool hasExpansions() const { return table[kExpansionList] != 0; }
};

// Character conversion between the ANSI code page (Windows-1252) and the OEM
// code page (437). Characters present in both map to each other; the rest are
// paired in code order so that a round trip never loses a byte.
std::uint8_t ansiToOem(std::uint8_t c);
std::uint8_t oemToAnsi(std::uint8_t c);
void ansiToOem(std::span<std::uint8_t> text);
void oemToAnsi(std::span<std::uint8_t> text);

}  // namespace gl::tps

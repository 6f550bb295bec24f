/*
 * Checks how field values become key bytes whose plain byte-by-byte order is the order of the key.
 * Helpers build a one-field key layout and raw field buffers, pass them through encodeKeyValue and
 * compare the result with bytes worked out by hand, or compare two results with each other. Text
 * also passes through a collation, so sort tables, two-character expansions, OEM conversion and
 * the collation's stored record are covered too. The OPT rule is tested separately on the raw
 * buffer.
 */
#include "storage/tps/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace gl::tps {
namespace {

using storage::FieldDeclaration;
using storage::KeyComponent;
using storage::KeyDeclaration;

// One field at offset 0 and a key over it.
KeyLayout singleFieldKey(FieldType type, std::uint16_t size, bool descending, std::uint8_t attributes = 0) {
    // field and key are locals that end with this call, so the returned layout must not keep
    // pointing into them.
    const FieldDeclaration field{type, 0, size, "T:F", 1, 0, "", 0};
    const KeyDeclaration key{"T:K", std::nullopt, attributes, {KeyComponent{0, descending}}};
    return keyLayout(std::span(&field, 1), key, 0);
}

Bytes encode(FieldType type, Bytes buffer, bool descending, std::uint8_t attributes = 0) {
    // The field size is taken from the buffer, so a case sets its field length by the number of
    // bytes it lists.
    const KeyLayout key = singleFieldKey(type, static_cast<std::uint16_t>(buffer.size()), descending, attributes);
    return encodeKeyValue(key, buffer, Collation::builtIn(false));
}

Bytes littleEndian(std::int64_t value, std::size_t size) {
    Bytes b(size);
    // Shifting keeps the sign, so a negative value gives its two's complement bytes: -2 in two
    // bytes is FE FF.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return b;
}

// Packed decimal of 4 bytes, 7 digits: sign nibble (0 or F), then digits.
Bytes packedDecimal(std::int64_t hundredths) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(hundredths < 0 ? -hundredths : hundredths);
    Bytes b(4, 0);
    // Fills digits from the right. Nibble 7 is the low half of byte 3 and nibble 6 its high half,
    // down to nibble 1; nibble 0 is left for the sign. 250 becomes 00 00 02 50. Digits beyond the
    // seventh would be dropped.
    for (int nibble = 7; nibble >= 1; --nibble) {
        const auto digit = static_cast<std::uint8_t>(magnitude % 10);
        magnitude /= 10;
        const auto index = static_cast<std::size_t>(nibble / 2);
        b[index] |= (nibble % 2 == 1) ? digit : static_cast<std::uint8_t>(digit << 4);
    }
    if (hundredths < 0) b[0] |= 0xF0;
    return b;
}

// Adds neither padding nor a closing zero, so cases write out their trailing spaces.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct EncodingCase {
    const char* name;
    FieldType type;
    Bytes buffer;
    bool descending;
    std::uint8_t attributes;
    Bytes expected;
};

// Signed numbers are turned high byte first with the sign bit flipped, so -1 (7F FF FF FF) sorts
// below 1 (80 00 00 01). A negative decimal is the complement of its positive form, and descending
// complements once more, which turns -1.00 back into 80 00 01 00. CSTRING and PSTRING keep only
// their live characters and fill up with zeros, so leftover bytes cannot affect the order. A
// PSTRING length of 9 in a three-byte field is cut to the two characters present.
TEST(KeyEncoding, ComponentTransformations) {
    const EncodingCase cases[] = {
        {"LONG 1", FieldType::LONG, littleEndian(1, 4), false, 0, {0x80, 0x00, 0x00, 0x01}},
        {"LONG -1", FieldType::LONG, littleEndian(-1, 4), false, 0, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"LONG 1 descending", FieldType::LONG, littleEndian(1, 4), true, 0, {0x7F, 0xFF, 0xFF, 0xFE}},
        {"SHORT -2", FieldType::SHORT, littleEndian(-2, 2), false, 0, {0x7F, 0xFE}},
        {"ULONG", FieldType::ULONG, littleEndian(0x01020304, 4), false, 0, {0x01, 0x02, 0x03, 0x04}},
        {"DATE", FieldType::DATE, littleEndian(4, 4), false, 0, {0x00, 0x00, 0x00, 0x04}},
        {"BYTE", FieldType::BYTE, {0x07}, false, 0, {0x07}},
        {"BYTE descending", FieldType::BYTE, {0x07}, true, 0, {0xF8}},
        {"DECIMAL 1.00", FieldType::DECIMAL, packedDecimal(100), false, 0, {0x80, 0x00, 0x01, 0x00}},
        {"DECIMAL -1.00", FieldType::DECIMAL, packedDecimal(-100), false, 0, {0x7F, 0xFF, 0xFE, 0xFF}},
        {"DECIMAL -1.00 descending", FieldType::DECIMAL, packedDecimal(-100), true, 0, {0x80, 0x00, 0x01, 0x00}},
        {"NOCASE Abba", FieldType::STRING, text("Abba  "), false, storage::kKeyNocase, text("abba  ")},
        {"case kept", FieldType::STRING, text("Abba  "), false, 0, text("Abba  ")},
        {"CSTRING", FieldType::CSTRING, {'a', 'b', 0, 'x', 'y'}, false, 0, {'a', 'b', 0, 0, 0}},
        {"PSTRING", FieldType::PSTRING, {2, 'a', 'b', 'x', 'y'}, false, 0, {'a', 'b', 0, 0, 0}},
        {"PSTRING length too long", FieldType::PSTRING, {9, 'a', 'b'}, false, 0, {'a', 'b', 0}},
        {"GROUP NOCASE", FieldType::GROUP, text("AZ[z"), false, storage::kKeyNocase, text("az[z")},
    };
    for (const EncodingCase& c : cases) {
        EXPECT_EQ(encode(c.type, c.buffer, c.descending, c.attributes), c.expected) << c.name;
    }
}

TEST(KeyEncoding, SignedAndRealOrdersFollowValues) {
    // Encoded values of ascending numbers must compare ascending, and
    // descending components reverse that order.
    const double reals[] = {-1e10, -2.5, -0.0001, 0.0, 0.5, 3.0, 1e12};
    // Hundredths; the ends are the largest values that seven digits can hold.
    const std::int64_t decimals[] = {-9999999, -100, -1, 0, 1, 250, 9999999};
    const std::int64_t longs[] = {-2147483647, -5, -1, 0, 1, 77, 2147483647};
    for (const bool descending : {false, true}) {
        // For a descending key the encoded bytes of the smaller number must compare greater, so
        // the operands change places. Equal encodings fail in both directions.
        auto ordered = [descending](const Bytes& a, const Bytes& b) { return descending ? b < a : a < b; };
        for (std::size_t i = 1; i < std::size(reals); ++i) {
            Bytes lo(8), hi(8);
            // Copies the double's bytes as they lie in memory, which is how the record buffer
            // holds a REAL.
            std::memcpy(lo.data(), &reals[i - 1], 8);
            std::memcpy(hi.data(), &reals[i], 8);
            EXPECT_TRUE(ordered(encode(FieldType::REAL, lo, descending), encode(FieldType::REAL, hi, descending)))
                << reals[i - 1] << " vs " << reals[i];
            const auto flo = static_cast<float>(reals[i - 1]);
            const auto fhi = static_cast<float>(reals[i]);
            Bytes slo(4), shi(4);
            std::memcpy(slo.data(), &flo, 4);
            std::memcpy(shi.data(), &fhi, 4);
            EXPECT_TRUE(ordered(encode(FieldType::SREAL, slo, descending), encode(FieldType::SREAL, shi, descending)));
        }
        for (std::size_t i = 1; i < std::size(decimals); ++i) {
            EXPECT_TRUE(ordered(encode(FieldType::DECIMAL, packedDecimal(decimals[i - 1]), descending),
                                encode(FieldType::DECIMAL, packedDecimal(decimals[i]), descending)))
                << decimals[i - 1] << " vs " << decimals[i];
        }
        for (std::size_t i = 1; i < std::size(longs); ++i) {
            EXPECT_TRUE(ordered(encode(FieldType::LONG, littleEndian(longs[i - 1], 4), descending),
                                encode(FieldType::LONG, littleEndian(longs[i], 4), descending)));
        }
    }
}

// The key names field 1 before field 0, so the number leads although the name comes first in the
// record. Direction belongs to each component: the number ascends and the name descends within the
// same value.
TEST(KeyEncoding, ComponentsConcatenateInDeclaredOrder) {
    const FieldDeclaration fields[] = {
        {FieldType::STRING, 0, 3, "T:NAME", 1, 0, "", 0},
        {FieldType::LONG, 3, 4, "T:NUMBER", 1, 0, "", 0},
    };
    const KeyDeclaration key{"T:K", std::nullopt, storage::kKeyNocase, {KeyComponent{1, false}, KeyComponent{0, true}}};
    const KeyLayout layout = keyLayout(fields, key, 3);
    // 4 bytes for the LONG and 3 for the STRING.
    EXPECT_EQ(layout.valueSize(), 7u);
    Bytes buffer = text("Ab ");
    const Bytes number = littleEndian(2, 4);
    buffer.insert(buffer.end(), number.begin(), number.end());
    // The number 2 gives 80 00 00 02. The name is changed to lower case first and complemented
    // afterwards, so the bytes are those of "ab " inverted, trailing space included.
    const Bytes expected{0x80,
                         0x00,
                         0x00,
                         0x02,
                         static_cast<std::uint8_t>(~'a'),
                         static_cast<std::uint8_t>(~'b'),
                         static_cast<std::uint8_t>(~' ')};
    EXPECT_EQ(encodeKeyValue(layout, buffer, Collation::builtIn(false)), expected);
}

// 0xDF grows into two characters, which pushes the rest one place right: a, s, s, b fill the four
// bytes and the final c is cut off.
TEST(KeyEncoding, ExpansionWritesTwoCharactersAndKeepsTheSize) {
    Collation collation = Collation::builtIn(false);
    // An entry takes three bytes: the character, then the two it is replaced by.
    collation.table[kExpansionList] = 0xDF;  // sorts as "ss"
    collation.table[kExpansionList + 1] = 's';
    collation.table[kExpansionList + 2] = 's';
    const KeyLayout key = singleFieldKey(FieldType::STRING, 4, false);
    EXPECT_EQ(encodeKeyValue(key, Bytes{'a', 0xDF, 'b', 'c'}, collation), text("assb"));
}

// Only the entry for b is changed, so a staying as it was shows that the rest of the table maps
// plain letters to themselves.
TEST(KeyEncoding, SortTableReplacesEveryTextByte) {
    Collation collation = Collation::builtIn(false);
    collation.table[kAnsiSortTable + 'b'] = 'z';
    const KeyLayout key = singleFieldKey(FieldType::STRING, 3, false);
    EXPECT_EQ(encodeKeyValue(key, text("abb"), collation), text("azz"));
}

TEST(KeyEncoding, OemTableSortsConvertedText) {
    Collation collation = Collation::builtIn(true);
    // A reversed table makes the result depend on the OEM byte: 0xE9 is converted to 0x82 (130)
    // first, then looked up as 255 - 130 = 125. Looking up the ANSI byte directly would give 22.
    for (std::size_t i = 0; i < 256; ++i) collation.table[kOemSortTable + i] = static_cast<std::uint8_t>(255 - i);
    const KeyLayout key = singleFieldKey(FieldType::STRING, 1, false);
    // e-acute is 0xE9 in ANSI and 0x82 in the OEM code page.
    EXPECT_EQ(encodeKeyValue(key, Bytes{0xE9}, collation), Bytes{255 - 0x82});
}

// null is the expected answer of isNullKey: true where an OPT key has to leave the record out.
struct NullCase {
    const char* name;
    FieldType type;
    Bytes buffer;
    bool null;
};

// What counts as empty depends on the type: all spaces for STRING, a zero first byte for CSTRING,
// a zero length for PSTRING and zero for numbers. The x behind the empty CSTRING and PSTRING must
// be ignored.
TEST(KeyEncoding, OptLeavesOutOnlyEmptyComponents) {
    const NullCase cases[] = {
        {"blank STRING", FieldType::STRING, text("   "), true},
        {"STRING with text", FieldType::STRING, text(" a "), false},
        {"zero BYTE", FieldType::BYTE, {0}, true},
        {"nonzero BYTE", FieldType::BYTE, {1}, false},
        {"CSTRING zero first", FieldType::CSTRING, {0, 'x'}, true},
        {"PSTRING zero length", FieldType::PSTRING, {0, 'x'}, true},
        {"LONG zero", FieldType::LONG, {0, 0, 0, 0}, true},
        {"DECIMAL nonzero", FieldType::DECIMAL, {0, 0, 1, 0}, false},
    };
    for (const NullCase& c : cases) {
        const KeyLayout key =
            singleFieldKey(c.type, static_cast<std::uint16_t>(c.buffer.size()), false, storage::kKeyOpt);
        EXPECT_EQ(isNullKey(key, c.buffer), c.null) << c.name;
    }
}

// caseOf gives the opposite case of a letter, not a fixed one, and 0 for a character without a
// pair. Outside ASCII the built-in table is neutral: 0xC4 sorts as itself and has no class.
TEST(Collation, BuiltInTableHoldsLetterPairsAndClasses) {
    const Collation c = Collation::builtIn(false);
    EXPECT_EQ(c.sortAnsi(0xC4), 0xC4);
    EXPECT_EQ(c.sortOem(0x41), 0);
    EXPECT_EQ(c.caseOf('A'), 'a');
    EXPECT_EQ(c.caseOf('z'), 'Z');
    EXPECT_EQ(c.caseOf('0'), 0);
    EXPECT_EQ(c.classOf('Q'), kClassUpper);
    EXPECT_EQ(c.classOf('q'), kClassLower);
    EXPECT_EQ(c.classOf('7'), kClassDigit);
    EXPECT_EQ(c.classOf(0xC4), 0);
    EXPECT_FALSE(c.hasExpansions());
    const Bytes data = c.recordData();
    ASSERT_EQ(data.size(), kCollationRecordSize);
    EXPECT_EQ(data[0], 0);
    // Past the leading byte and the 1024 bytes of tables the record holds only zeros, in line with
    // there being no expansions.
    EXPECT_TRUE(std::all_of(data.begin() + 1 + 1024, data.end(), [](std::uint8_t b) { return b == 0; }));
    const auto back = Collation::fromRecordData(data);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->table, c.table);
    // Data of the wrong size is refused as a whole instead of being read in part.
    EXPECT_FALSE(Collation::fromRecordData(Bytes(10)).has_value());
}

// Coming back to the same byte for all 256 values also proves that no two ANSI bytes share an OEM
// byte.
TEST(Collation, OemConversionRoundTripsEveryByte) {
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<std::uint8_t>(c);
        EXPECT_EQ(oemToAnsi(ansiToOem(b)), b);
    }
    EXPECT_EQ(ansiToOem(0xE9), 0x82);  // e-acute
    EXPECT_EQ(ansiToOem(0xC4), 0x8E);  // A-umlaut
    EXPECT_EQ(ansiToOem('A'), 'A');
}

// Text is converted in blocks of eight bytes, skipping blocks of plain ASCII:
// high bytes at the start, the end and across a block boundary of runs of
// every length up to three blocks and a tail, at every place, convert as
// they would one at a time.
TEST(Collation, TextConvertsAsItsBytesDoOneAtATime) {
    // 27 is three blocks of eight and a tail of three. Length 0 is included, so an empty run must
    // be accepted as well.
    for (std::size_t length = 0; length <= 27; ++length) {
        for (std::size_t high = 0; high <= length; ++high) {
            Bytes text(length, 'a');
            for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<std::uint8_t>(' ' + i % 90);
            // One high byte at `high` (none when high == length) and one at the end.
            if (high < length) text[high] = static_cast<std::uint8_t>(0x80 + (high * 37) % 128);
            // Stays at 0xE4 or above for these lengths, so the final byte is always a high one.
            // When high is the last place, this value replaces the one just written there.
            if (length > 0) text[length - 1] = static_cast<std::uint8_t>(0xFF - length);
            // The conversions work in place, so text is kept unchanged as the source for the
            // byte-by-byte comparison.
            Bytes oem = text, ansi = text;
            ansiToOem(oem);
            oemToAnsi(ansi);
            for (std::size_t i = 0; i < length; ++i) {
                ASSERT_EQ(oem[i], ansiToOem(text[i])) << "length " << length << " byte " << i;
                ASSERT_EQ(ansi[i], oemToAnsi(text[i])) << "length " << length << " byte " << i;
            }
        }
    }
    // All 256 values in one run form 32 full blocks, the first 16 plain ASCII and the others
    // entirely high bytes, which the mixed runs above do not contain.
    Bytes every(256);
    for (int c = 0; c < 256; ++c) every[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    Bytes there = every;
    ansiToOem(there);
    oemToAnsi(there);
    EXPECT_EQ(there, every);
}

}  // namespace
}  // namespace gl::tps

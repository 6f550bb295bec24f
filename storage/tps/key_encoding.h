// Encoding of key values so that plain unsigned byte comparison of two
// encoded values gives the key's order: numbers made big-endian with their
// sign folded in, text mapped through the table's collation (NOCASE, sort
// table, expansions), descending components inverted. Also the OPT rule that
// leaves a record out of a key when all its components are empty.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "storage/declarations/declaration_types.h"
#include "storage/tps/collation.h"
#include "storage/tps/records_layout.h"

namespace gl::tps {

using storage::FieldType;

struct KeyComponentLayout {
    FieldType type = FieldType::STRING;
    std::uint16_t offset = 0;
    std::uint16_t size = 0;
    bool descending = false;
};

// A key as the engine works with it: its number (position in the
// declaration), attribute bits and components resolved to buffer places.
struct KeyLayout {
    std::uint8_t number = 0;
    std::uint8_t attributes = 0;
    std::vector<KeyComponentLayout> components;

    bool dup() const { return (attributes & storage::kKeyDup) != 0; }
    bool opt() const { return (attributes & storage::kKeyOpt) != 0; }
    bool nocase() const { return (attributes & storage::kKeyNocase) != 0; }
    bool index() const { return (attributes & storage::kKeyIndex) != 0; }
    // Sum of the component sizes: the length of an encoded value.
    std::size_t valueSize() const;
};

// Resolves a declared key's components against the field list. Components
// naming no field are dropped (the declaration check refuses such keys).
KeyLayout keyLayout(std::span<const storage::FieldDeclaration> fields, const storage::KeyDeclaration& key,
                    std::uint8_t number);

// What a collation makes of each text byte, found once per collation: the
// sort weight of every byte, with and without NOCASE folding. Holds only
// for collations without expansions, which need the whole text.
struct TextWeights {
    bool expands = false;
    std::array<std::uint8_t, 256> exact{};
    std::array<std::uint8_t, 256> nocase{};
    static TextWeights of(const Collation& collation);
};

// The encoded key value of a record buffer: components in declared order,
// each exactly its field's size.
Bytes encodeKeyValue(const KeyLayout& key, std::span<const std::uint8_t> buffer, const Collation& collation);
// As above, with the collation's weights already found (key builds and
// writes encode every key of every record).
Bytes encodeKeyValue(const KeyLayout& key, std::span<const std::uint8_t> buffer, const Collation& collation,
                     const TextWeights& weights);

// True when an OPT key leaves this record out: every component is empty
// (text all blanks, CSTRING/PSTRING with a zero first byte, others all zero).
bool isNullKey(const KeyLayout& key, std::span<const std::uint8_t> buffer);

}  // namespace gl::tps

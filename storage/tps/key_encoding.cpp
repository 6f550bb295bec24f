/*
 * Builds the fixed-length sort value of a key from a record buffer and tells when the key's fields
 * are all empty. keyLayout first resolves a declared key to types, offsets and sizes;
 * encodeKeyValue then walks those components, extracting each into its own slot, collating text
 * and inverting last. Extraction and inversion depend on each other: a negative real or decimal is
 * only half encoded until its bytes are inverted. Nothing is kept between calls except the
 * TextWeights a caller chooses to reuse.
 */
#include "storage/tps/key_encoding.h"

#include <algorithm>

namespace gl::tps {

namespace {

bool isText(FieldType type) {
    return type == FieldType::STRING || type == FieldType::CSTRING || type == FieldType::PSTRING ||
           type == FieldType::GROUP;
}

// A table created by this program stores an all-zero OEM sort table; sorting
// through it would make every OEM text key equal, so an empty OEM table
// sorts as the identity.
std::uint8_t sortThrough(const Collation& collation, bool oemSortUsable, std::uint8_t c) {
    // Without an OEM collation the byte is weighed directly; otherwise it is converted first,
    // because the OEM table is indexed by OEM character.
    if (!collation.oem) return collation.sortAnsi(c);
    const std::uint8_t oemChar = ansiToOem(c);
    return oemSortUsable ? collation.sortOem(oemChar) : oemChar;
}

bool oemSortTableUsable(const Collation& collation) {
    const auto begin = collation.table.begin() + kOemSortTable;
    return std::any_of(begin, begin + 256, [](std::uint8_t b) { return b != 0; });
}

// Takes the component's raw bytes from the buffer; returns whether the value
// is negative (only the signed real and decimal types report it).
bool extractComponent(const KeyComponentLayout& c, std::span<const std::uint8_t> field, std::uint8_t* out) {
    const std::size_t size = c.size;
    switch (c.type) {
    case FieldType::SHORT:
    case FieldType::LONG:
        // The stored bytes are little-endian, so reversing puts the most significant first.
        // Flipping the sign bit then moves negatives below positives: SHORT -1 becomes 7F FF, 0
        // becomes 80 00 and 1 becomes 80 01.
        std::reverse_copy(field.begin(), field.end(), out);
        out[0] ^= 0x80;
        return false;
    case FieldType::USHORT:
    case FieldType::DATE:
    case FieldType::TIME:
    case FieldType::ULONG: std::reverse_copy(field.begin(), field.end(), out); return false;
    case FieldType::SREAL:
    case FieldType::REAL: {
        std::reverse_copy(field.begin(), field.end(), out);
        const bool negative = (out[0] & 0x80) != 0;
        // A non-negative real gets its top bit set here, while a negative one keeps its bits and
        // relies on the caller's inversion, which also makes larger magnitudes sort lower. SREAL
        // 1.0 (3F 80 00 00 reversed) becomes BF 80 00 00; -1.0 ends as 40 7F FF FF.
        if (!negative) out[0] |= 0x80;
        return negative;
    }
    case FieldType::DECIMAL: {
        std::copy(field.begin(), field.end(), out);
        // Any nonzero high nibble of the first byte means negative. It is cleared so that only
        // digits remain, and the caller inverts the result: first byte 05 becomes 85, while 15
        // becomes 85 and then 7A.
        const bool negative = (out[0] & 0xF0) != 0;
        if (negative) out[0] &= 0x0F;
        out[0] ^= 0x80;
        return negative;
    }
    case FieldType::CSTRING: {
        // Bytes after the terminator are leftovers; zeroing them keeps equal strings from encoding
        // differently.
        const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
        const auto copied = std::copy(field.begin(), end, out);
        std::fill(copied, out + size, std::uint8_t{0});
        return false;
    }
    case FieldType::PSTRING: {
        // The length byte is not part of the value, and a length beyond the field is cut: size 4
        // with length byte 9 copies 3 characters and pads with one zero.
        const std::size_t n = size == 0 ? 0 : std::min<std::size_t>(field[0], size - 1);
        const auto copied = std::copy_n(field.begin() + 1, n, out);
        std::fill(copied, out + size, std::uint8_t{0});
        return false;
    }
    default: std::copy(field.begin(), field.end(), out); return false;
    }
}

std::uint8_t folded(const Collation& collation, std::uint8_t c) {
    return (collation.classOf(c) & kClassUpper) ? collation.caseOf(c) : c;
}

// Rewrites the text in place as sort weights. The prepared tables serve only when each byte maps
// to exactly one weight; with expansions the text is walked byte by byte.
void collateText(std::uint8_t* text, std::size_t size, bool nocase, const Collation& collation,
                 const TextWeights& weights) {
    if (!weights.expands) {
        const std::array<std::uint8_t, 256>& weight = nocase ? weights.nocase : weights.exact;
        for (std::size_t i = 0; i < size; ++i) text[i] = weight[text[i]];
        return;
    }
    if (nocase) {
        for (std::size_t i = 0; i < size; ++i) text[i] = folded(collation, text[i]);
    }
    const bool oemSortUsable = collation.oem && oemSortTableUsable(collation);
    // An expansion writes two weights for one input byte, so writing can overtake reading; the
    // copy keeps unread bytes intact.
    const Bytes input(text, text + size);
    std::size_t written = 0;
    for (std::size_t i = 0; i < size && written < size; ++i) {
        if (const auto expansion = collation.expansionOf(input[i])) {
            text[written++] = sortThrough(collation, oemSortUsable, expansion->first);
            // The slot never grows, so expansions push the tail out: in a 4-byte text whose first
            // byte expands, the fourth byte is dropped.
            if (written < size) text[written++] = sortThrough(collation, oemSortUsable, expansion->second);
        } else {
            text[written++] = sortThrough(collation, oemSortUsable, input[i]);
        }
    }
}

}  // namespace

std::size_t KeyLayout::valueSize() const {
    std::size_t size = 0;
    for (const KeyComponentLayout& c : components) size += c.size;
    return size;
}

KeyLayout keyLayout(std::span<const storage::FieldDeclaration> fields, const storage::KeyDeclaration& key,
                    std::uint8_t number) {
    KeyLayout layout;
    layout.number = number;
    layout.attributes = key.attributes;
    for (const storage::KeyComponent& component : key.components) {
        if (component.field < 0 || component.field >= static_cast<int>(fields.size())) continue;
        const storage::FieldDeclaration& field = fields[static_cast<std::size_t>(component.field)];
        layout.components.push_back(KeyComponentLayout{field.type, field.offset, field.size, component.descending});
    }
    return layout;
}

TextWeights TextWeights::of(const Collation& collation) {
    TextWeights weights;
    weights.expands = collation.hasExpansions();
    const bool oemSortUsable = collation.oem && oemSortTableUsable(collation);
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<std::uint8_t>(c);
        weights.exact[byte] = sortThrough(collation, oemSortUsable, byte);
        // Folding comes before weighing, in the same order as collateText uses on its expansion
        // path.
        weights.nocase[byte] = sortThrough(collation, oemSortUsable, folded(collation, byte));
    }
    return weights;
}

// Works out the weights again on every call, so loops over many records should use the overload
// that takes them.
Bytes encodeKeyValue(const KeyLayout& key, std::span<const std::uint8_t> buffer, const Collation& collation) {
    return encodeKeyValue(key, buffer, collation, TextWeights::of(collation));
}

Bytes encodeKeyValue(const KeyLayout& key, std::span<const std::uint8_t> buffer, const Collation& collation,
                     const TextWeights& weights) {
    Bytes value(key.valueSize());
    std::size_t at = 0;
    for (const KeyComponentLayout& c : key.components) {
        std::uint8_t* out = value.data() + at;
        // The buffer must reach the component's offset plus size; subspan does not check this.
        const bool negative = extractComponent(c, buffer.subspan(c.offset, c.size), out);
        if (isText(c.type)) collateText(out, c.size, key.nocase(), collation, weights);
        // A negative value and a descending component each call for an inversion, so together they
        // cancel: descending SREAL -1.0 stays BF 80 00 00 and comes before -2.0 at C0 00 00 00.
        if (c.descending != negative) {
            for (std::size_t i = 0; i < c.size; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
        }
        at += c.size;
    }
    return value;
}

// Tests the raw buffer, not the encoded value, and stops at the first component that is not empty.
// A key without components counts as empty.
bool isNullKey(const KeyLayout& key, std::span<const std::uint8_t> buffer) {
    for (const KeyComponentLayout& c : key.components) {
        const auto field = buffer.subspan(c.offset, c.size);
        switch (c.type) {
        case FieldType::STRING:
        case FieldType::GROUP:
            if (!std::all_of(field.begin(), field.end(), [](std::uint8_t b) { return b == ' '; })) return false;
            break;
        case FieldType::CSTRING:
        case FieldType::PSTRING:
            if (!field.empty() && field[0] != 0) return false;
            break;
        // Every byte must be zero, so a real holding negative zero is not empty because its sign
        // bit is set.
        default:
            if (!std::all_of(field.begin(), field.end(), [](std::uint8_t b) { return b == 0; })) return false;
            break;
        }
    }
    return true;
}

}  // namespace gl::tps

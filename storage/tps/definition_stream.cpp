/*
 * Turns a table's declaration into a byte stream, cuts and rejoins that stream in chunks, compares
 * a stored stream with a declaration, and decodes one back into declarations. The layout is a
 * header of five 16-bit numbers, then fields, memos and keys in the counts the header gives.
 * Nothing marks where an item starts, so the writer and the read functions must agree on order and
 * width item by item. Comparing writes the declaration out first and reads both streams through
 * the same reader, so both sides pass through the same encoding. Stored chunks can be compared in
 * place, without joining them.
 */
#include "storage/tps/definition_stream.h"

#include <algorithm>

namespace gl::tps {

namespace {

using storage::FieldType;

bool isDecimal(std::uint8_t type) {
    return type == static_cast<std::uint8_t>(FieldType::DECIMAL) ||
           type == static_cast<std::uint8_t>(FieldType::PDECIMAL);
}

bool isString(std::uint8_t type) {
    return type == static_cast<std::uint8_t>(FieldType::STRING) ||
           type == static_cast<std::uint8_t>(FieldType::CSTRING) ||
           type == static_cast<std::uint8_t>(FieldType::PSTRING);
}

bool isBlob(const storage::MemoDeclaration& memo) { return (memo.flags & 0x04) != 0; }

class StreamWriter {
public:
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v) {
        m_out.push_back(static_cast<std::uint8_t>(v));
        m_out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    // The first byte tells a text from the two special cases: 0 1 is no text, 0 0 is an empty
    // text, and AB is written as 41 42 0. A zero byte inside a text would end it on reading and
    // shift what follows.
    void string(const std::optional<std::string>& text) {
        if (!text) {
            u8(0);
            u8(1);
        } else if (text->empty()) {
            u8(0);
            u8(0);
        } else {
            m_out.insert(m_out.end(), text->begin(), text->end());
            u8(0);
        }
    }
    Bytes take() { return std::move(m_out); }

private:
    Bytes m_out;
};

// A run of stream bytes; without bytes, that many zero bytes (a missing
// chunk, which is not built: a chunk numbered 65535 alone stands for 32 MB).
struct StreamPiece {
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

// The stored chunks in number order, a gap in the numbers read as zeros.
std::vector<StreamPiece> piecesOf(const std::vector<std::pair<std::uint16_t, Bytes>>& chunks) {
    // Sorting pointers leaves the chunks' bytes where they are. The returned pieces point into
    // them as well, so the chunks must stay alive and unchanged while the pieces are used.
    std::vector<const std::pair<std::uint16_t, Bytes>*> ordered;
    ordered.reserve(chunks.size());
    for (const auto& chunk : chunks) ordered.push_back(&chunk);
    std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<StreamPiece> pieces;
    std::size_t expected = 0;
    for (const auto* chunk : ordered) {
        // With chunks 0 and 2 stored, expected is 1 when chunk 2 comes, so one chunk size of zeros
        // goes in between. expected is wider than the chunk number, so 65535 + 1 does not wrap to
        // 0.
        if (chunk->first > expected) pieces.push_back({nullptr, (chunk->first - expected) * kDefinitionChunkSize});
        pieces.push_back({chunk->second.data(), chunk->second.size()});
        expected = std::size_t{chunk->first} + 1;
    }
    return pieces;
}

// Reads a stream held in pieces; past its end every byte reads as zero.
class StreamReader {
public:
    explicit StreamReader(std::span<const std::uint8_t> bytes)
        : StreamReader(std::vector<StreamPiece>{{bytes.data(), bytes.size()}}) {}
    explicit StreamReader(std::vector<StreamPiece> pieces) : m_pieces(std::move(pieces)) { skipEmptyPieces(); }
    bool exhausted() const { return m_piece >= m_pieces.size(); }
    std::uint8_t u8() {
        if (exhausted()) return 0;
        const StreamPiece& piece = m_pieces[m_piece];
        const std::uint8_t byte = piece.bytes != nullptr ? piece.bytes[m_at] : 0;
        // Moving on at once, and past empty pieces, keeps m_piece either on a piece with bytes
        // left or at the end; exhausted relies on this.
        if (++m_at == piece.length) {
            ++m_piece;
            m_at = 0;
            skipEmptyPieces();
        }
        return byte;
    }
    std::uint16_t u16() {
        // The low byte is read in its own statement because the operands of | have no fixed order
        // of evaluation.
        const std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }
    // Undoes StreamWriter::string. Past the end both bytes read as zero, which gives an empty text
    // and not an absent one; a text without its closing zero ends with the stream.
    std::optional<std::string> string() {
        const std::uint8_t first = u8();
        if (first == 0) {
            if (u8() == 1) return std::nullopt;
            return std::string();
        }
        std::string text(1, static_cast<char>(first));
        while (!exhausted()) {
            const std::uint8_t c = u8();
            if (c == 0) break;
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

private:
    void skipEmptyPieces() {
        while (m_piece < m_pieces.size() && m_pieces[m_piece].length == 0) ++m_piece;
    }

    std::vector<StreamPiece> m_pieces;
    std::size_t m_piece = 0;  // the piece being read
    std::size_t m_at = 0;     // within it
};

// One item of each list as the stream holds it.
struct FieldItem {
    std::uint8_t type = 0;
    std::uint16_t offset = 0;
    std::optional<std::string> name;
    std::uint16_t elements = 0;
    std::uint16_t size = 0;
    std::uint16_t overlay = 0;
    std::uint16_t position = 0;
    // This and the next three stay at their defaults unless the type is a decimal or a string, so
    // for other types they compare equal.
    std::uint8_t places = 0;
    std::uint8_t decimalElementSize = 0;
    std::uint16_t stringElementSize = 0;
    std::optional<std::string> picture;
};

struct MemoItem {
    std::optional<std::string> name;
    std::optional<std::string> externalName;
    std::uint16_t size = 0;
    std::uint16_t flags = 0;
};

struct KeyItem {
    std::optional<std::string> externalName;
    std::optional<std::string> label;
    std::uint8_t flags = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> components;
};

struct Header {
    std::uint16_t version = 0;
    std::uint16_t recordLength = 0;
    std::uint16_t fields = 0;
    std::uint16_t memos = 0;
    std::uint16_t keys = 0;

    bool operator==(const Header&) const = default;
};

Header readHeader(StreamReader& in) {
    Header h;
    h.version = in.u16();
    h.recordLength = in.u16();
    h.fields = in.u16();
    h.memos = in.u16();
    h.keys = in.u16();
    return h;
}

FieldItem readField(StreamReader& in) {
    FieldItem f;
    f.type = in.u8();
    f.offset = in.u16();
    f.name = in.string();
    f.elements = in.u16();
    f.size = in.u16();
    f.overlay = in.u16();
    f.position = in.u16();
    if (isDecimal(f.type)) {
        f.places = in.u8();
        f.decimalElementSize = in.u8();
    } else if (isString(f.type)) {
        f.stringElementSize = in.u16();
        f.picture = in.string();
    }
    return f;
}

MemoItem readMemo(StreamReader& in) {
    MemoItem m;
    m.name = in.string();
    m.externalName = in.string();
    m.size = in.u16();
    m.flags = in.u16();
    return m;
}

// Comparing reads a stored key's components as far as its count says (past
// the stream's end as zeros, as a missing chunk reads); decoding a stream on
// its own stops at the end instead, so a damaged count does not make 65535
// components of nothing.
enum class PastTheEnd { ReadZeros, Stop };

KeyItem readKey(StreamReader& in, PastTheEnd pastTheEnd = PastTheEnd::ReadZeros) {
    KeyItem k;
    k.externalName = in.string();
    k.label = in.string();
    k.flags = in.u8();
    const std::uint16_t count = in.u16();
    for (std::uint16_t i = 0; i < count && !(pastTheEnd == PastTheEnd::Stop && in.exhausted()); ++i) {
        const std::uint16_t field = in.u16();
        k.components.emplace_back(field, in.u16());
    }
    return k;
}

// Version 2 marks a table with at least one blob memo, version 1 the rest. The counts are cut to
// 16 bits, so a list must stay under 65536 items.
Header headerOf(const TableDescription& table) {
    const bool blob = std::any_of(table.memos.begin(), table.memos.end(), isBlob);
    return Header{static_cast<std::uint16_t>(blob ? 2 : 1), table.recordLength,
                  static_cast<std::uint16_t>(table.fields.size()), static_cast<std::uint16_t>(table.memos.size()),
                  static_cast<std::uint16_t>(table.keys.size())};
}

// Works on the numeric order of DefinitionMatch, so its enumerators must run from the best match
// to the worst.
DefinitionMatch worse(DefinitionMatch a, DefinitionMatch b) {
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

}  // namespace

// Marks fields that start at or before the field ahead of them, and passes a group's flag down to
// its members. Example as offset/depth: LONG 0/0, GROUP over it 0/0, its member 0/1, next field
// 4/0. The group does not start after the LONG, so it gets 1; the member takes 1 from state; the
// last field closes the group, state returns to 0 and it gets 0. Result: 0, 1, 1, 0.
std::vector<std::uint16_t> overlayFlags(std::span<const storage::FieldDeclaration> fields) {
    std::vector<std::uint16_t> flags;
    flags.reserve(fields.size());
    std::uint16_t state = 0;
    std::vector<std::uint16_t> stack;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const storage::FieldDeclaration& field = fields[i];
        if (i > 0) {
            // One saved state is taken back for each level closed, so leaving two nested groups at
            // once pops twice. The empty check covers a depth that drops further than groups were
            // opened.
            for (int level = field.depth; level < fields[i - 1].depth && !stack.empty(); ++level) {
                state = stack.back();
                stack.pop_back();
            }
        }
        // A group's first member can have the same offset as its group, but it is deeper, and the
        // depth test keeps it from counting as an overlay.
        const bool overlaps = i > 0 && field.offset <= fields[i - 1].offset && field.depth <= fields[i - 1].depth;
        const std::uint16_t flag = (state == 1 || overlaps) ? 1 : 0;
        flags.push_back(flag);
        if (field.type == FieldType::GROUP) {
            stack.push_back(state);
            state = flag;
        }
    }
    return flags;
}

std::uint8_t storedKeyFlags(const storage::KeyDeclaration& key) {
    std::uint8_t flags = key.attributes;
    // The dynamic bit is derived here from an index without components; readDefinition takes it
    // off again.
    if ((key.attributes & storage::kKeyIndex) && key.components.empty()) flags |= kKeyDynamicIndex;
    return flags;
}

Bytes writeDefinition(const TableDescription& table) {
    StreamWriter out;
    const Header h = headerOf(table);
    out.u16(h.version);
    out.u16(h.recordLength);
    out.u16(h.fields);
    out.u16(h.memos);
    out.u16(h.keys);
    const std::vector<std::uint16_t> overlays = overlayFlags(table.fields);
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const storage::FieldDeclaration& f = table.fields[i];
        const auto type = static_cast<std::uint8_t>(f.type);
        // Zero elements are stored as 1, which also keeps the divisions below from dividing by
        // zero. A size of 20 with 4 elements gives an element size of 5.
        const std::uint16_t elements = f.elements == 0 ? 1 : f.elements;
        out.u8(type);
        out.u16(f.offset);
        out.string(f.name);
        out.u16(elements);
        out.u16(f.size);
        out.u16(overlays[i]);
        out.u16(static_cast<std::uint16_t>(i));
        if (isDecimal(type)) {
            out.u8(f.places);
            out.u8(static_cast<std::uint8_t>(f.size / elements));
        } else if (isString(type)) {
            out.u16(static_cast<std::uint16_t>(f.size / elements));
            out.string(f.picture);
        }
    }
    for (const storage::MemoDeclaration& m : table.memos) {
        out.string(m.name);
        out.string(m.externalName);
        out.u16(m.size);
        out.u16(m.flags);
    }
    for (const storage::KeyDeclaration& k : table.keys) {
        out.string(k.externalName);
        out.string(k.label);
        out.u8(storedKeyFlags(k));
        out.u16(static_cast<std::uint16_t>(k.components.size()));
        for (const storage::KeyComponent& c : k.components) {
            out.u16(static_cast<std::uint16_t>(c.field));
            out.u16(c.descending ? 1 : 0);
        }
    }
    return out.take();
}

std::vector<Bytes> definitionChunks(std::span<const std::uint8_t> stream) {
    std::vector<Bytes> chunks;
    // An empty stream gives no chunks, and the last chunk may be shorter than the rest.
    for (std::size_t at = 0; at < stream.size(); at += kDefinitionChunkSize) {
        const std::size_t n = std::min(kDefinitionChunkSize, stream.size() - at);
        chunks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return chunks;
}

Bytes joinDefinitionChunks(const std::vector<std::pair<std::uint16_t, Bytes>>& chunks) {
    Bytes stream;
    for (const StreamPiece& piece : piecesOf(chunks)) {
        if (piece.bytes == nullptr) {
            stream.resize(stream.size() + piece.length, 0);
        } else {
            stream.insert(stream.end(), piece.bytes, piece.bytes + piece.length);
        }
    }
    return stream;
}

namespace {

// Structural differences return at once, while naming differences are kept in result and the walk
// goes on, since a later item may still differ in structure.
DefinitionMatch compareWith(const TableDescription& declared, StreamReader theirs) {
    const Bytes mine = writeDefinition(declared);
    StreamReader ours(mine);
    const Header h = readHeader(ours);
    // Equal headers mean equal counts, so the loops below can use h for both streams.
    if (!(readHeader(theirs) == h)) return DefinitionMatch::StructureDiffers;

    DefinitionMatch result = DefinitionMatch::Equal;
    for (std::uint16_t i = 0; i < h.fields; ++i) {
        const FieldItem a = readField(ours);
        const FieldItem b = readField(theirs);
        if (a.type != b.type || a.offset != b.offset || a.elements != b.elements || a.size != b.size ||
            a.overlay != b.overlay || a.position != b.position) {
            return DefinitionMatch::StructureDiffers;
        }
        if (a.name != b.name || a.places != b.places || a.decimalElementSize != b.decimalElementSize ||
            a.stringElementSize != b.stringElementSize || a.picture != b.picture) {
            result = worse(result, DefinitionMatch::NamesDiffer);
        }
    }
    for (std::uint16_t i = 0; i < h.memos; ++i) {
        const MemoItem a = readMemo(ours);
        const MemoItem b = readMemo(theirs);
        if (a.name != b.name || a.externalName != b.externalName) result = worse(result, DefinitionMatch::NamesDiffer);
        // A blob's size may differ without changing the result; for other memos it counts as
        // structure.
        if (a.size != b.size && !isBlob(declared.memos[i])) return DefinitionMatch::StructureDiffers;
    }
    for (std::uint16_t i = 0; i < h.keys; ++i) {
        const KeyItem a = readKey(ours);
        const KeyItem b = readKey(theirs);
        if (a.externalName != b.externalName || a.label != b.label) {
            result = worse(result, DefinitionMatch::NamesDiffer);
        }
        // The primary bit is masked out on both sides, so a key that differs in that alone still
        // matches. Components must agree in number, order, field and direction.
        if ((a.flags & ~storage::kKeyPrimary) != (b.flags & ~storage::kKeyPrimary) || a.components != b.components) {
            return DefinitionMatch::StructureDiffers;
        }
    }
    return result;
}

}  // namespace

DefinitionMatch compareDefinition(const TableDescription& declared, std::span<const std::uint8_t> stored) {
    return compareWith(declared, StreamReader(stored));
}

DefinitionMatch compareDefinition(const TableDescription& declared,
                                  const std::vector<std::pair<std::uint16_t, Bytes>>& chunks) {
    return compareWith(declared, StreamReader(piecesOf(chunks)));
}

// Decodes without a declaration to check against, so the loops stop at the stream's end whatever
// the header counts say. Overlay flags, positions and element sizes are read to keep in step but
// not passed on. Nesting is not stored and is worked out again from offsets and sizes.
StoredDefinition readDefinition(std::span<const std::uint8_t> stored) {
    StreamReader in(stored);
    const Header h = readHeader(in);
    StoredDefinition definition;
    definition.version = h.version;
    definition.recordLength = h.recordLength;
    // Group members are the fields that follow a group inside its bytes.
    std::vector<std::uint32_t> groupEnds;
    for (std::uint16_t i = 0; i < h.fields && !in.exhausted(); ++i) {
        // A group at offset 4 with size 10 ends at 14: a following field at 8 gets depth 1, and
        // one at 14 closes the group and gets depth 0.
        const FieldItem item = readField(in);
        while (!groupEnds.empty() && item.offset >= groupEnds.back()) groupEnds.pop_back();
        storage::FieldDeclaration field;
        field.type = static_cast<FieldType>(item.type);
        field.offset = item.offset;
        field.size = item.size;
        field.name = item.name.value_or("");
        field.elements = item.elements;
        field.places = item.places;
        field.picture = item.picture.value_or("");
        field.depth = static_cast<int>(groupEnds.size());
        // The group is pushed after its own depth is taken, so it does not count as its own
        // member. The 32-bit sum holds ends above 65535, such as 65000 + 1000.
        if (field.type == FieldType::GROUP) groupEnds.push_back(std::uint32_t{item.offset} + item.size);
        definition.fields.push_back(std::move(field));
    }
    for (std::uint16_t i = 0; i < h.memos && !in.exhausted(); ++i) {
        const MemoItem item = readMemo(in);
        definition.memos.push_back(
            storage::MemoDeclaration{item.name.value_or(""), item.externalName.value_or(""), item.size, item.flags});
    }
    for (std::uint16_t i = 0; i < h.keys && !in.exhausted(); ++i) {
        const KeyItem item = readKey(in, PastTheEnd::Stop);
        storage::KeyDeclaration key;
        // An absent label becomes an empty one, while an absent external name stays absent.
        key.label = item.label.value_or("");
        key.externalName = item.externalName;
        key.attributes = static_cast<std::uint8_t>(item.flags & ~kKeyDynamicIndex);
        for (const auto& [field, descending] : item.components) {
            key.components.push_back(storage::KeyComponent{field, descending != 0});
        }
        definition.keys.push_back(std::move(key));
    }
    return definition;
}

}  // namespace gl::tps

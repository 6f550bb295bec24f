// The table's own description as the file stores it: a byte stream (version,
// record length, fields, memos, keys) cut into 512-byte definition records.
// At every open the declaration's stream is compared with the stored one so
// that a program never works a table through a layout it does not have.
//
// Stream numbers are u16 little-endian unless noted u8. A string is its
// characters and a zero byte; an empty string is 00 00, an absent one 00 01.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "storage/declarations/declaration_types.h"
#include "storage/tps/records_layout.h"

namespace gl::tps {

// Key flag bits of the stream beyond the declaration's attributes.
inline constexpr std::uint8_t kKeyReserved = 0x08;
inline constexpr std::uint8_t kKeyDynamicIndex = 0x40;  // INDEX declared without components

// What a declaration says about the stored layout, in the terms the stream
// uses.
struct TableDescription {
    std::uint16_t recordLength = 0;
    std::span<const storage::FieldDeclaration> fields;
    std::span<const storage::KeyDeclaration> keys;
    std::span<const storage::MemoDeclaration> memos;
};

// The overlay flag of every field: 1 for a field that shares bytes with a
// field before it (a union), which may then have any type.
std::vector<std::uint16_t> overlayFlags(std::span<const storage::FieldDeclaration> fields);

// Flags byte of a key as stored.
std::uint8_t storedKeyFlags(const storage::KeyDeclaration& key);

Bytes writeDefinition(const TableDescription& table);

// Cuts a stream into definition record data parts (512 bytes each, the last
// one shorter) and joins the stored chunks back; a missing chunk number reads
// as 512 zero bytes.
std::vector<Bytes> definitionChunks(std::span<const std::uint8_t> stream);
Bytes joinDefinitionChunks(const std::vector<std::pair<std::uint16_t, Bytes>>& chunks);

// Outcome of comparing a declaration with a stored stream.
enum class DefinitionMatch : int {
    Equal = 0,
    NamesDiffer = 1,       // names, pictures, string lengths or decimal places
    StructureDiffers = 2,  // the open must refuse the table
};
DefinitionMatch compareDefinition(const TableDescription& declared, std::span<const std::uint8_t> stored);
// The same with the stored chunks as they are: a missing chunk number reads
// as 512 zero bytes without being built.
DefinitionMatch compareDefinition(const TableDescription& declared,
                                  const std::vector<std::pair<std::uint16_t, Bytes>>& chunks);

// A stored stream read back into field, memo and key lists (for a
// declaration that carries no record structure of its own). Reading past the
// stream's end yields zeros, so any bytes decode.
struct StoredDefinition {
    std::uint16_t version = 0;
    std::uint16_t recordLength = 0;
    std::vector<storage::FieldDeclaration> fields;
    std::vector<storage::MemoDeclaration> memos;
    std::vector<storage::KeyDeclaration> keys;
};
StoredDefinition readDefinition(std::span<const std::uint8_t> stored);

}  // namespace gl::tps

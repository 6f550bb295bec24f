// The kinds of record a table keeps in a TPS file and the exact bytes of their
// key parts: table name, data, key entry, counts, definition, collation and
// memo chunk records (a record whose key is the single byte FF marks a file
// taking part in a multi-file transaction: tps_transaction.h). Every record
// of a table except its name record begins
// with the table's 4-byte identifier, so a table's records lie together in
// the tree, ordered key entries (by key number), data records (by record
// number), counts, definition, collation, memo chunks. Multi-byte numbers in
// key parts are big-endian so that byte order is numeric order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "storage/tps/tps_record.h"

namespace gl::tps {

using TableId = std::uint32_t;
using RecordNumber = std::uint32_t;

// Byte 4 of a table's record key: what the record is.
inline constexpr std::uint8_t kDataKind = 0xF3;
inline constexpr std::uint8_t kCountsKind = 0xF6;
inline constexpr std::uint8_t kDefinitionKind = 0xFA;
inline constexpr std::uint8_t kCollationKind = 0xFB;
inline constexpr std::uint8_t kMemoKind = 0xFC;
// First byte of a table name record (no table identifier before it).
inline constexpr std::uint8_t kNameKind = 0xFE;

// Key numbers run from 0 to 239; the counts record of the table itself uses
// the data kind byte as its k.
inline constexpr int kMaxKeys = 240;
inline constexpr std::uint8_t kTableCounts = kDataKind;

inline constexpr std::size_t kTableIdSize = 4;
inline constexpr std::size_t kDataKeySize = 9;
inline constexpr std::size_t kDefinitionChunkSize = 512;
// A memo chunk key: table id, FC, record number, memo number, sequence.
inline constexpr std::size_t kMemoKeySize = 12;
// Memo text per chunk record.
inline constexpr std::size_t kMemoChunkSize = 256;

// Lock bytes: one advisory byte lock per table identifier or record number,
// at kLockBytesBase plus the number. Identifiers and record numbers come from
// one counter, so no two share a byte.
inline constexpr std::uint64_t kLockBytesBase = 0x80000000;
inline constexpr std::uint64_t lockByteOf(std::uint32_t number) { return kLockBytesBase + number; }

void appendBigEndian32(Bytes& out, std::uint32_t value);
std::uint32_t readBigEndian32(std::span<const std::uint8_t> bytes);
Bytes bigEndian32(std::uint32_t value);

// True when the key part begins with the prefix.
bool hasPrefix(ByteView key, const Bytes& prefix);

// A record of the tree from its key part and data part.
TpsRecord makeRecord(const Bytes& key, const Bytes& data);

// The 4 bytes every record of the table starts with.
Bytes tablePrefix(TableId table);
// Table id then one kind byte: the prefix shared by all records of one kind.
Bytes kindPrefix(TableId table, std::uint8_t kind);

Bytes nameKey(std::string_view upperCaseName);
Bytes dataKey(TableId table, RecordNumber record);
Bytes countsKey(TableId table, std::uint8_t k);
Bytes definitionKey(TableId table, std::uint16_t chunk);
Bytes collationKey(TableId table);
Bytes memoKey(TableId table, RecordNumber record, std::uint8_t memo, std::uint16_t sequence);
// Prefix of a record's memo chunks: table id, FC, record number, then the
// memo number when one is given (the chunks of that memo only).
Bytes memoPrefix(TableId table, RecordNumber record, std::optional<std::uint8_t> memo = std::nullopt);

// Record number of a data record key (bytes 5 to 8); nullopt when the key is
// not a data record key.
std::optional<RecordNumber> dataRecordNumber(std::span<const std::uint8_t> key);

// A key entry: table id, key number, encoded value, then for a DUP key the
// record number, which thereby orders duplicates. A unique key carries the
// record number in the data part instead.
struct KeyEntry {
    Bytes key;
    Bytes data;
};
KeyEntry keyEntry(TableId table, std::uint8_t keyNumber, std::span<const std::uint8_t> value, bool dup,
                  RecordNumber record);
// Record number that a key entry points at: the last 4 bytes of the key part
// for a DUP key, the data part for a unique one.
std::optional<RecordNumber> keyEntryRecord(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                                           bool dup);

// The counts record's data: entry count, then the valid-below mark of a key
// (for the table itself a free flags value), both little-endian.
struct Counts {
    std::uint32_t entries = 0;
    std::uint32_t mark = 0;

    Bytes recordData() const;
    static std::optional<Counts> fromRecordData(std::span<const std::uint8_t> data);
};

}  // namespace gl::tps

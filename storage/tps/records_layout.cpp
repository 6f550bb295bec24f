/*
 * Builds and takes apart the byte keys and data parts of a table's records. Most key builders
 * start from kindPrefix and append their own fields, so a prefix and the full keys under it agree
 * byte for byte. keyEntry and keyEntryRecord are a pair and must be given the same dup flag, since
 * it decides where the record number lies. The readers that return an optional check the length
 * before they touch the bytes.
 */
#include "storage/tps/records_layout.h"

#include <algorithm>

namespace gl::tps {

void appendBigEndian32(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Needs at least four bytes and does not check; callers test the length first.
std::uint32_t readBigEndian32(std::span<const std::uint8_t> bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

Bytes bigEndian32(std::uint32_t value) {
    Bytes out;
    appendBigEndian32(out, value);
    return out;
}

bool hasPrefix(ByteView key, const Bytes& prefix) {
    // The size test must come first, or the comparison would read past a key shorter than the
    // prefix.
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

TpsRecord makeRecord(const Bytes& key, const Bytes& data) {
    Bytes bytes;
    bytes.reserve(key.size() + data.size());
    bytes.insert(bytes.end(), key.begin(), key.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Key and data lie back to back, so the key size passed here is what marks the boundary
    // between them.
    return TpsRecord(std::move(bytes), key.size());
}

Bytes tablePrefix(TableId table) { return bigEndian32(table); }

Bytes kindPrefix(TableId table, std::uint8_t kind) {
    Bytes key = tablePrefix(table);
    key.push_back(kind);
    return key;
}

// The name is copied as given; upper-casing it is up to the caller.
Bytes nameKey(std::string_view upperCaseName) {
    Bytes key;
    key.reserve(upperCaseName.size() + 1);
    key.push_back(kNameKind);
    for (const char c : upperCaseName) key.push_back(static_cast<std::uint8_t>(c));
    return key;
}

Bytes dataKey(TableId table, RecordNumber record) {
    Bytes key = kindPrefix(table, kDataKind);
    appendBigEndian32(key, record);
    return key;
}

Bytes countsKey(TableId table, std::uint8_t k) {
    Bytes key = kindPrefix(table, kCountsKind);
    key.push_back(k);
    return key;
}

Bytes definitionKey(TableId table, std::uint16_t chunk) {
    Bytes key = kindPrefix(table, kDefinitionKind);
    // The chunk number goes in low byte first, unlike record numbers, so byte order is not chunk
    // order: chunk 256 (00 01) sorts before chunk 1 (01 00).
    key.push_back(static_cast<std::uint8_t>(chunk));
    key.push_back(static_cast<std::uint8_t>(chunk >> 8));
    return key;
}

Bytes collationKey(TableId table) {
    Bytes key = kindPrefix(table, kCollationKind);
    key.push_back(0x01);
    return key;
}

Bytes memoPrefix(TableId table, RecordNumber record, std::optional<std::uint8_t> memo) {
    Bytes key = kindPrefix(table, kMemoKind);
    appendBigEndian32(key, record);
    // Without a memo number the prefix ends after the record number and so covers the chunks of
    // all the record's memos.
    if (memo) key.push_back(*memo);
    return key;
}

Bytes memoKey(TableId table, RecordNumber record, std::uint8_t memo, std::uint16_t sequence) {
    Bytes key = memoPrefix(table, record, memo);
    // High byte first keeps a memo's chunks in text order: sequence 255 (00 FF) sorts before 256
    // (01 00).
    key.push_back(static_cast<std::uint8_t>(sequence >> 8));
    key.push_back(static_cast<std::uint8_t>(sequence));
    return key;
}

std::optional<RecordNumber> dataRecordNumber(std::span<const std::uint8_t> key) {
    if (key.size() != kDataKeySize || key[kTableIdSize] != kDataKind) return std::nullopt;
    return readBigEndian32(key.subspan(kTableIdSize + 1));
}

KeyEntry keyEntry(TableId table, std::uint8_t keyNumber, std::span<const std::uint8_t> value, bool dup,
                  RecordNumber record) {
    KeyEntry entry;
    entry.key = kindPrefix(table, keyNumber);
    entry.key.insert(entry.key.end(), value.begin(), value.end());
    // For table 1, key 0, value 80 05 and record 7, a DUP key is 00 00 00 01 00 80 05 00 00 00 07
    // with empty data. A unique key stops after 80 05, so two records with equal values produce
    // the same key.
    if (dup) {
        appendBigEndian32(entry.key, record);
    } else {
        entry.data = bigEndian32(record);
    }
    return entry;
}

std::optional<RecordNumber> keyEntryRecord(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                                           bool dup) {
    if (dup) {
        // The shortest DUP entry has table id, key number and record number around an empty value,
        // 9 bytes.
        if (key.size() < kTableIdSize + 1 + 4) return std::nullopt;
        return readBigEndian32(key.subspan(key.size() - 4));
    }
    if (data.size() < 4) return std::nullopt;
    return readBigEndian32(data);
}

Bytes Counts::recordData() const {
    // Both numbers are stored low byte first: 258 entries give 02 01 00 00.
    Bytes data(8);
    for (int i = 0; i < 4; ++i) {
        data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(entries >> (8 * i));
        data[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(mark >> (8 * i));
    }
    return data;
}

std::optional<Counts> Counts::fromRecordData(std::span<const std::uint8_t> data) {
    // Shorter data is refused; bytes beyond the eighth are ignored.
    if (data.size() < 8) return std::nullopt;
    Counts counts;
    for (int i = 0; i < 4; ++i) {
        counts.entries |= std::uint32_t{data[static_cast<std::size_t>(i)]} << (8 * i);
        counts.mark |= std::uint32_t{data[static_cast<std::size_t>(4 + i)]} << (8 * i);
    }
    return counts;
}

}  // namespace gl::tps

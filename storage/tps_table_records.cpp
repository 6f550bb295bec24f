/*
 * Turns record buffers into the bytes a table file stores and back, and does the lookups and
 * counts bookkeeping around them. The constructor works out key layouts and text runs once;
 * toStored and fromStored then apply those runs whenever the collation in force is an OEM one, so
 * callers compare and index ANSI images only. The lookups go through the open file, so file and
 * table must be set first, while layoutOf and isDynamic need neither. recordExists and seen share
 * a record number and a change stamp, which spare a repeated lookup until the file changes.
 */
#include "storage/tps_table_records.h"

#include <algorithm>

#include "storage/tps/definition_stream.h"

namespace gl::storage {

namespace {

using tps::makeRecord;
using tps::TpsRecord;
using tps::TpsStatus;

bool isConvertedText(FieldType type) {
    return type == FieldType::STRING || type == FieldType::CSTRING || type == FieldType::PSTRING;
}

// Both conditions count: an INDEX declared with components is an ordinary on-demand key with
// entries in the file.
bool dynamicIndex(const KeyDeclaration& key) { return (key.attributes & kKeyIndex) && key.components.empty(); }

tps::TableDescription describe(const FileDeclaration& file) {
    return tps::TableDescription{file.recordLength, file.fields, file.keys, file.memos};
}

}  // namespace

TableRecords::TableRecords(TpsFileKind& kind, const FileDeclaration& file)
    : kind(kind),
      recordLength(file.recordLength),
      declaredOem((file.attributes & kFileOem) != 0),
      collation(tps::Collation::builtIn(declaredOem)),
      saved(file.recordLength, 0) {
    // A key's place in the declaration is both its number in the file and its index in keys, which
    // layoutOf relies on.
    for (std::size_t i = 0; i < file.keys.size(); ++i) {
        keys.push_back(tps::keyLayout(file.fields, file.keys[i], static_cast<std::uint8_t>(i)));
        if (dynamicIndex(file.keys[i])) dynamic[static_cast<int>(i)].layout = keys.back();
    }
    // Fields may overlap: the runs are the union of their bytes, so no byte
    // is converted twice.
    for (const FieldDeclaration& field : file.fields) {
        if (isConvertedText(field.type) && field.size > 0) m_textRuns.push_back({field.offset, field.size});
    }
    // The merge below compares each run with the last merged one only, so it needs them in offset
    // order.
    std::sort(m_textRuns.begin(), m_textRuns.end(),
              [](const TextRun& a, const TextRun& b) { return a.offset < b.offset; });
    std::vector<TextRun> merged;
    for (const TextRun& run : m_textRuns) {
        // Touching runs join too. Runs at 0 and 5, each 10 long, become one of max(10, 5 + 10 - 0)
        // = 15 bytes; a run lying inside the last one leaves its length alone.
        if (!merged.empty() && run.offset <= merged.back().offset + merged.back().length) {
            merged.back().length = std::max(merged.back().length, run.offset + run.length - merged.back().offset);
        } else {
            merged.push_back(run);
        }
    }
    m_textRuns = std::move(merged);
}

void TableRecords::forgetRecords() {
    current = 0;
    // Zero matches no lookup, since recordExists answers for record 0 first; a stamp kept from
    // another file can then not vouch for a record.
    m_seenRecord = 0;
    std::fill(saved.begin(), saved.end(), 0);
    watchActive = memosSkipped = false;
    for (auto& [key, index] : dynamic) index.entries.clear();
}

TpsStatus TableRecords::writeTableDescription(const FileDeclaration& declaration) {
    const std::vector<Bytes> chunks = tps::definitionChunks(tps::writeDefinition(describe(declaration)));
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const TpsStatus s =
            file->insert(makeRecord(tps::definitionKey(table, static_cast<std::uint16_t>(i)), chunks[i]));
        if (!s.isOk()) return s;
    }
    // TableWriter::add refuses a table without a counts record, so an empty table needs one as
    // well.
    if (TpsStatus s = writeCounts(tps::kTableCounts, tps::Counts{}); !s.isOk()) return s;
    for (const tps::KeyLayout& key : keys) {
        if (TpsStatus s = writeCounts(key.number, tps::Counts{}); !s.isOk()) return s;
    }
    return TpsStatus::success();
}

// A missing counts record is no failure: out stays empty, and the caller decides whether that
// means an error or a count from nothing.
TpsStatus TableRecords::readCounts(std::uint8_t k, std::optional<tps::Counts>& out) {
    out.reset();
    const TpsRecord* record = nullptr;
    if (TpsStatus s = file->peekExact(tps::countsKey(table, k), record); !s.isOk()) return s;
    if (record) out = tps::Counts::fromRecordData(record->data());
    return TpsStatus::success();
}

TpsStatus TableRecords::writeCounts(std::uint8_t k, const tps::Counts& counts) {
    return file->insert(makeRecord(tps::countsKey(table, k), counts.recordData()));
}

TableRecords::Bytes TableRecords::toStored(std::span<const std::uint8_t> buffer) const {
    Bytes data(buffer.begin(), buffer.begin() + recordLength);
    if (collation.oem) {
        for (const TextRun& run : m_textRuns) tps::ansiToOem(std::span(data).subspan(run.offset, run.length));
    }
    return data;
}

// Data shorter than the record is padded with zero bytes and longer data is cut, so out, which
// must hold recordLength bytes, is filled completely either way.
void TableRecords::fromStored(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) const {
    const std::size_t n = std::min<std::size_t>(data.size(), recordLength);
    std::copy_n(data.begin(), n, out.begin());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.begin() + recordLength, std::uint8_t{0});
    if (collation.oem) {
        for (const TextRun& run : m_textRuns) tps::oemToAnsi(out.subspan(run.offset, run.length));
    }
}

// Record 0 or a record not in the file gives success with an empty image; callers must test the
// image as well as the status.
TpsStatus TableRecords::storedImage(tps::RecordNumber record, std::optional<Bytes>& image) {
    image.reset();
    if (record == 0) return TpsStatus::success();
    std::optional<TpsRecord> found;
    if (TpsStatus s = file->findExact(tps::dataKey(table, record), found); !s.isOk()) return s;
    if (found) {
        image.emplace(recordLength);
        fromStored(found->data(), *image);
    }
    return TpsStatus::success();
}

TpsStatus TableRecords::recordExists(tps::RecordNumber record, bool& exists) {
    exists = false;
    if (record == 0) return TpsStatus::success();
    // The remembered sighting holds only while the file's change stamp is the same; after that the
    // record is looked up again.
    if (record == m_seenRecord && file->changeStamp() == m_seenStamp) {
        exists = true;
        return TpsStatus::success();
    }
    const TpsRecord* found = nullptr;
    const TpsStatus s = file->peekExact(tps::dataKey(table, record), found);
    exists = found != nullptr;
    if (exists) seen(record);
    return s;
}

void TableRecords::seen(tps::RecordNumber record) {
    m_seenRecord = record;
    m_seenStamp = file->changeStamp();
}

TpsStatus TableRecords::erasePrefix(tps::TpsFile& file, const Bytes& prefix, std::size_t& erased) {
    erased = 0;
    return file.scanPrefix(prefix, [&](const TpsRecord& next, bool&) {
        bool was = false;
        if (TpsStatus s = file.erase(next.key(), was); !s.isOk()) return s;
        // A record found but not erasable: the tree contradicts itself.
        if (!was) return TpsStatus::internal(tps::kStatusEntriesMismatch);
        ++erased;
        return TpsStatus::success();
    });
}

// No value means the record has no entry in this key: an OPT key leaves out images whose key value
// is null.
std::optional<tps::KeyEntry> TableRecords::entryFor(const tps::KeyLayout& key, const Bytes& image,
                                                    tps::RecordNumber record) const {
    if (key.opt() && tps::isNullKey(key, image)) return std::nullopt;
    return tps::keyEntry(table, key.number, tps::encodeKeyValue(key, image, collation, weights), key.dup(), record);
}

bool TableRecords::isDynamic(int key) const { return dynamic.count(key) != 0; }

const tps::KeyLayout& TableRecords::layoutOf(int key) const {
    // A dynamic index is looked up here first, because its layout in keys is the one declared
    // without components.
    if (const auto it = dynamic.find(key); it != dynamic.end()) return it->second.layout;
    return keys[static_cast<std::size_t>(key)];
}

}  // namespace gl::storage

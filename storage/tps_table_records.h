// TableRecords: what every job of a table handle shares. The layout taken
// from the declaration (record length, key layouts, which bytes are text),
// the open file and the table's number in it, the collation, the current
// record with the image it was read or written with, and the dynamic
// indexes; with the record-level work on them that reading, writing, builds
// and checks all do: counts records, stored images and their OEM
// conversion, key entries of an image.
//
// The table handle (TpsTable) owns one and hands it to its jobs (cursor,
// writer, builder, locks, memos); each job keeps its own state apart.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "storage/file_declaration.h"
#include "storage/tps/collation.h"
#include "storage/tps/key_encoding.h"
#include "storage/tps/records_layout.h"
#include "storage/tps/tps_file.h"

namespace gl::storage {

class TpsFileKind;

inline tps::TpsStatus fromOs(os::OsStatus status) {
    return status.isOk() ? tps::TpsStatus::success() : tps::TpsStatus::error(status.code());
}

// Dynamic INDEX: components set at run time, entries only in memory.
struct DynamicIndex {
    tps::KeyLayout layout;
    std::map<tps::Bytes, tps::Bytes> entries;
};

class TableRecords {
public:
    using Bytes = tps::Bytes;
    using TpsStatus = tps::TpsStatus;

    TableRecords(TpsFileKind& kind, const FileDeclaration& file);

    TpsFileKind& kind;
    const std::uint16_t recordLength;
    std::vector<tps::KeyLayout> keys;
    const bool declaredOem;

    // Set while the table is open.
    tps::TpsFile* file = nullptr;
    tps::TableId table = 0;
    tps::Collation collation;
    // The collation's text weights (tps::TextWeights), kept with it.
    tps::TextWeights weights = tps::TextWeights::of(collation);
    void setCollation(const tps::Collation& to) {
        collation = to;
        weights = tps::TextWeights::of(to);
    }

    // The current record (0 for none) and its image as last read or written.
    tps::RecordNumber current = 0;
    Bytes saved;
    bool watchActive = false;   // read under WATCH: a PUT first compares
    bool memosSkipped = false;  // read under NOMEMO
    std::map<int, DynamicIndex> dynamic;

    // Forgets the current record and the dynamic entries (open, close, EMPTY).
    void forgetRecords();

    TpsStatus readCounts(std::uint8_t k, std::optional<tps::Counts>& out);
    TpsStatus writeCounts(std::uint8_t k, const tps::Counts& counts);
    // The table's definition chunks and empty counts of the table and every key.
    TpsStatus writeTableDescription(const FileDeclaration& declaration);
    TpsStatus storedImage(tps::RecordNumber record, std::optional<Bytes>& image);
    // Whether the data record is in the file, looked up without copying it.
    TpsStatus recordExists(tps::RecordNumber record, bool& exists);
    // Remembers that the data record was just seen in the file.
    void seen(tps::RecordNumber record);
    Bytes toStored(std::span<const std::uint8_t> buffer) const;
    void fromStored(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) const;
    std::optional<tps::KeyEntry> entryFor(const tps::KeyLayout& key, const Bytes& image,
                                          tps::RecordNumber record) const;
    bool isDynamic(int key) const;
    const tps::KeyLayout& layoutOf(int key) const;
    // Erases every record of `file` whose key part starts with `prefix`.
    static TpsStatus erasePrefix(tps::TpsFile& file, const Bytes& prefix, std::size_t& erased);

private:
    // The bytes of STRING, CSTRING and PSTRING fields (OEM conversion), as
    // runs in record order: a record is converted a run at a time.
    struct TextRun {
        std::size_t offset;
        std::size_t length;
    };
    std::vector<TextRun> m_textRuns;
    // The data record last seen in the file, and the file's change stamp
    // then: while the stamp stands the record is known to exist.
    tps::RecordNumber m_seenRecord = 0;
    std::uint64_t m_seenStamp = 0;
};

}  // namespace gl::storage

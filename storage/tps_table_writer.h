// TableWriter: adding, changing and deleting records with every key kept up
// to date (a unique key's clash undoes the changes made for the record), and
// EMPTY.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "storage/tps_table_records.h"

namespace gl::storage {

struct FileDeclaration;
class TableLocks;
class TableMemos;

class TableWriter {
public:
    using TpsStatus = tps::TpsStatus;

    TableWriter(TableRecords& records, TableLocks& locks, TableMemos& memos)
        : m_records(records), m_locks(locks), m_memos(memos) {}

    // ADD and APPEND (which leaves the keys to a later build).
    TpsStatus add(FileDeclaration& file, bool appending);
    TpsStatus put(FileDeclaration& file);
    TpsStatus erase();
    // Every record of the table goes; the description stays.
    TpsStatus empty(FileDeclaration& file);

private:
    // One key's change during key maintenance, kept to undo it.
    struct KeyChange {
        std::uint8_t k = 0;
        std::optional<tps::KeyEntry> inserted;
        std::optional<tps::KeyEntry> erased;
        tps::Counts before;
    };

    TpsStatus maintainKeys(tps::RecordNumber record, const tps::Bytes* oldImage, const tps::Bytes* newImage,
                           bool appending);
    TpsStatus undoKeyChanges(const std::vector<KeyChange>& changes);

    TableRecords& m_records;
    TableLocks& m_locks;
    TableMemos& m_memos;
};

}  // namespace gl::storage

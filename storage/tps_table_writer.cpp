/*
 * Applies ADD, PUT, DELETE and EMPTY to an open table, keeping data records, key entries, counts
 * and memo chunks in step. Each change works from two ANSI images, the stored one and the new one,
 * and maintainKeys compares the entries they give to decide what to touch in each key. Only a
 * unique key's clash is rolled back, through the list of changes made so far; other failures
 * return their status at once. The current record and its saved image, shared through
 * TableRecords, tie PUT and DELETE to the read or ADD before them.
 */
#include "storage/tps_table_writer.h"

#include "storage/tps_table_locks.h"
#include "storage/tps_table_memos.h"

namespace gl::storage {

namespace {

using tps::Bytes;
using tps::makeRecord;
using tps::TpsRecord;
using tps::TpsStatus;

}  // namespace

// The table's counts are read before a record number is issued, so a table without them is refused
// with nothing changed.
TpsStatus TableWriter::add(FileDeclaration& file, bool appending) {
    std::optional<tps::Counts> counts;
    if (TpsStatus s = m_records.readCounts(tps::kTableCounts, counts); !s.isOk()) return s;
    // Without the table's counts nothing is written at all.
    if (!counts) return TpsStatus::error(5);
    tps::RecordNumber record = 0;
    if (TpsStatus s = m_records.file->issueNumber(record); !s.isOk()) return s;
    const Bytes image(file.recordBuffer.begin(), file.recordBuffer.begin() + m_records.recordLength);
    // Keys come before the data record: a clash in a unique key then ends the ADD before any data,
    // count or memo is written.
    if (TpsStatus s = maintainKeys(record, nullptr, &image, appending); !s.isOk()) return s;
    if (TpsStatus s =
            m_records.file->append(makeRecord(tps::dataKey(m_records.table, record), m_records.toStored(image)));
        !s.isOk())
        return s;
    ++counts->entries;
    if (TpsStatus s = m_records.writeCounts(tps::kTableCounts, *counts); !s.isOk()) return s;
    if (TpsStatus s = m_memos.write(file, record); !s.isOk()) return s;
    // The new record becomes current only after every write succeeded; a failed ADD leaves the
    // former current record in place.
    m_records.current = record;
    m_records.saved = image;
    m_records.watchActive = m_records.memosSkipped = false;
    return TpsStatus::success();
}

TpsStatus TableWriter::put(FileDeclaration& file) {
    const bool watched = m_records.watchActive;
    // The watch is spent by this PUT whatever its outcome, so a second PUT after a failed one does
    // not compare again.
    m_records.watchActive = false;
    std::optional<Bytes> stored;
    if (TpsStatus s = m_records.storedImage(m_records.current, stored); !s.isOk()) return s;
    if (!stored) return TpsStatus::error(33);
    bool held = false;
    if (TpsStatus s = m_locks.heldElsewhere(m_records.current, held); !s.isOk()) return s;
    if (held) return TpsStatus::error(5);
    // The stored record must still equal the image saved when it was read; a difference means it
    // was changed since, and the buffer is not written over that change.
    if (watched && *stored != m_records.saved) return TpsStatus::error(89);
    const Bytes image(file.recordBuffer.begin(), file.recordBuffer.begin() + m_records.recordLength);
    // An unchanged record skips both the keys and the data record, but its memos may still differ
    // and are handled below.
    if (image != *stored) {
        if (TpsStatus s = maintainKeys(m_records.current, &*stored, &image, false); !s.isOk()) return s;
        const TpsStatus s = m_records.file->insert(
            makeRecord(tps::dataKey(m_records.table, m_records.current), m_records.toStored(image)));
        if (!s.isOk()) return s;
    }
    m_records.saved = image;
    // A record read without its memos must not have them blanked.
    if (m_records.memosSkipped) return TpsStatus::success();
    return m_memos.write(file, m_records.current);
}

// The stored image is read before the data record goes, because the key entries to remove can only
// be worked out from it.
TpsStatus TableWriter::erase() {
    std::optional<Bytes> stored;
    if (TpsStatus s = m_records.storedImage(m_records.current, stored); !s.isOk()) return s;
    if (!stored) return TpsStatus::error(33);
    bool erased = false;
    if (TpsStatus s = m_records.file->erase(tps::dataKey(m_records.table, m_records.current), erased); !s.isOk())
        return s;
    if (TpsStatus s = maintainKeys(m_records.current, &*stored, nullptr, false); !s.isOk()) return s;
    std::optional<tps::Counts> counts;
    if (TpsStatus s = m_records.readCounts(tps::kTableCounts, counts); !s.isOk()) return s;
    // Counts that are missing or already zero are left as they are, so the number cannot wrap
    // below zero.
    if (counts && counts->entries > 0) {
        --counts->entries;
        if (TpsStatus s = m_records.writeCounts(tps::kTableCounts, *counts); !s.isOk()) return s;
    }
    std::size_t memoChunks = 0;
    if (TpsStatus s =
            TableRecords::erasePrefix(*m_records.file, tps::memoPrefix(m_records.table, m_records.current), memoChunks);
        !s.isOk())
        return s;
    // The number is kept aside because the hold is given up only if it was on this very record; a
    // hold on another one stays.
    const tps::RecordNumber deleted = std::exchange(m_records.current, 0);
    return m_locks.held() == deleted ? m_locks.releaseHold() : TpsStatus::success();
}

// A null oldImage means the record is being added, a null newImage that it is being deleted.
// Dynamic indexes are passed over, as their entries are not in the file.
TpsStatus TableWriter::maintainKeys(tps::RecordNumber record, const Bytes* oldImage, const Bytes* newImage,
                                    bool appending) {
    std::vector<KeyChange> done;
    for (std::size_t i = 0; i < m_records.keys.size(); ++i) {
        if (m_records.isDynamic(static_cast<int>(i))) continue;
        const tps::KeyLayout& key = m_records.keys[i];
        std::optional<tps::Counts> stored;
        if (TpsStatus s = m_records.readCounts(key.number, stored); !s.isOk()) return s;
        tps::Counts counts = stored.value_or(tps::Counts{});
        KeyChange change{key.number, std::nullopt, std::nullopt, counts};
        const bool onDemand = key.index() || appending;
        // A key already incomplete from before this record needs no entry.
        if (onDemand && counts.mark != 0 && record >= counts.mark) continue;
        const auto oldEntry = oldImage ? m_records.entryFor(key, *oldImage, record) : std::nullopt;
        const auto newEntry = newImage ? m_records.entryFor(key, *newImage, record) : std::nullopt;
        const bool same = oldEntry.has_value() == newEntry.has_value() && (!oldEntry || oldEntry->key == newEntry->key);

        if (onDemand) {
            // Keys built on demand only remember from which record on they
            // are incomplete.
            if (same) continue;
            // From no mark, a change to record 12 sets the mark to 12; a later change to 15 is
            // skipped above, as 15 >= 12, while one to 7 lowers it to 7.
            counts.mark = record;
            if (TpsStatus s = m_records.writeCounts(key.number, counts); !s.isOk()) return s;
            done.push_back(change);
            continue;
        }
        if (same) continue;
        if (newEntry) {
            // The clash is looked for before this key is touched, so done holds all there is to
            // undo.
            if (!key.dup()) {
                std::optional<TpsRecord> clash;
                if (TpsStatus s = m_records.file->findExact(newEntry->key, clash); !s.isOk()) return s;
                if (clash) {
                    if (TpsStatus s = undoKeyChanges(done); !s.isOk()) return s;
                    return TpsStatus::error(40);
                }
            }
            if (TpsStatus s = m_records.file->insert(makeRecord(newEntry->key, newEntry->data)); !s.isOk()) return s;
            change.inserted = newEntry;
            ++counts.entries;
        }
        if (oldEntry) {
            std::optional<TpsRecord> present;
            if (TpsStatus s = m_records.file->findExact(oldEntry->key, present); !s.isOk()) return s;
            // The entry is removed only if it points to this record; under a unique key the same
            // key bytes could belong to another one.
            if (present && tps::keyEntryRecord(present->key(), present->data(), key.dup()) == record) {
                bool erased = false;
                if (TpsStatus s = m_records.file->erase(oldEntry->key, erased); !s.isOk()) return s;
                change.erased = oldEntry;
                if (counts.entries > 0) --counts.entries;
            }
        }
        // A changed value inserts one entry and erases one, say 5 to 6 and back to 5, so the
        // counts need no write unless their record was missing.
        if (counts.entries != change.before.entries || !stored) {
            if (TpsStatus s = m_records.writeCounts(key.number, counts); !s.isOk()) return s;
        }
        done.push_back(change);
    }
    return TpsStatus::success();
}

TpsStatus TableWriter::undoKeyChanges(const std::vector<KeyChange>& changes) {
    // Going backwards, each key loses its new entry, regains its old one and gets its earlier
    // counts back whole, including the mark of an on-demand key.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->inserted) {
            bool erased = false;
            if (TpsStatus s = m_records.file->erase(it->inserted->key, erased); !s.isOk()) return s;
        }
        if (it->erased) {
            if (TpsStatus s = m_records.file->insert(makeRecord(it->erased->key, it->erased->data)); !s.isOk())
                return s;
        }
        if (TpsStatus s = m_records.writeCounts(it->k, it->before); !s.isOk()) return s;
    }
    return TpsStatus::success();
}

TpsStatus TableWriter::empty(FileDeclaration& file) {
    std::size_t erased = 0;
    // The prefix covers the whole table, so its description is erased with the records and has to
    // be written anew.
    if (TpsStatus s = TableRecords::erasePrefix(*m_records.file, tps::tablePrefix(m_records.table), erased); !s.isOk())
        return s;
    if (TpsStatus s = m_records.writeTableDescription(file); !s.isOk()) return s;
    m_records.current = 0;
    for (auto& [key, index] : m_records.dynamic) index.entries.clear();
    return TpsStatus::success();
}

}  // namespace gl::storage

// Whole-file and whole-table work on closed tables (COPY, RENAME, REMOVE)
// and the options that SEND reads and sets.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "storage/tps_kind.h"
#include "storage/tps_table.h"

namespace gl::storage {

namespace {

using tps::TpsRecord;
using tps::TpsStatus;

constexpr unsigned kExclusiveMode = os::kAccessReadWrite | os::kShareDenyAll;
constexpr unsigned kSharedMode = os::kAccessReadWrite | os::kShareDenyNone;

// Splits on the forward slash alone; a path without one comes back whole.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size test comes first because std::equal reads word.size() characters of the text. The casts
// keep bytes above 127 from reaching toupper as negative values, which is undefined behaviour.
bool startsWithIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && std::equal(word.begin(), word.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

// The value after "=" when the option's word is followed by one.
std::optional<std::string> assignedValue(std::string_view text, std::size_t wordEnd) {
    // "FULLBUILD=ON" with wordEnd 9 gives "ON", and "FULLBUILD=" gives an empty string, which
    // still counts as an assignment. A bare "FULLBUILD", or a space before the "=", gives nullopt,
    // so the caller just reports the setting.
    if (wordEnd < text.size() && text[wordEnd] == '=') return std::string(text.substr(wordEnd + 1));
    return std::nullopt;
}

// Adds `raise` to the record number inside one of a table's records and
// moves it under `to`: data records, key entries, counts marks and memo
// chunks carry record numbers.
TpsRecord renumbered(const TpsRecord& record, tps::TableId to, tps::RecordNumber raise,
                     const std::vector<tps::KeyLayout>& keys) {
    tps::Bytes key(record.key().begin(), record.key().end());
    tps::Bytes data(record.data().begin(), record.data().end());
    auto raiseAt = [raise](tps::Bytes& bytes, std::size_t at) {
        // A field too short to hold a four-byte number is left as it is.
        if (bytes.size() < at + 4) return;
        const std::uint32_t value = tps::readBigEndian32(tps::ByteView(bytes).subspan(at));
        const tps::Bytes raised = tps::bigEndian32(value + raise);
        std::copy(raised.begin(), raised.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    // The new table id overwrites the old one in place, so the key keeps its length and the rest
    // of its bytes keep their positions.
    const tps::Bytes id = tps::tablePrefix(to);
    std::copy(id.begin(), id.end(), key.begin());
    const std::uint8_t kind = key[tps::kTableIdSize];
    if (kind == tps::kDataKind || kind == tps::kMemoKind) {
        raiseAt(key, tps::kTableIdSize + 1);
    } else if (kind == tps::kCountsKind && key.size() > tps::kTableIdSize + 1 && key[5] != tps::kTableCounts) {
        // Counts that cannot be read fall back to a zero mark, and a zero mark leaves the data
        // untouched. The table's own counts are excluded above because their mark holds the value
        // that SEND reads and sets as FLAGS, not a record number.
        const tps::Counts counts = tps::Counts::fromRecordData(data).value_or(tps::Counts{});
        if (counts.mark != 0) data = tps::Counts{counts.entries, counts.mark + raise}.recordData();
    } else if (kind < keys.size()) {
        if (keys[kind].dup()) {
            raiseAt(key, key.size() - 4);
        } else {
            raiseAt(data, 0);
        }
    }
    return tps::makeRecord(key, data);
}

}  // namespace

// Works on the whole file when neither side names a table explicitly, and otherwise on one table's
// records through copyTableRecords. A blank target gives error 45, and a source the engine already
// has open gives error 5.
TpsStatus TpsTable::copyOrRename(FileDeclaration& file, const std::string& target, bool move) {
    if (target.find_first_not_of(' ') == std::string::npos) return TpsStatus::error(45);
    tps::TableName from;
    std::string fromPath;
    if (TpsStatus s = locate(file, from, fromPath); !s.isOk()) return s;
    os::FileSystem& fs = m_kind.fileSystem();
    const std::string wanted = target.substr(0, target.find_last_not_of(' ') + 1);
    const tps::TableName to = tps::splitTableName(wanted, [&fs](const std::string& p) { return fs.isDirectory(p); });
    if (m_kind.engine().find(fromPath) != nullptr) return TpsStatus::error(5);
    if (!from.explicitTable && !to.explicitTable) {
        // A target that is a directory keeps the source's file name: "/data/a.tps" copied to
        // "/backup" becomes "/backup/a.tps".
        const std::string toPath = fs.isDirectory(wanted) ? fs.fullPath(wanted + "/" + baseName(fromPath))
                                                          : fs.fullPath(tps::withDefaultExtension(wanted));
        if (!fs.exists(fromPath)) return TpsStatus::error(2);
        // A file copied or moved onto itself would be emptied by the copy.
        if (toPath == fromPath) return TpsStatus::success();
        return fromOs(move ? fs.moveFile(fromPath, toPath) : fs.copyFile(fromPath, toPath));
    }
    // Once either side names a table, the target must give both a file and a table.
    if (to.filePart.empty() || to.tableName.empty()) return TpsStatus::error(45);
    const std::string toPath = fs.fullPath(tps::withDefaultExtension(to.filePart));
    return copyTableRecords(from, fromPath, to, toPath, move);
}

// Copies one table under a new table id, with its record numbers raised past those the target has
// issued, and for a move then erases the original. Source and target can be the same TpsFile when
// both tables live in one file; there are still two opens, so two releases.
TpsStatus TpsTable::copyTableRecords(const tps::TableName& from, const std::string& fromPath, const tps::TableName& to,
                                     const std::string& toPath, bool move) {
    tps::TpsEngine& engine = m_kind.engine();
    tps::TpsFile* source = nullptr;
    if (TpsStatus s = engine.open(fromPath, kSharedMode, source); !s.isOk()) return s;
    tps::TpsFile* target = nullptr;
    if (TpsStatus s = engine.openOrCreate(toPath, kSharedMode, target); !s.isOk()) {
        engine.release(source);
        return s;
    }
    auto body = [&]() -> TpsStatus {
        std::optional<TpsRecord> sourceName;
        if (TpsStatus s = source->findExact(tps::nameKey(from.tableName), sourceName); !s.isOk()) return s;
        // The data of a name record begins with the table id that prefixes the table's other
        // records. Without a complete id there is nothing to copy, and the table counts as not
        // found.
        if (!sourceName || sourceName->data().size() < tps::kTableIdSize) return TpsStatus::error(2);
        const tps::TableId sourceId = tps::readBigEndian32(sourceName->data());
        const tps::Bytes targetNameKey = tps::nameKey(to.tableName);
        std::optional<TpsRecord> existing;
        if (TpsStatus s = target->findExact(targetNameKey, existing); !s.isOk()) return s;
        // A move refuses to replace a table of that name, while a copy first clears out the
        // records stored under the old table's id.
        if (existing) {
            if (move) return TpsStatus::error(5);
            std::size_t erased = 0;
            const TpsStatus s =
                TableRecords::erasePrefix(*target, tps::tablePrefix(tps::readBigEndian32(existing->data())), erased);
            if (!s.isOk()) return s;
        }
        tps::TableId newId = 0;
        // The second number issued becomes the offset for the copied record numbers. With a raise
        // of 40, source record 7 becomes 47 in its data record and in the key entries, counts
        // marks and memo chunks that refer to it.
        tps::RecordNumber raise = 0;
        if (TpsStatus s = target->issueNumber(newId); !s.isOk()) return s;
        if (TpsStatus s = target->issueNumber(raise); !s.isOk()) return s;
        if (TpsStatus s = target->insert(tps::makeRecord(targetNameKey, tps::bigEndian32(newId))); !s.isOk()) return s;
        tps::RecordNumber highest = 0;
        TpsStatus copied = source->scanPrefix(tps::tablePrefix(sourceId), [&](const TpsRecord& next, bool&) {
            const TpsRecord copy = renumbered(next, newId, raise, m_records.keys);
            // Tracks the highest data record number after raising, which the loop below needs.
            if (const auto record = tps::dataRecordNumber(copy.key())) highest = std::max(highest, *record);
            return target->insert(copy);
        });
        if (!copied.isOk()) return copied;
        // Numbers issued later in the target must not meet the copied ones.
        for (tps::RecordNumber issued = raise; issued < highest;) {
            if (TpsStatus s = target->issueNumber(issued); !s.isOk()) return s;
        }
        // The target is committed before anything is erased from the source, so a failure in
        // between leaves the table in both places rather than in neither.
        if (TpsStatus s = target->commit(); !s.isOk()) return s;
        if (move) {
            bool erased = false;
            // The name and the records go in a single commit, so the source does not keep a name
            // whose records are gone.
            if (TpsStatus s = source->erase(tps::nameKey(from.tableName), erased); !s.isOk()) return s;
            std::size_t count = 0;
            if (TpsStatus s = TableRecords::erasePrefix(*source, tps::tablePrefix(sourceId), count); !s.isOk())
                return s;
            if (TpsStatus c = source->commit(); !c.isOk()) return c;
        }
        if (TpsStatus s = target->truncateToEnd(); !s.isOk()) return s;
        // When both tables are in one file, the truncation above has already dealt with it.
        return source == target ? TpsStatus::success() : source->truncateToEnd();
    };
    const TpsStatus status = body();
    if (!status.isOk()) {
        // Drops what is not yet committed. A failure after the target's commit therefore leaves
        // the new table in place.
        target->rollback();
        source->rollback();
    }
    engine.release(target);
    engine.release(source);
    return status;
}

// Removes one table, or deletes the whole file when it held no other. The file is opened with
// sharing denied, and one already open in this engine is refused with error 5.
TpsStatus TpsTable::remove(FileDeclaration& file) {
    tps::TableName name;
    std::string path;
    if (TpsStatus s = locate(file, name, path); !s.isOk()) return s;
    tps::TpsEngine& engine = m_kind.engine();
    if (engine.find(path) != nullptr) return TpsStatus::error(5);
    tps::TpsFile* opened = nullptr;
    if (TpsStatus s = engine.open(path, kExclusiveMode, opened); !s.isOk()) return s;
    bool deleteFile = false;
    auto body = [&]() -> TpsStatus {
        std::optional<TpsRecord> nameRecord;
        const tps::Bytes key = tps::nameKey(name.tableName);
        if (TpsStatus s = opened->findExact(key, nameRecord); !s.isOk()) return s;
        if (!nameRecord || nameRecord->data().size() < tps::kTableIdSize) return TpsStatus::error(2);
        bool erased = false;
        // The table's own name has to go before the search below, or that search could find it and
        // take it for another table.
        if (TpsStatus s = opened->erase(key, erased); !s.isOk()) return s;
        std::optional<TpsRecord> otherName;
        // The search key is the bare kind byte, which sorts ahead of the longer name keys, so the
        // result is the first name left. The search can also run on into records of another kind,
        // hence the check of the first byte.
        if (TpsStatus s = opened->findNext(tps::Bytes{tps::kNameKind}, otherName); !s.isOk()) return s;
        const bool othersRemain = otherName && !otherName->key().empty() && otherName->key()[0] == tps::kNameKind;
        if (!othersRemain) {
            deleteFile = true;
            return TpsStatus::success();
        }
        std::size_t count = 0;
        const TpsStatus s =
            TableRecords::erasePrefix(*opened, tps::tablePrefix(tps::readBigEndian32(nameRecord->data())), count);
        if (!s.isOk()) return s;
        return opened->truncateToEnd();
    };
    TpsStatus status = body();
    // When no other table remains the whole file goes, so nothing of it
    // needs writing first.
    if (!status.isOk() || deleteFile) opened->rollback();
    engine.release(opened);
    // Deletion waits until the engine has released its exclusive open of the file.
    if (status.isOk() && deleteFile) status = fromOs(m_kind.fileSystem().removeFile(path));
    return status;
}

// The answer is the setting as it stood before any assignment in the same option. An unknown
// option, or one that needs an open table while this one is closed, succeeds with an empty answer.
// TCF and PNM= are matched anywhere in the text and in upper case; the other words must start it,
// in any case.
TpsStatus TpsTable::send(const std::string& option, std::string& answer) {
    answer.clear();
    if (const auto at = option.find("TCF"); at != std::string::npos) {
        answer = m_kind.transactionControlFile();
        if (const auto value = assignedValue(option, at + 3)) m_kind.setTransactionControlFile(*value);
        return TpsStatus::success();
    }
    if (startsWithIgnoringCase(option, "FULLBUILD")) {
        answer = m_builder.fullBuild() ? "ON" : "OFF";
        if (const auto value = assignedValue(option, 9)) {
            // Exactly "ON", in any case, switches it on. Any other value, such as "ONLY" or an
            // empty one, switches it off.
            m_builder.setFullBuild(startsWithIgnoringCase(*value, "ON") && value->size() == 2);
        }
        return TpsStatus::success();
    }
    // DEFERFLUSH=ON: the file is being built under a temporary name and is
    // put in its place only once closed; its commits need not reach the
    // disk one by one (tps_file.h, deferFlushes).
    if (startsWithIgnoringCase(option, "DEFERFLUSH")) {
        if (!isOpen()) return TpsStatus::success();
        answer = m_records.file->flushesDeferred() ? "ON" : "OFF";
        if (const auto value = assignedValue(option, 10)) {
            return m_records.file->deferFlushes(startsWithIgnoringCase(*value, "ON") && value->size() == 2);
        }
        return TpsStatus::success();
    }
    if (startsWithIgnoringCase(option, "FLAGS")) {
        if (!isOpen()) return TpsStatus::success();
        std::optional<tps::Counts> counts;
        if (TpsStatus s = m_records.readCounts(tps::kTableCounts, counts); !s.isOk()) return s;
        if (!counts) return TpsStatus::success();
        answer = std::to_string(counts->mark);
        if (const auto value = assignedValue(option, 5)) {
            std::uint32_t flags = 0;
            // Reads leading decimal digits: "12x" gives 12. Text without digits in front, or a
            // number too large for 32 bits, leaves flags at 0, and that 0 is written. The entry
            // count is written back unchanged.
            std::from_chars(value->data(), value->data() + value->size(), flags);
            counts->mark = flags;
            return m_records.writeCounts(tps::kTableCounts, *counts);
        }
        return TpsStatus::success();
    }
    if (const auto at = option.find("PNM="); at != std::string::npos) {
        if (!isOpen()) return TpsStatus::success();
        std::optional<TpsRecord> next;
        // Looks up the name key that follows the given name, so handing back each answer walks
        // through the tables of the file. The answer stays empty when the next record is not a
        // name.
        if (TpsStatus s = m_records.file->findNext(tps::nameKey(tps::upperCase(option.substr(at + 4))), next);
            !s.isOk())
            return s;
        if (next && !next->key().empty() && next->key()[0] == tps::kNameKind) {
            answer.assign(next->key().begin() + 1, next->key().end());
        }
    }
    return TpsStatus::success();
}

}  // namespace gl::storage

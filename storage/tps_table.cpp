#include "storage/tps_table.h"

#include <algorithm>
#include <bit>
#include <compare>
#include <cstring>
#include <functional>
#include <memory>

#include "storage/tps/definition_stream.h"
#include "storage/tps_kind.h"

namespace gl::storage {

namespace {

using tps::makeRecord;
using tps::TpsRecord;
using tps::TpsStatus;

constexpr std::uint16_t kMaxRecordLength = 15000;
constexpr std::uint32_t kMaxMemoSize = 64000;
// A memo chunk's key has one byte for the memo number.
constexpr std::size_t kMaxMemos = 256;
constexpr int kMaxGroupDepth = 100;
// STREAM defers commits while fewer pages are dirty and fewer operations
// have run since the last commit.
constexpr std::size_t kStreamDirtyPages = 40;
constexpr std::uint32_t kStreamOperations = 5000;
// A file being built under a temporary name (deferred flushes) commits its
// stream as seldom as a key build does: each commit writes the pages above
// the leaves again, through the log, and nobody else reads the file.
constexpr std::size_t kBuildingStreamDirtyPages = 400;

// Mode of the engine's own opens for CREATE: read and write, nobody else
// meanwhile. Two programs creating one file at once would otherwise both
// write its first pages; now the second is refused (5) and the first's file
// is whole.
constexpr unsigned kCreateMode = os::kAccessReadWrite | os::kShareDenyAll;

bool isSupported(FieldType type) {
    switch (type) {
    case FieldType::BYTE:
    case FieldType::SHORT:
    case FieldType::USHORT:
    case FieldType::DATE:
    case FieldType::TIME:
    case FieldType::LONG:
    case FieldType::ULONG:
    case FieldType::SREAL:
    case FieldType::REAL:
    case FieldType::DECIMAL:
    case FieldType::STRING:
    case FieldType::CSTRING:
    case FieldType::PSTRING:
    case FieldType::GROUP: return true;
    default: return false;
    }
}

tps::TableDescription describe(const FileDeclaration& file) {
    return tps::TableDescription{file.recordLength, file.fields, file.keys, file.memos};
}

// Operations that work only on an open table (the frame normally refuses
// them before they get here).
bool needsOpenTable(Op op) {
    switch (op) {
    case Op::OPEN:
    case Op::SHARE:
    case Op::CREATE:
    case Op::NAME:
    case Op::BUILDfile:
    case Op::PACK:
    case Op::COPY:
    case Op::RENAME:
    case Op::REMOVE:
    case Op::SEND: return false;
    default: return true;
    }
}

// Operations that read a record into the buffer.
bool readsRecord(Op op) {
    switch (op) {
    case Op::GETfileptr:
    case Op::GETkeyptr:
    case Op::GETfilekey:
    case Op::REGETfile:
    case Op::REGETkey:
    case Op::NEXT:
    case Op::PREVIOUS: return true;
    default: return false;
    }
}

}  // namespace

int TpsTable::create(TpsFileKind& kind, FileDeclaration& file) {
    if (file.recordLength > kMaxRecordLength || file.keys.size() > static_cast<std::size_t>(tps::kMaxKeys) ||
        file.recordBuffer.size() < file.recordLength) {
        return 47;
    }
    if (file.memos.size() > kMaxMemos) return 47;
    for (const MemoDeclaration& memo : file.memos) {
        if (memo.size > kMaxMemoSize) return 47;
        if (!(memo.flags & kMemoBlob) && memo.buffer.size() < memo.size) return 47;
    }
    const std::vector<std::uint16_t> overlays = tps::overlayFlags(file.fields);
    for (std::size_t i = 0; i < file.fields.size(); ++i) {
        const FieldDeclaration& field = file.fields[i];
        if (field.depth > kMaxGroupDepth) return 75;
        if (overlays[i] == 0 && !isSupported(field.type)) return 79;
        if (std::uint32_t{field.offset} + field.size > file.recordLength) return 47;
    }
    for (const KeyDeclaration& key : file.keys) {
        for (const KeyComponent& component : key.components) {
            if (component.field < 0 || component.field >= static_cast<int>(file.fields.size())) return 47;
            if (file.fields[static_cast<std::size_t>(component.field)].elements > 1) return 75;
        }
    }
    file.kindState = std::make_unique<TpsTable>(kind, file);
    return 0;
}

TpsTable::TpsTable(TpsFileKind& kind, const FileDeclaration& file)
    : m_kind(kind),
      m_records(kind, file),
      m_locks(m_records),
      m_memos(m_records, file.memos.size()),
      m_cursor(m_records, m_locks, m_memos),
      m_writer(m_records, m_locks, m_memos),
      m_builder(m_records) {}

TpsTable::~TpsTable() {
    m_kind.leaveTransaction(*this);
    if (m_records.file != nullptr) m_kind.engine().release(m_records.file);
}

bool TpsTable::inTransaction() const { return m_kind.inTransaction(*this); }

TpsStatus TpsTable::scanRecords(ScanOrder order, const RecordScanVisitor& visit) {
    if (!isOpen()) return TpsStatus::error(37);
    if (TpsStatus s = m_locks.releaseHold(); !s.isOk()) return s;
    m_cursor.beginRead();
    m_cursor.endSequence();
    m_records.current = 0;
    m_records.watchActive = false;
    return m_cursor.scanRecords(order, visit);
}

TpsStatus TpsTable::perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer) {
    if (!isOpen() && needsOpenTable(op)) return TpsStatus::error(37);
    if (readsRecord(op)) {
        // A read ends the hold of the record read before it and takes the
        // requests made for it, whatever its outcome.
        if (TpsStatus s = m_locks.releaseHold(); !s.isOk()) return s;
        m_cursor.beginRead();
    }
    TpsStatus status;
    switch (op) {
    case Op::OPEN:
    case Op::SHARE: status = open(file, args.mode); break;
    case Op::CREATE: status = createTable(file); break;
    case Op::CLOSE: return close();
    case Op::NAME: answer.text = isOpen() ? m_fullName : file.name(); return TpsStatus::success();
    case Op::ADD: status = m_writer.add(file, false); break;
    case Op::APPEND: status = m_writer.add(file, true); break;
    case Op::PUT: status = m_writer.put(file); break;
    case Op::DELETE: status = m_writer.erase(); break;
    case Op::EMPTY:
        status = m_writer.empty(file);
        if (status.isOk()) m_cursor.endSequence();
        break;
    case Op::GETfileptr:
    case Op::GETkeyptr: {
        bool found = false;
        status = args.pointer > 0
                     ? m_cursor.readRecord(file, static_cast<tps::RecordNumber>(args.pointer), nullptr, found)
                     : TpsStatus::success();
        if (status.isOk() && !found) status = TpsStatus::error(35);
        if (!found) m_records.current = 0;
        break;
    }
    case Op::GETfilekey: status = m_cursor.getByKey(file, args.key); break;
    case Op::REGETfile: status = m_cursor.reget(file, -1, args.text); break;
    case Op::REGETkey: status = m_cursor.reget(file, args.key, args.text); break;
    case Op::SETfile:
    case Op::SETfileptr:
    case Op::SETfilekey:
    case Op::SETkey:
    case Op::SETkeykey:
    case Op::SETkeyptr:
    case Op::SETkeykeyptr:
    case Op::RESETfile:
    case Op::RESETkey: status = m_cursor.setSequence(op, file, args); break;
    case Op::NEXT: status = m_cursor.readSequential(file, true); break;
    case Op::PREVIOUS: status = m_cursor.readSequential(file, false); break;
    case Op::SKIP: status = m_cursor.skip(args.count); break;
    case Op::EOF_:
    case Op::BOF: {
        bool none = false;
        status = m_cursor.atEnd(op == Op::EOF_, none);
        answer.flag = none;
        break;
    }
    case Op::POINTERfile:
    case Op::POINTERkey: {
        bool exists = false;
        status = m_records.recordExists(m_records.current, exists);
        if (status.isOk() && !exists) status = TpsStatus::error(33);
        answer.number = static_cast<std::int32_t>(m_records.current);
        break;
    }
    case Op::POSITIONfile: status = m_cursor.positionText(-1, answer.text); break;
    case Op::POSITIONkey: status = m_cursor.positionText(args.key, answer.text); break;
    case Op::RECORDSfile:
    case Op::BYTES: {
        std::optional<tps::Counts> counts;
        status = m_records.readCounts(tps::kTableCounts, counts);
        const std::uint32_t records = counts ? counts->entries : 0;
        answer.number = static_cast<std::int32_t>(op == Op::BYTES ? records * m_records.recordLength : records);
        break;
    }
    case Op::RECORDSkey: {
        if (m_records.isDynamic(args.key)) {
            answer.number = static_cast<std::int32_t>(m_records.dynamic.at(args.key).entries.size());
            break;
        }
        std::optional<tps::Counts> counts;
        status = m_records.readCounts(static_cast<std::uint8_t>(args.key), counts);
        answer.number = counts ? static_cast<std::int32_t>(counts->entries) : 0;
        break;
    }
    case Op::BUILDfile: return buildFile(file, false);
    case Op::PACK: return buildFile(file, true);
    case Op::BUILDkey: status = file.hasKey(args.key) ? m_builder.buildKey(args.key) : TpsStatus::error(80); break;
    case Op::BUILDdyn: status = m_builder.buildDynamic(file, args.key, args.text); break;
    case Op::COPY: return copyOrRename(file, args.text, false);
    case Op::RENAME: return copyOrRename(file, args.text, true);
    case Op::REMOVE: return remove(file);
    case Op::SEND: status = send(args.text, answer.text); break;
    case Op::STREAM: m_streaming = true; break;
    case Op::FLUSH:
        m_streaming = false;
        status = m_records.file->commit();
        m_opsSinceCommit = 0;
        break;
    case Op::INVIEW: m_viewAccepted = !m_streaming; break;
    case Op::ENDVIEW:
        if (m_viewAccepted) status = m_records.file->commit();
        m_viewAccepted = false;
        break;
    // The first COMMIT or ROLLBACK of a joined table ends the transaction
    // for every table in it; the others then find nothing left to do.
    case Op::LOGOUT: m_kind.joinTransaction(*this); break;
    case Op::COMMIT:
        if (inTransaction()) status = m_kind.commitTransaction();
        break;
    case Op::ROLLBACK:
        if (inTransaction()) m_kind.rollbackTransaction();
        break;
    case Op::LOCKfilesec: status = m_locks.lockTable(args.count); break;
    case Op::UNLOCK: status = m_locks.unlockTable(); break;
    case Op::HOLD: m_cursor.requestHold(0); break;
    case Op::HOLDsec: m_cursor.requestHold(std::max(args.count, 0)); break;
    case Op::RELEASE: status = m_locks.releaseHold(); break;
    case Op::WATCH: m_cursor.requestWatch(); break;
    case Op::NOMEMO: m_cursor.requestNoMemo(); break;
    default: return TpsStatus::error(80);
    }
    if (status.isInternal()) return status;
    const bool keepPartial = status.errorCode() == 40 && op == Op::BUILDkey;
    const TpsStatus settled = settle(!status.isOk(), keepPartial);
    return status.isOk() ? settled : status;
}

TpsStatus TpsTable::settle(bool failed, bool keepPartial) {
    if (m_records.file == nullptr || !m_records.file->hasUncommittedChanges()) return TpsStatus::success();
    const std::size_t streamPages = m_records.file->flushesDeferred() ? kBuildingStreamDirtyPages : kStreamDirtyPages;
    const bool deferred = inTransaction() || (m_streaming && m_records.file->dirtyPageCount() < streamPages &&
                                              m_opsSinceCommit + 1 < kStreamOperations);
    if (failed && !keepPartial) {
        // The failed operation has undone its own changes; dropping the
        // cache also drops what it touched on the way (the number counter),
        // but only when nothing else can have changes waiting in it:
        // deferred operations, or another table open on the same file.
        if (!deferred && m_records.file->useCount() == 1) {
            m_records.file->rollback();
            return TpsStatus::success();
        }
    }
    if (deferred) {
        ++m_opsSinceCommit;
        return TpsStatus::success();
    }
    m_opsSinceCommit = 0;
    return m_records.file->commit();
}

// ---------------------------------------------------------------- opening

TpsStatus TpsTable::locate(const FileDeclaration& file, tps::TableName& name, std::string& path) const {
    const std::string text = file.name();
    if (text.find_first_not_of(' ') == std::string::npos) return TpsStatus::error(45);
    const os::FileSystem& fs = m_kind.fileSystem();
    name = tps::splitTableName(text, [&fs](const std::string& p) { return fs.isDirectory(p); });
    if (name.filePart.empty() || name.tableName.empty()) return TpsStatus::error(45);
    path = fs.fullPath(tps::withDefaultExtension(name.filePart));
    return TpsStatus::success();
}

void TpsTable::resetHandle() {
    m_records.forgetRecords();
    m_cursor.reset();
    m_locks.close();
    m_streaming = m_viewAccepted = false;
    m_kind.leaveTransaction(*this);
    m_opsSinceCommit = 0;
}

TpsStatus TpsTable::open(FileDeclaration& file, int mode) {
    tps::TableName name;
    std::string path;
    if (TpsStatus s = locate(file, name, path); !s.isOk()) return s;
    tps::TpsFile* opened = nullptr;
    if (TpsStatus s = m_kind.engine().open(path, static_cast<unsigned>(mode), opened); !s.isOk()) return s;
    auto fail = [this, opened](TpsStatus s) {
        m_kind.engine().release(opened);
        return s;
    };
    std::optional<TpsRecord> nameRecord;
    if (TpsStatus s = opened->findExact(tps::nameKey(name.tableName), nameRecord); !s.isOk()) return fail(s);
    if (!nameRecord || nameRecord->data().size() < tps::kTableIdSize) return fail(TpsStatus::error(2));
    const tps::TableId table = tps::readBigEndian32(nameRecord->data());

    m_records.file = opened;
    m_records.table = table;
    std::vector<std::pair<std::uint16_t, Bytes>> chunks;
    TpsStatus s = readDefinitionChunks(chunks);
    if (s.isOk() && tps::compareDefinition(describe(file), chunks) == tps::DefinitionMatch::StructureDiffers) {
        s = TpsStatus::error(47);
    }
    std::optional<TpsRecord> collation;
    if (s.isOk()) s = m_records.file->findExact(tps::collationKey(table), collation);
    if (!s.isOk()) {
        m_records.file = nullptr;
        return fail(s);
    }
    const auto stored = collation ? tps::Collation::fromRecordData(collation->data()) : std::nullopt;
    m_records.setCollation(stored ? *stored : tps::Collation::builtIn(m_records.declaredOem));
    for (auto& [key, index] : m_records.dynamic) index.layout = m_records.keys[static_cast<std::size_t>(key)];
    m_fullName = tps::fullTableName(path, name.tableName);
    resetHandle();
    // Opened now, while the path surely names the file: a PUT must be able
    // to ask about holds even after the file has been renamed or moved.
    if (TpsStatus s = m_locks.open(); !s.isOk()) {
        m_records.file = nullptr;
        return fail(s);
    }
    return TpsStatus::success();
}

TpsStatus TpsTable::readDefinitionChunks(std::vector<std::pair<std::uint16_t, Bytes>>& chunks) {
    const Bytes prefix = tps::kindPrefix(m_records.table, tps::kDefinitionKind);
    return m_records.file->scanPrefix(prefix, [&](const TpsRecord& next, bool&) {
        const tps::ByteView at = next.key();
        if (at.size() != prefix.size() + 2) return TpsStatus::success();
        const auto chunk = static_cast<std::uint16_t>(at[prefix.size()] | (at[prefix.size() + 1] << 8));
        chunks.emplace_back(chunk, Bytes(next.data().begin(), next.data().end()));
        return TpsStatus::success();
    });
}

TpsStatus TpsTable::close() {
    TpsStatus status;
    if (damaged()) {
        // What the failed operation left in the cache is not trusted.
        m_records.file->rollback();
    } else {
        status = m_records.file->truncateToEnd();
    }
    m_kind.engine().release(m_records.file);
    m_records.file = nullptr;
    m_damagedStatus = 0;
    m_damagedRefusal = 0;
    resetHandle();
    return status;
}

TpsStatus TpsTable::createTable(FileDeclaration& file) {
    if (!(file.attributes & kFileCreate)) return TpsStatus::error(54);
    tps::TableName name;
    std::string path;
    if (TpsStatus s = locate(file, name, path); !s.isOk()) return s;
    tps::TpsFile* opened = nullptr;
    if (TpsStatus s = m_kind.engine().openOrCreate(path, kCreateMode, opened); !s.isOk()) return s;
    m_records.file = opened;
    auto body = [&]() -> TpsStatus {
        const Bytes nameKeyBytes = tps::nameKey(name.tableName);
        std::optional<TpsRecord> existing;
        if (TpsStatus s = m_records.file->findExact(nameKeyBytes, existing); !s.isOk()) return s;
        if (existing && existing->data().size() >= tps::kTableIdSize) {
            std::size_t erased = 0;
            if (TpsStatus s = TableRecords::erasePrefix(
                    *m_records.file, tps::tablePrefix(tps::readBigEndian32(existing->data())), erased);
                !s.isOk()) {
                return s;
            }
        }
        if (TpsStatus s = m_records.file->issueNumber(m_records.table); !s.isOk()) return s;
        if (TpsStatus s = m_records.file->insert(makeRecord(nameKeyBytes, tps::bigEndian32(m_records.table)));
            !s.isOk())
            return s;
        if (TpsStatus s = m_records.writeTableDescription(file); !s.isOk()) return s;
        const Bytes collation = tps::Collation::builtIn(m_records.declaredOem).recordData();
        if (TpsStatus s = m_records.file->insert(makeRecord(tps::collationKey(m_records.table), collation)); !s.isOk())
            return s;
        return m_records.file->truncateToEnd();
    };
    const TpsStatus status = body();
    if (!status.isOk()) m_records.file->rollback();
    m_kind.engine().release(m_records.file);
    m_records.file = nullptr;
    return status;
}

// ---------------------------------------------------------------- building

TpsStatus TpsTable::buildFile(FileDeclaration& file, bool pack) {
    const bool openedHere = m_records.file == nullptr;
    if (openedHere) {
        if (TpsStatus s = open(file, kProgramOpenMode); !s.isOk()) return s;
    }
    TpsStatus status;
    if (m_builder.fullBuild()) status = m_builder.replaceCollation();
    std::vector<int> keys;
    for (std::size_t i = 0; i < file.keys.size(); ++i) {
        if (!(file.keys[i].attributes & kKeyIndex)) keys.push_back(static_cast<int>(i));
    }
    if (status.isOk()) status = m_builder.buildKeys(keys);
    if (status.isOk() || status.errorCode() == 40) {
        const TpsStatus committed = pack ? m_records.file->truncateToEnd() : m_records.file->commit();
        if (!committed.isOk()) status = committed;
    }
    m_records.current = 0;
    m_cursor.endSequence();
    if (openedHere && !status.isInternal()) {
        const TpsStatus closed = close();
        if (status.isOk()) status = closed;
    }
    return status;
}

// ---------------------------------------------------------------- checking

TpsStatus TpsTable::unbuiltKeys(std::vector<int>& out) {
    out.clear();
    for (std::size_t i = 0; i < m_records.keys.size(); ++i) {
        if (m_records.isDynamic(static_cast<int>(i)) || m_records.keys[i].index()) continue;
        std::optional<tps::Counts> counts;
        if (TpsStatus s = m_records.readCounts(m_records.keys[i].number, counts); !s.isOk()) return s;
        if (counts && counts->mark != 0) out.push_back(static_cast<int>(i));
    }
    return TpsStatus::success();
}

namespace {

// A fingerprint of bytes: two independent 64-bit hashes, so that two
// different entries agree by chance with odds of about 2^-128. The check of
// the keys compares fingerprints rather than holding every expected entry of
// every key (some 700 MB for 100,000 albums and their 20 keys).
struct Fingerprint {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    auto operator<=>(const Fingerprint&) const = default;
};

std::uint64_t finalMix(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

void addBytes(Fingerprint& f, tps::ByteView bytes) {
    auto mix = [&f](std::uint64_t v) {
        f.a = std::rotl((f.a ^ v) * 0x9E3779B97F4A7C15ull, 29);
        f.b = std::rotl((f.b + v) * 0xC2B2AE3D27D4EB4Full, 31) ^ f.a;
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, bytes.data() + i, 8);
        mix(v);
    }
    std::uint64_t tail = 0;
    // An empty view may have no data pointer at all.
    if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    mix(tail ^ (static_cast<std::uint64_t>(bytes.size()) << 56));
}

Fingerprint fingerprintOf(tps::ByteView key, std::optional<tps::ByteView> data = std::nullopt) {
    Fingerprint f{0x243F6A8885A308D3ull, 0x13198A2E03707344ull};
    addBytes(f, key);
    if (data) addBytes(f, *data);
    return {finalMix(f.a), finalMix(f.b ^ f.a)};
}

// What the data records call for in one key, in record order.
struct ExpectedEntry {
    Fingerprint key;    // the entry's key part
    Fingerprint whole;  // key part and data part
    bool required = false;
};

}  // namespace

TpsStatus TpsTable::checkKeys(TableCheckReport& report) {
    report = TableCheckReport{};
    auto violation = [&report](std::string text) {
        report.ok = false;
        report.violation = std::move(text);
        return TpsStatus::success();
    };
    // The counts of every key first: records below a key's valid-below mark
    // must have their entry; records at or above it may have one (added
    // after the mark was set).
    std::vector<std::optional<tps::Counts>> keyCounts(m_records.keys.size());
    for (std::size_t i = 0; i < m_records.keys.size(); ++i) {
        if (m_records.isDynamic(static_cast<int>(i))) continue;
        if (TpsStatus s = m_records.readCounts(m_records.keys[i].number, keyCounts[i]); !s.isOk()) return s;
    }
    // One pass over the data records in record order gathers what every key
    // calls for.
    std::vector<std::vector<ExpectedEntry>> expected(m_records.keys.size());
    std::uint32_t records = 0;
    Bytes image(m_records.recordLength);
    // The records are read in sweeps of the leaves: the data records in key
    // order, which is record order.
    TpsStatus scanned = m_records.file->sweepPrefix(
        tps::kindPrefix(m_records.table, tps::kDataKind), tps::TpsFile::SweepOrder::Key,
        [&](tps::ByteView key, tps::ByteView data, bool&) {
            const auto record = tps::dataRecordNumber(key);
            if (!record) return TpsStatus::success();
            ++records;
            m_records.fromStored(data, image);
            for (std::size_t i = 0; i < m_records.keys.size(); ++i) {
                if (!keyCounts[i]) continue;
                if (auto entry = m_records.entryFor(m_records.keys[i], image, *record)) {
                    const bool required = keyCounts[i]->mark == 0 || *record < keyCounts[i]->mark;
                    expected[i].push_back(
                        {fingerprintOf(entry->key), fingerprintOf(entry->key, entry->data), required});
                }
            }
            return TpsStatus::success();
        });
    if (!scanned.isOk()) return scanned;
    std::optional<tps::Counts> tableCounts;
    if (TpsStatus s = m_records.readCounts(tps::kTableCounts, tableCounts); !s.isOk()) return s;
    if (!tableCounts) return violation("the table has no counts record");
    if (tableCounts->entries != records) {
        return violation("the table counts " + std::to_string(tableCounts->entries) + " records but holds " +
                         std::to_string(records));
    }
    for (std::size_t i = 0; i < m_records.keys.size(); ++i) {
        if (m_records.isDynamic(static_cast<int>(i))) continue;
        const tps::KeyLayout& key = m_records.keys[i];
        const std::string name = "key " + std::to_string(i);
        if (!keyCounts[i]) return violation(name + " has no counts record");
        // Records whose entries share a key part: the first in record order
        // is the one expected; a later one that must have its entry means a
        // unique key holds a value twice.
        std::vector<ExpectedEntry>& wanted = expected[i];
        std::stable_sort(wanted.begin(), wanted.end(),
                         [](const ExpectedEntry& x, const ExpectedEntry& y) { return x.key < y.key; });
        bool clash = false;
        std::vector<std::pair<Fingerprint, bool>> kept;  // whole entry, required
        kept.reserve(wanted.size());
        for (std::size_t j = 0; j < wanted.size(); ++j) {
            if (j > 0 && wanted[j].key == wanted[j - 1].key) {
                clash |= wanted[j].required;
                continue;
            }
            kept.emplace_back(wanted[j].whole, wanted[j].required);
        }
        std::vector<ExpectedEntry>().swap(wanted);
        if (clash) return violation(name + " is unique but two complete records share a value");
        std::vector<Fingerprint> present;
        // The entries as they lie in the file: their fingerprints are sorted.
        TpsStatus s =
            m_records.file->sweepPrefix(tps::kindPrefix(m_records.table, key.number), tps::TpsFile::SweepOrder::File,
                                        [&](tps::ByteView entryKey, tps::ByteView data, bool&) {
                                            present.push_back(fingerprintOf(entryKey, data));
                                            return TpsStatus::success();
                                        });
        if (!s.isOk()) return s;
        std::sort(kept.begin(), kept.end());
        std::sort(present.begin(), present.end());
        // Every entry present must be one that is called for; every one
        // that must be there must be present.
        bool stray = false;
        bool lacking = false;
        std::size_t k = 0;
        for (const Fingerprint& entry : present) {
            while (k < kept.size() && kept[k].first < entry) lacking |= kept[k++].second;
            if (k == kept.size() || kept[k].first != entry) {
                stray = true;
                break;
            }
            ++k;
        }
        while (!stray && k < kept.size()) lacking |= kept[k++].second;
        if (stray) return violation(name + " holds an entry that no data record calls for");
        if (lacking) return violation(name + " lacks an entry for a data record");
        const auto entries = static_cast<std::uint32_t>(present.size());
        if (keyCounts[i]->entries != entries) {
            return violation(name + " counts " + std::to_string(keyCounts[i]->entries) + " entries but holds " +
                             std::to_string(entries));
        }
    }
    if (TpsStatus s = m_memos.check(report); !s.isOk() || !report.ok) return s;
    return unbuiltKeys(report.unbuiltKeys);
}

}  // namespace gl::storage

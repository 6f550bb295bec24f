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
    case FieldType::GROUP:
        return true;
    default:
        return false;
    }
}

bool isConvertedText(FieldType type) {
    return type == FieldType::STRING || type == FieldType::CSTRING || type == FieldType::PSTRING;
}

bool dynamicIndex(const KeyDeclaration& key) { return (key.attributes & kKeyIndex) && key.components.empty(); }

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
    case Op::SEND:
        return false;
    default:
        return true;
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
    case Op::PREVIOUS:
        return true;
    default:
        return false;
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
      m_recordLength(file.recordLength),
      m_textBytes(file.recordLength, false),
      m_declaredOem((file.attributes & kFileOem) != 0),
      m_memoCount(file.memos.size()),
      m_collation(tps::Collation::builtIn(m_declaredOem)),
      m_saved(file.recordLength, 0) {
    for (std::size_t i = 0; i < file.keys.size(); ++i) {
        m_keys.push_back(tps::keyLayout(file.fields, file.keys[i], static_cast<std::uint8_t>(i)));
        if (dynamicIndex(file.keys[i])) m_dynamic[static_cast<int>(i)].layout = m_keys.back();
    }
    for (const FieldDeclaration& field : file.fields) {
        if (!isConvertedText(field.type)) continue;
        std::fill_n(m_textBytes.begin() + field.offset, field.size, true);
    }
}

TpsTable::~TpsTable() {
    m_kind.leaveTransaction(*this);
    if (m_file != nullptr) m_kind.engine().release(m_file);
}

bool TpsTable::inTransaction() const { return m_kind.inTransaction(*this); }

TpsStatus TpsTable::perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer) {
    if (!isOpen() && needsOpenTable(op)) return TpsStatus::error(37);
    if (readsRecord(op)) {
        // A read ends the hold of the record read before it and takes the
        // requests made for it, whatever its outcome.
        if (TpsStatus s = releaseHold(); !s.isOk()) return s;
        m_reading = std::exchange(m_requested, ReadRequests{});
    }
    TpsStatus status;
    switch (op) {
    case Op::OPEN:
    case Op::SHARE: status = open(file, args.mode); break;
    case Op::CREATE: status = createTable(file); break;
    case Op::CLOSE: return close();
    case Op::NAME: answer.text = isOpen() ? m_fullName : file.name(); return TpsStatus::success();
    case Op::ADD: status = add(file, false); break;
    case Op::APPEND: status = add(file, true); break;
    case Op::PUT: status = put(file); break;
    case Op::DELETE: status = erase(); break;
    case Op::EMPTY: status = empty(file); break;
    case Op::GETfileptr:
    case Op::GETkeyptr: {
        bool found = false;
        status = args.pointer > 0 ? readRecord(file, static_cast<tps::RecordNumber>(args.pointer), nullptr, found)
                                  : TpsStatus::success();
        if (status.isOk() && !found) status = TpsStatus::error(35);
        if (!found) m_current = 0;
        break;
    }
    case Op::GETfilekey: status = getByKey(file, args.key); break;
    case Op::REGETfile: status = reget(file, -1, args.text); break;
    case Op::REGETkey: status = reget(file, args.key, args.text); break;
    case Op::SETfile:
    case Op::SETfileptr:
    case Op::SETfilekey:
    case Op::SETkey:
    case Op::SETkeykey:
    case Op::SETkeyptr:
    case Op::SETkeykeyptr:
    case Op::RESETfile:
    case Op::RESETkey: status = setSequence(op, file, args); break;
    case Op::NEXT: status = readSequential(file, true); break;
    case Op::PREVIOUS: status = readSequential(file, false); break;
    case Op::SKIP: status = skip(args.count); break;
    case Op::EOF_:
    case Op::BOF: {
        bool none = false;
        status = atEnd(op == Op::EOF_, none);
        answer.flag = none;
        break;
    }
    case Op::POINTERfile:
    case Op::POINTERkey: {
        bool exists = false;
        status = recordExists(m_current, exists);
        if (status.isOk() && !exists) status = TpsStatus::error(33);
        answer.number = static_cast<std::int32_t>(m_current);
        break;
    }
    case Op::POSITIONfile: status = positionText(-1, answer.text); break;
    case Op::POSITIONkey: status = positionText(args.key, answer.text); break;
    case Op::RECORDSfile:
    case Op::BYTES: {
        std::optional<tps::Counts> counts;
        status = readCounts(tps::kTableCounts, counts);
        const std::uint32_t records = counts ? counts->entries : 0;
        answer.number = static_cast<std::int32_t>(op == Op::BYTES ? records * m_recordLength : records);
        break;
    }
    case Op::RECORDSkey: {
        if (isDynamic(args.key)) {
            answer.number = static_cast<std::int32_t>(m_dynamic.at(args.key).entries.size());
            break;
        }
        std::optional<tps::Counts> counts;
        status = readCounts(static_cast<std::uint8_t>(args.key), counts);
        answer.number = counts ? static_cast<std::int32_t>(counts->entries) : 0;
        break;
    }
    case Op::BUILDfile: return buildFile(file, false);
    case Op::PACK: return buildFile(file, true);
    case Op::BUILDkey: status = file.hasKey(args.key) ? buildKey(args.key) : TpsStatus::error(80); break;
    case Op::BUILDdyn: status = buildDynamic(file, args.key, args.text); break;
    case Op::COPY: return copyOrRename(file, args.text, false);
    case Op::RENAME: return copyOrRename(file, args.text, true);
    case Op::REMOVE: return remove(file);
    case Op::SEND: status = send(args.text, answer.text); break;
    case Op::STREAM: m_streaming = true; break;
    case Op::FLUSH:
        m_streaming = false;
        status = m_file->commit();
        m_opsSinceCommit = 0;
        break;
    case Op::INVIEW: m_viewAccepted = !m_streaming; break;
    case Op::ENDVIEW:
        if (m_viewAccepted) status = m_file->commit();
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
    case Op::LOCKfilesec: status = lockTable(args.count); break;
    case Op::UNLOCK: status = unlockTable(); break;
    case Op::HOLD: m_requested.holdSeconds = 0; break;
    case Op::HOLDsec: m_requested.holdSeconds = std::max(args.count, 0); break;
    case Op::RELEASE: status = releaseHold(); break;
    case Op::WATCH: m_requested.watch = true; break;
    case Op::NOMEMO: m_requested.noMemo = true; break;
    default: return TpsStatus::error(80);
    }
    if (status.isInternal()) return status;
    const bool keepPartial = status.errorCode() == 40 && op == Op::BUILDkey;
    const TpsStatus settled = settle(!status.isOk(), keepPartial);
    return status.isOk() ? settled : status;
}

TpsStatus TpsTable::settle(bool failed, bool keepPartial) {
    if (m_file == nullptr || !m_file->hasUncommittedChanges()) return TpsStatus::success();
    const bool deferred =
        inTransaction() ||
        (m_streaming && m_file->dirtyPageCount() < kStreamDirtyPages && m_opsSinceCommit + 1 < kStreamOperations);
    if (failed && !keepPartial) {
        // The failed operation has undone its own changes; dropping the
        // cache also drops what it touched on the way (the number counter),
        // but only when nothing else can have changes waiting in it:
        // deferred operations, or another table open on the same file.
        if (!deferred && m_file->useCount() == 1) {
            m_file->rollback();
            return TpsStatus::success();
        }
    }
    if (deferred) {
        ++m_opsSinceCommit;
        return TpsStatus::success();
    }
    m_opsSinceCommit = 0;
    return m_file->commit();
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
    m_current = 0;
    m_seenRecord = 0;
    std::fill(m_saved.begin(), m_saved.end(), 0);
    m_sequence.reset();
    m_requested = m_reading = ReadRequests{};
    m_watchActive = m_memosSkipped = false;
    // Closing the lock descriptor gives up the table lock and the hold.
    m_lockHandle.close();
    m_tableLocked = false;
    m_held = 0;
    m_streaming = m_viewAccepted = false;
    m_kind.leaveTransaction(*this);
    m_opsSinceCommit = 0;
    for (auto& [key, index] : m_dynamic) index.entries.clear();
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

    m_file = opened;
    m_table = table;
    Bytes stream;
    TpsStatus s = readDefinitionStream(stream);
    if (s.isOk() && tps::compareDefinition(describe(file), stream) == tps::DefinitionMatch::StructureDiffers) {
        s = TpsStatus::error(47);
    }
    std::optional<TpsRecord> collation;
    if (s.isOk()) s = m_file->findExact(tps::collationKey(table), collation);
    if (!s.isOk()) {
        m_file = nullptr;
        return fail(s);
    }
    const auto stored = collation ? tps::Collation::fromRecordData(collation->data()) : std::nullopt;
    m_collation = stored ? *stored : tps::Collation::builtIn(m_declaredOem);
    for (auto& [key, index] : m_dynamic) index.layout = m_keys[static_cast<std::size_t>(key)];
    m_fullName = tps::fullTableName(path, name.tableName);
    resetHandle();
    // Opened now, while the path surely names the file: a PUT must be able
    // to ask about holds even after the file has been renamed or moved.
    if (TpsStatus s = openLockHandle(); !s.isOk()) {
        m_file = nullptr;
        return fail(s);
    }
    return TpsStatus::success();
}

TpsStatus TpsTable::readDefinitionStream(Bytes& stream) {
    const Bytes prefix = tps::kindPrefix(m_table, tps::kDefinitionKind);
    std::vector<std::pair<std::uint16_t, Bytes>> chunks;
    TpsStatus s = m_file->scanPrefix(prefix, [&](const TpsRecord& next, bool&) {
        const tps::ByteView at = next.key();
        if (at.size() != prefix.size() + 2) return TpsStatus::success();
        const auto chunk = static_cast<std::uint16_t>(at[prefix.size()] | (at[prefix.size() + 1] << 8));
        chunks.emplace_back(chunk, Bytes(next.data().begin(), next.data().end()));
        return TpsStatus::success();
    });
    if (!s.isOk()) return s;
    stream = tps::joinDefinitionChunks(chunks);
    return TpsStatus::success();
}

TpsStatus TpsTable::close() {
    TpsStatus status;
    if (damaged()) {
        // What the failed operation left in the cache is not trusted.
        m_file->rollback();
    } else {
        status = m_file->truncateToEnd();
    }
    m_kind.engine().release(m_file);
    m_file = nullptr;
    m_damagedStatus = 0;
    m_damagedRefusal = 0;
    resetHandle();
    return status;
}

TpsStatus TpsTable::writeTableDescription(const FileDeclaration& file) {
    const std::vector<Bytes> chunks = tps::definitionChunks(tps::writeDefinition(describe(file)));
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const TpsStatus s = m_file->insert(makeRecord(tps::definitionKey(m_table, static_cast<std::uint16_t>(i)), chunks[i]));
        if (!s.isOk()) return s;
    }
    if (TpsStatus s = writeCounts(tps::kTableCounts, tps::Counts{}); !s.isOk()) return s;
    for (const tps::KeyLayout& key : m_keys) {
        if (TpsStatus s = writeCounts(key.number, tps::Counts{}); !s.isOk()) return s;
    }
    return TpsStatus::success();
}

TpsStatus TpsTable::createTable(FileDeclaration& file) {
    if (!(file.attributes & kFileCreate)) return TpsStatus::error(54);
    tps::TableName name;
    std::string path;
    if (TpsStatus s = locate(file, name, path); !s.isOk()) return s;
    tps::TpsFile* opened = nullptr;
    if (TpsStatus s = m_kind.engine().openOrCreate(path, kCreateMode, opened); !s.isOk()) return s;
    m_file = opened;
    auto body = [&]() -> TpsStatus {
        const Bytes nameKeyBytes = tps::nameKey(name.tableName);
        std::optional<TpsRecord> existing;
        if (TpsStatus s = m_file->findExact(nameKeyBytes, existing); !s.isOk()) return s;
        if (existing && existing->data().size() >= tps::kTableIdSize) {
            std::size_t erased = 0;
            if (TpsStatus s = erasePrefix(*m_file, tps::tablePrefix(tps::readBigEndian32(existing->data())), erased); !s.isOk()) {
                return s;
            }
        }
        if (TpsStatus s = m_file->issueNumber(m_table); !s.isOk()) return s;
        if (TpsStatus s = m_file->insert(makeRecord(nameKeyBytes, tps::bigEndian32(m_table))); !s.isOk()) return s;
        if (TpsStatus s = writeTableDescription(file); !s.isOk()) return s;
        const Bytes collation = tps::Collation::builtIn(m_declaredOem).recordData();
        if (TpsStatus s = m_file->insert(makeRecord(tps::collationKey(m_table), collation)); !s.isOk()) return s;
        return m_file->truncateToEnd();
    };
    const TpsStatus status = body();
    if (!status.isOk()) m_file->rollback();
    m_kind.engine().release(m_file);
    m_file = nullptr;
    return status;
}

// ---------------------------------------------------------------- records

TpsStatus TpsTable::readCounts(std::uint8_t k, std::optional<tps::Counts>& out) {
    out.reset();
    const TpsRecord* record = nullptr;
    if (TpsStatus s = m_file->peekExact(tps::countsKey(m_table, k), record); !s.isOk()) return s;
    if (record) out = tps::Counts::fromRecordData(record->data());
    return TpsStatus::success();
}

TpsStatus TpsTable::writeCounts(std::uint8_t k, const tps::Counts& counts) {
    return m_file->insert(makeRecord(tps::countsKey(m_table, k), counts.recordData()));
}

TpsTable::Bytes TpsTable::toStored(std::span<const std::uint8_t> buffer) const {
    Bytes data(buffer.begin(), buffer.begin() + m_recordLength);
    if (m_collation.oem) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (m_textBytes[i]) data[i] = tps::ansiToOem(data[i]);
        }
    }
    return data;
}

void TpsTable::fromStored(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) const {
    const std::size_t n = std::min<std::size_t>(data.size(), m_recordLength);
    std::copy_n(data.begin(), n, out.begin());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.begin() + m_recordLength, std::uint8_t{0});
    if (m_collation.oem) {
        for (std::size_t i = 0; i < m_recordLength; ++i) {
            if (m_textBytes[i]) out[i] = tps::oemToAnsi(out[i]);
        }
    }
}

TpsStatus TpsTable::storedImage(tps::RecordNumber record, std::optional<Bytes>& image) {
    image.reset();
    if (record == 0) return TpsStatus::success();
    std::optional<TpsRecord> found;
    if (TpsStatus s = m_file->findExact(tps::dataKey(m_table, record), found); !s.isOk()) return s;
    if (found) {
        image.emplace(m_recordLength);
        fromStored(found->data(), *image);
    }
    return TpsStatus::success();
}

TpsStatus TpsTable::recordExists(tps::RecordNumber record, bool& exists) {
    exists = false;
    if (record == 0) return TpsStatus::success();
    if (record == m_seenRecord && m_file->changeStamp() == m_seenStamp) {
        exists = true;
        return TpsStatus::success();
    }
    const TpsRecord* found = nullptr;
    const TpsStatus s = m_file->peekExact(tps::dataKey(m_table, record), found);
    exists = found != nullptr;
    if (exists) seen(record);
    return s;
}

void TpsTable::seen(tps::RecordNumber record) {
    m_seenRecord = record;
    m_seenStamp = m_file->changeStamp();
}

TpsStatus TpsTable::erasePrefix(tps::TpsFile& file, const Bytes& prefix, std::size_t& erased) {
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

// ---------------------------------------------------------------- writing

std::optional<tps::KeyEntry> TpsTable::entryFor(const tps::KeyLayout& key, const Bytes& image,
                                                tps::RecordNumber record) const {
    if (key.opt() && tps::isNullKey(key, image)) return std::nullopt;
    return tps::keyEntry(m_table, key.number, tps::encodeKeyValue(key, image, m_collation), key.dup(), record);
}

TpsStatus TpsTable::add(FileDeclaration& file, bool appending) {
    std::optional<tps::Counts> counts;
    if (TpsStatus s = readCounts(tps::kTableCounts, counts); !s.isOk()) return s;
    // Without the table's counts nothing is written at all.
    if (!counts) return TpsStatus::error(5);
    tps::RecordNumber record = 0;
    if (TpsStatus s = m_file->issueNumber(record); !s.isOk()) return s;
    const Bytes image(file.recordBuffer.begin(), file.recordBuffer.begin() + m_recordLength);
    if (TpsStatus s = maintainKeys(record, nullptr, &image, appending); !s.isOk()) return s;
    if (TpsStatus s = m_file->append(makeRecord(tps::dataKey(m_table, record), toStored(image))); !s.isOk()) return s;
    ++counts->entries;
    if (TpsStatus s = writeCounts(tps::kTableCounts, *counts); !s.isOk()) return s;
    if (TpsStatus s = writeMemos(file, record); !s.isOk()) return s;
    m_current = record;
    m_saved = image;
    m_watchActive = m_memosSkipped = false;
    return TpsStatus::success();
}

TpsStatus TpsTable::put(FileDeclaration& file) {
    const bool watched = m_watchActive;
    m_watchActive = false;
    std::optional<Bytes> stored;
    if (TpsStatus s = storedImage(m_current, stored); !s.isOk()) return s;
    if (!stored) return TpsStatus::error(33);
    bool held = false;
    if (TpsStatus s = heldElsewhere(m_current, held); !s.isOk()) return s;
    if (held) return TpsStatus::error(5);
    if (watched && *stored != m_saved) return TpsStatus::error(89);
    const Bytes image(file.recordBuffer.begin(), file.recordBuffer.begin() + m_recordLength);
    if (image != *stored) {
        if (TpsStatus s = maintainKeys(m_current, &*stored, &image, false); !s.isOk()) return s;
        const TpsStatus s = m_file->insert(makeRecord(tps::dataKey(m_table, m_current), toStored(image)));
        if (!s.isOk()) return s;
    }
    m_saved = image;
    // A record read without its memos must not have them blanked.
    if (m_memosSkipped) return TpsStatus::success();
    return writeMemos(file, m_current);
}

TpsStatus TpsTable::erase() {
    std::optional<Bytes> stored;
    if (TpsStatus s = storedImage(m_current, stored); !s.isOk()) return s;
    if (!stored) return TpsStatus::error(33);
    bool erased = false;
    if (TpsStatus s = m_file->erase(tps::dataKey(m_table, m_current), erased); !s.isOk()) return s;
    if (TpsStatus s = maintainKeys(m_current, &*stored, nullptr, false); !s.isOk()) return s;
    std::optional<tps::Counts> counts;
    if (TpsStatus s = readCounts(tps::kTableCounts, counts); !s.isOk()) return s;
    if (counts && counts->entries > 0) {
        --counts->entries;
        if (TpsStatus s = writeCounts(tps::kTableCounts, *counts); !s.isOk()) return s;
    }
    std::size_t memoChunks = 0;
    if (TpsStatus s = erasePrefix(*m_file, tps::memoPrefix(m_table, m_current), memoChunks); !s.isOk()) return s;
    const tps::RecordNumber deleted = std::exchange(m_current, 0);
    return m_held == deleted ? releaseHold() : TpsStatus::success();
}

TpsStatus TpsTable::maintainKeys(tps::RecordNumber record, const Bytes* oldImage, const Bytes* newImage,
                                 bool appending) {
    std::vector<KeyChange> done;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (isDynamic(static_cast<int>(i))) continue;
        const tps::KeyLayout& key = m_keys[i];
        std::optional<tps::Counts> stored;
        if (TpsStatus s = readCounts(key.number, stored); !s.isOk()) return s;
        tps::Counts counts = stored.value_or(tps::Counts{});
        KeyChange change{key.number, std::nullopt, std::nullopt, counts};
        const bool onDemand = key.index() || appending;
        // A key already incomplete from before this record needs no entry.
        if (onDemand && counts.mark != 0 && record >= counts.mark) continue;
        const auto oldEntry = oldImage ? entryFor(key, *oldImage, record) : std::nullopt;
        const auto newEntry = newImage ? entryFor(key, *newImage, record) : std::nullopt;
        const bool same = oldEntry.has_value() == newEntry.has_value() && (!oldEntry || oldEntry->key == newEntry->key);

        if (onDemand) {
            // Keys built on demand only remember from which record on they
            // are incomplete.
            if (same) continue;
            counts.mark = record;
            if (TpsStatus s = writeCounts(key.number, counts); !s.isOk()) return s;
            done.push_back(change);
            continue;
        }
        if (same) continue;
        if (newEntry) {
            if (!key.dup()) {
                std::optional<TpsRecord> clash;
                if (TpsStatus s = m_file->findExact(newEntry->key, clash); !s.isOk()) return s;
                if (clash) {
                    if (TpsStatus s = undoKeyChanges(done); !s.isOk()) return s;
                    return TpsStatus::error(40);
                }
            }
            if (TpsStatus s = m_file->insert(makeRecord(newEntry->key, newEntry->data)); !s.isOk()) return s;
            change.inserted = newEntry;
            ++counts.entries;
        }
        if (oldEntry) {
            std::optional<TpsRecord> present;
            if (TpsStatus s = m_file->findExact(oldEntry->key, present); !s.isOk()) return s;
            if (present && tps::keyEntryRecord(present->key(), present->data(), key.dup()) == record) {
                bool erased = false;
                if (TpsStatus s = m_file->erase(oldEntry->key, erased); !s.isOk()) return s;
                change.erased = oldEntry;
                if (counts.entries > 0) --counts.entries;
            }
        }
        if (counts.entries != change.before.entries || !stored) {
            if (TpsStatus s = writeCounts(key.number, counts); !s.isOk()) return s;
        }
        done.push_back(change);
    }
    return TpsStatus::success();
}

TpsStatus TpsTable::undoKeyChanges(const std::vector<KeyChange>& changes) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->inserted) {
            bool erased = false;
            if (TpsStatus s = m_file->erase(it->inserted->key, erased); !s.isOk()) return s;
        }
        if (it->erased) {
            if (TpsStatus s = m_file->insert(makeRecord(it->erased->key, it->erased->data)); !s.isOk()) return s;
        }
        if (TpsStatus s = writeCounts(it->k, it->before); !s.isOk()) return s;
    }
    return TpsStatus::success();
}

// ---------------------------------------------------------------- checking

TpsStatus TpsTable::unbuiltKeys(std::vector<int>& out) {
    out.clear();
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (isDynamic(static_cast<int>(i)) || m_keys[i].index()) continue;
        std::optional<tps::Counts> counts;
        if (TpsStatus s = readCounts(m_keys[i].number, counts); !s.isOk()) return s;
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
    std::vector<std::optional<tps::Counts>> keyCounts(m_keys.size());
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (isDynamic(static_cast<int>(i))) continue;
        if (TpsStatus s = readCounts(m_keys[i].number, keyCounts[i]); !s.isOk()) return s;
    }
    // One pass over the data records in record order gathers what every key
    // calls for.
    std::vector<std::vector<ExpectedEntry>> expected(m_keys.size());
    std::uint32_t records = 0;
    Bytes image(m_recordLength);
    TpsStatus scanned = m_file->scanPrefix(tps::kindPrefix(m_table, tps::kDataKind), [&](const TpsRecord& next, bool&) {
        const auto record = tps::dataRecordNumber(next.key());
        if (!record) return TpsStatus::success();
        ++records;
        fromStored(next.data(), image);
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (!keyCounts[i]) continue;
            if (auto entry = entryFor(m_keys[i], image, *record)) {
                const bool required = keyCounts[i]->mark == 0 || *record < keyCounts[i]->mark;
                expected[i].push_back({fingerprintOf(entry->key), fingerprintOf(entry->key, entry->data), required});
            }
        }
        return TpsStatus::success();
    });
    if (!scanned.isOk()) return scanned;
    std::optional<tps::Counts> tableCounts;
    if (TpsStatus s = readCounts(tps::kTableCounts, tableCounts); !s.isOk()) return s;
    if (!tableCounts) return violation("the table has no counts record");
    if (tableCounts->entries != records) {
        return violation("the table counts " + std::to_string(tableCounts->entries) + " records but holds " +
                         std::to_string(records));
    }
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (isDynamic(static_cast<int>(i))) continue;
        const tps::KeyLayout& key = m_keys[i];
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
        TpsStatus s = m_file->scanPrefix(tps::kindPrefix(m_table, key.number), [&](const TpsRecord& next, bool&) {
            present.push_back(fingerprintOf(next.key(), next.data()));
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
    if (TpsStatus s = checkMemos(report); !s.isOk() || !report.ok) return s;
    return unbuiltKeys(report.unbuiltKeys);
}

}  // namespace gl::storage

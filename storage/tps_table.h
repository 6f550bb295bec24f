// TpsTable: the per-declaration handle of a table stored in a TPS file, and
// the meaning of every file operation for it: opening and creating, adding,
// changing and deleting records with every key kept up to date, reading by
// record number and by key, sequential reading with its positioning rules,
// counting, key builds, whole-file and table copies, SEND options, and when
// changes are committed; also the table lock and record holds that guard a
// table shared with other processes (lock bytes), and memo chunks.
//
// A handle is the FileKindState of its declaration; the TpsFileKind that owns
// the engine-wide state (open files, transaction control file name) creates
// it at the declaration's first operation. The common frame (FileOps) has
// already checked the file state before any call reaches the handle.
//
// Errors come back as TpsStatus values: a program error number, or an
// internal status that abandons the operation and marks the table damaged
// (from then on only CLOSE and NAME work).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "storage/file_declaration.h"
#include "storage/file_kind.h"
#include "storage/tps/collation.h"
#include "storage/tps/key_encoding.h"
#include "storage/tps/records_layout.h"
#include "storage/tps/table_name.h"
#include "storage/tps/tps_file.h"

namespace gl::storage {

class TpsFileKind;

// Outcome of checking one table's keys against its data records.
struct TableCheckReport {
    bool ok = true;
    std::string violation;  // the first problem found
    // Keys (by position) that BUILD must complete: their valid-below mark is
    // set, so they lack the entries of records from the mark on. The file is
    // consistent (ok) but not complete: every read by those keys misses
    // records until they are built.
    std::vector<int> unbuiltKeys;
};

class TpsTable : public FileKindState {
public:
    using Bytes = tps::Bytes;
    using TpsStatus = tps::TpsStatus;

    // Validates the declaration (47, 75, 79) and builds the handle.
    static int create(TpsFileKind& kind, FileDeclaration& file);
    TpsTable(TpsFileKind& kind, const FileDeclaration& file);
    ~TpsTable() override;
    TpsTable(const TpsTable&) = delete;
    TpsTable& operator=(const TpsTable&) = delete;

    // Runs one operation; the kind turns the status into the outcome.
    tps::TpsStatus perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer);

    bool damaged() const { return m_damagedStatus != 0; }
    int damagedStatus() const { return m_damagedStatus; }
    // The system's refusal that damaged the table (0 when the file itself
    // contradicted itself).
    int damagedRefusal() const { return m_damagedRefusal; }
    void markDamaged(int status, int refusal) {
        m_damagedStatus = status;
        m_damagedRefusal = refusal;
    }
    bool isOpen() const { return m_file != nullptr; }
    // Whether the table has joined the kind's transaction in progress.
    bool inTransaction() const;
    tps::TpsFile* file() const { return m_file; }
    // Commits this handle's file when no transaction or STREAM defers it;
    // `failed` says whether the operation just run failed (its partial
    // changes are then dropped instead).
    tps::TpsStatus settle(bool failed, bool keepPartial);

    // Every key holds exactly the entries its table's data records call for,
    // and the counts agree (the table must be open).
    tps::TpsStatus checkKeys(TableCheckReport& report);
    // The keys BUILD completes (not INDEX, not dynamic) whose valid-below
    // mark is set, by position.
    tps::TpsStatus unbuiltKeys(std::vector<int>& out);

    // Key layouts in declaration order (tests, the integrity check).
    const std::vector<tps::KeyLayout>& keyLayouts() const { return m_keys; }

private:

    enum class Order { Record, Key };
    // What the first read after a SET or RESET starts from.
    enum class Start { Plain, FileKey, KeyPointer };
    struct Sequence {
        Order order = Order::Record;
        int key = -1;
        Bytes position;           // where reading stands (a key part)
        bool pending = false;     // no read since the SET
        Start start = Start::Plain;
        Bytes backward;           // pending: where a first PREVIOUS starts
        bool fallbackToLast = false;
        tps::RecordNumber pointer = 0;  // Start::KeyPointer
    };
    struct Candidate {
        tps::RecordNumber record = 0;
        // The data record when already at hand, where it lies in the file's
        // cache: valid until the next call on the file.
        const tps::TpsRecord* data = nullptr;
    };
    // One key's change during key maintenance, kept to undo it.
    struct KeyChange {
        std::uint8_t k = 0;
        std::optional<tps::KeyEntry> inserted;
        std::optional<tps::KeyEntry> erased;
        tps::Counts before;
    };
    // Dynamic INDEX: components set at run time, entries only in memory.
    struct DynamicIndex {
        tps::KeyLayout layout;
        std::map<Bytes, Bytes> entries;
    };
    // Requests for the next read (WATCH, HOLD, NOMEMO).
    struct ReadRequests {
        bool watch = false;
        std::optional<std::int32_t> holdSeconds;  // HOLD: 0, a single attempt
        bool noMemo = false;
    };

    static TpsStatus fromOs(os::OsStatus status) {
        return status.isOk() ? TpsStatus::success() : TpsStatus::error(status.code());
    }

    // Opening and closing (tps_table.cpp).
    TpsStatus open(FileDeclaration& file, int mode);
    TpsStatus close();
    TpsStatus createTable(FileDeclaration& file);
    TpsStatus writeTableDescription(const FileDeclaration& file);
    TpsStatus readDefinitionStream(Bytes& stream);
    TpsStatus locate(const FileDeclaration& file, tps::TableName& name, std::string& path) const;
    void resetHandle();

    // Records and counts.
    TpsStatus readCounts(std::uint8_t k, std::optional<tps::Counts>& out);

    TpsStatus writeCounts(std::uint8_t k, const tps::Counts& counts);
    TpsStatus storedImage(tps::RecordNumber record, std::optional<Bytes>& image);
    // Whether the data record is in the file, looked up without copying it.
    TpsStatus recordExists(tps::RecordNumber record, bool& exists);
    void seen(tps::RecordNumber record);
    Bytes toStored(std::span<const std::uint8_t> buffer) const;
    void fromStored(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) const;
    // Erases every record of `file` whose key part starts with `prefix`.
    static TpsStatus erasePrefix(tps::TpsFile& file, const Bytes& prefix, std::size_t& erased);

    // Writing.
    TpsStatus add(FileDeclaration& file, bool appending);
    TpsStatus put(FileDeclaration& file);
    TpsStatus erase();
    TpsStatus maintainKeys(tps::RecordNumber record, const Bytes* oldImage, const Bytes* newImage, bool appending);
    TpsStatus undoKeyChanges(const std::vector<KeyChange>& changes);
    std::optional<tps::KeyEntry> entryFor(const tps::KeyLayout& key, const Bytes& image, tps::RecordNumber record) const;

    // Lock bytes (tps_table_locks.cpp): the table lock of LOCKfilesec and
    // the record held by a read under HOLD, taken through this handle's own
    // lock descriptor so that two handles contend as two processes would.
    TpsStatus openLockHandle();
    TpsStatus takeLockByte(std::uint32_t number, std::int32_t seconds, bool& taken);
    TpsStatus lockTable(std::int32_t seconds);
    TpsStatus unlockTable();
    TpsStatus holdRecord(tps::RecordNumber record, std::int32_t seconds, bool& taken);
    TpsStatus releaseHold();
    TpsStatus heldElsewhere(tps::RecordNumber record, bool& held);

    // Memo chunks (tps_table_memos.cpp).
    TpsStatus writeMemos(const FileDeclaration& file, tps::RecordNumber record);
    TpsStatus loadMemos(FileDeclaration& file, tps::RecordNumber record);
    TpsStatus checkMemos(TableCheckReport& report);

    // Reading (tps_table_reading.cpp).
    // `known` is the data record when already at hand (see Candidate).
    TpsStatus readRecord(FileDeclaration& file, tps::RecordNumber record, const tps::TpsRecord* known, bool& found);
    TpsStatus getByKey(FileDeclaration& file, int key);
    TpsStatus reget(FileDeclaration& file, int key, const std::string& position);
    TpsStatus setSequence(Op op, FileDeclaration& file, const OpArgs& args);
    TpsStatus step(Sequence& seq, bool forward, std::optional<Candidate>& out);
    TpsStatus readSequential(FileDeclaration& file, bool forward);
    TpsStatus skip(std::int32_t count);
    TpsStatus atEnd(bool forward, bool& none);
    TpsStatus positionText(int key, std::string& out);
    bool isDynamic(int key) const;
    const tps::KeyLayout& layoutOf(int key) const;
    // Tree or dynamic-index look-ups by key order. `out` (null for none)
    // stays valid until the next call on the file or the next find.
    enum class Find { Exact, Next, Previous, AtOrAfter, AtOrBefore };
    TpsStatus find(int dynamicKey, Find how, const Bytes& key, const tps::TpsRecord*& out);
    bool belongs(const Sequence& seq, const tps::TpsRecord& record) const;
    std::optional<tps::RecordNumber> recordOf(const Sequence& seq, const tps::TpsRecord& record) const;

    // Builds and whole-table work (tps_table_build.cpp).
    struct KeyBuild;  // one key's build in progress (tps_table_build.cpp)
    TpsStatus buildFile(FileDeclaration& file, bool pack);
    TpsStatus buildKey(int key);
    TpsStatus buildKeys(const std::vector<int>& keys);
    TpsStatus prepareBuild(int key, std::optional<KeyBuild>& out);
    TpsStatus collectEntries(std::vector<KeyBuild>& builds);
    TpsStatus insertEntries(KeyBuild& build);
    TpsStatus buildDynamic(FileDeclaration& file, int key, const std::string& text);
    TpsStatus empty(FileDeclaration& file);
    TpsStatus replaceCollation();

    // Files and options (tps_table_files.cpp).
    TpsStatus copyOrRename(FileDeclaration& file, const std::string& target, bool move);
    TpsStatus copyTableRecords(const tps::TableName& from, const std::string& fromPath,
                               const tps::TableName& to, const std::string& toPath, bool move);
    TpsStatus remove(FileDeclaration& file);
    TpsStatus send(const std::string& option, std::string& answer);

    TpsFileKind& m_kind;
    std::uint16_t m_recordLength = 0;
    std::vector<tps::KeyLayout> m_keys;
    std::vector<bool> m_textBytes;  // bytes of STRING, CSTRING and PSTRING fields (OEM conversion)
    bool m_declaredOem = false;
    std::size_t m_memoCount = 0;

    tps::TpsFile* m_file = nullptr;
    tps::TableId m_table = 0;
    std::string m_fullName;
    tps::Collation m_collation;

    tps::RecordNumber m_current = 0;
    // The data record last seen in the file, and the file's change stamp
    // then: while the stamp stands the record is known to exist.
    tps::RecordNumber m_seenRecord = 0;
    std::uint64_t m_seenStamp = 0;
    Bytes m_saved;
    std::optional<Sequence> m_sequence;
    std::map<int, DynamicIndex> m_dynamic;
    // The entry of a dynamic index that find() handed out last.
    tps::TpsRecord m_dynamicFound;

    ReadRequests m_requested;   // made since the last read
    ReadRequests m_reading;     // taken by the read in progress
    bool m_watchActive = false;
    bool m_memosSkipped = false;  // the current record was read under NOMEMO
    os::File m_lockHandle;        // open while the table is: its lock bytes
    bool m_tableLocked = false;
    tps::RecordNumber m_held = 0; // the record this handle holds, 0 for none
    bool m_fullBuild = false;
    bool m_streaming = false;
    bool m_viewAccepted = false;
    std::uint32_t m_opsSinceCommit = 0;
    int m_damagedStatus = 0;
    int m_damagedRefusal = 0;
};

}  // namespace gl::storage

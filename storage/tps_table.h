// TpsTable: the per-declaration handle of a table stored in a TPS file, and
// the meaning of every file operation for it: opening and creating, adding,
// changing and deleting records with every key kept up to date, reading by
// record number and by key, sequential reading with its positioning rules,
// counting, key builds, whole-file and table copies, SEND options, and when
// changes are committed; also the table lock and record holds that guard a
// table shared with other processes (lock bytes), and memo chunks.
//
// The handle is the facade over one class per job: TableCursor (reads and
// sequences), TableWriter (writes and key maintenance), TableBuilder (key
// builds), TableLocks (lock bytes) and TableMemos (memo chunks), all over
// the state they share (TableRecords). The handle itself opens, creates and
// closes, decides when changes are committed, checks, and does the
// whole-file work (tps_table_files.cpp).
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
#include <optional>
#include <string>
#include <vector>

#include "storage/file_declaration.h"
#include "storage/file_kind.h"
#include "storage/tps/key_encoding.h"
#include "storage/tps/table_name.h"
#include "storage/tps/tps_file.h"
#include "storage/tps_table_build.h"
#include "storage/tps_table_cursor.h"
#include "storage/tps_table_locks.h"
#include "storage/tps_table_memos.h"
#include "storage/tps_table_records.h"
#include "storage/tps_table_writer.h"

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
    // What the file does otherwise than this engine would, yet allowed.
    std::vector<std::string> warnings;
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
    // Visits every data record in record order (FileKind::scanRecords); a
    // read, so it ends the hold of the record read before.
    tps::TpsStatus scanRecords(ScanOrder order, const RecordScanVisitor& visit);

    bool damaged() const { return m_damagedStatus != 0; }
    int damagedStatus() const { return m_damagedStatus; }
    // The system's refusal that damaged the table (0 when the file itself
    // contradicted itself).
    int damagedRefusal() const { return m_damagedRefusal; }
    void markDamaged(int status, int refusal) {
        m_damagedStatus = status;
        m_damagedRefusal = refusal;
    }
    bool isOpen() const { return m_records.file != nullptr; }
    // Whether the table has joined the kind's transaction in progress.
    bool inTransaction() const;
    tps::TpsFile* file() const { return m_records.file; }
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
    const std::vector<tps::KeyLayout>& keyLayouts() const { return m_records.keys; }

private:
    // Opening and closing (tps_table.cpp).
    TpsStatus open(FileDeclaration& file, int mode);
    TpsStatus close();
    TpsStatus createTable(FileDeclaration& file);
    TpsStatus readDefinitionChunks(std::vector<std::pair<std::uint16_t, Bytes>>& chunks);
    TpsStatus locate(const FileDeclaration& file, tps::TableName& name, std::string& path) const;
    void resetHandle();
    // BUILDfile and PACK, which open a closed table for the build.
    TpsStatus buildFile(FileDeclaration& file, bool pack);

    // Files and options (tps_table_files.cpp).
    TpsStatus copyOrRename(FileDeclaration& file, const std::string& target, bool move);
    TpsStatus copyTableRecords(const tps::TableName& from, const std::string& fromPath, const tps::TableName& to,
                               const std::string& toPath, bool move);
    TpsStatus remove(FileDeclaration& file);
    TpsStatus send(const std::string& option, std::string& answer);

    TpsFileKind& m_kind;
    // The jobs, over the state they share; constructed in this order.
    TableRecords m_records;
    TableLocks m_locks;
    TableMemos m_memos;
    TableCursor m_cursor;
    TableWriter m_writer;
    TableBuilder m_builder;

    std::string m_fullName;
    bool m_streaming = false;
    bool m_viewAccepted = false;
    std::uint32_t m_opsSinceCommit = 0;
    int m_damagedStatus = 0;
    int m_damagedRefusal = 0;
};

}  // namespace gl::storage

// TpsFileKind: the file kind that stores declared files as tables in TPS
// files. It turns the table handle's statuses into operation outcomes (an
// internal status becomes error 90 with "Possible data corruption in file"
// and damages the table) and holds the engine-wide state that every table
// shares: the open physical files, one per path however many tables use it,
// the transaction in progress (the tables that joined it with LOGOUT) and
// the transaction control file it uses when it changed several files: the
// name set through SEND "TCF", else a default name in the folder of the first
// changed file. The program owns one; tests build a fresh one over their own
// file services.
#pragma once

#include <string>
#include <vector>

#include "platform/os/os_file.h"
#include "storage/file_kind.h"
#include "storage/tps/tps_file.h"

namespace gl::storage {

struct TableCheckReport;
class TpsTable;

inline constexpr const char* kCorruptionText = "Possible data corruption in file";
// The control file of a transaction over several files when SEND "TCF" named
// none, kept in the folder of the first changed file.
inline constexpr const char* kDefaultControlFileName = "GROOVE.TCF";

class TpsFileKind : public FileKind {
public:
    explicit TpsFileKind(os::FileSystem& fs) : m_engine(fs) {}

    int createState(FileDeclaration& file) override;
    KindOutcome perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer) override;
    // Reads the table's data leaves in batches in file order and hands each
    // record over where it lies in the page (tps::TpsFile::sweepPrefix); in
    // any order, the leaves as they lie in the file.
    KindOutcome scanRecords(FileDeclaration& file, ScanOrder order, const RecordScanVisitor& visit) override;
    TransactionAbilities abilities() const override { return TransactionAbilities{true, true, true, true, true}; }
    // Names are matched without regard to case.
    bool holdsOpen(const std::string& fullPath) const override { return m_engine.find(fullPath) != nullptr; }
    bool keysToBuild(FileDeclaration& file, std::vector<int>& keys) override { return unbuiltKeys(file, keys).isOk(); }

    // Memory the entries of a key build may take at once (BUILD, BUILDkey,
    // PACK); a table with more entries sorts them in runs set aside in a
    // temporary file beside it. Tests make it small.
    std::uint64_t buildMemory() const { return m_buildMemory; }
    void setBuildMemory(std::uint64_t bytes) { m_buildMemory = bytes; }

    tps::TpsEngine& engine() { return m_engine; }
    os::FileSystem& fileSystem() const { return m_engine.fileSystem(); }

    const std::string& transactionControlFile() const { return m_transactionControlFile; }
    void setTransactionControlFile(std::string name) { m_transactionControlFile = std::move(name); }
    const std::string& defaultControlFileName() const { return m_defaultControlFileName; }
    void setDefaultControlFileName(std::string name) { m_defaultControlFileName = std::move(name); }

    // The transaction in progress. A table's LOGOUT joins it; the first
    // COMMIT or ROLLBACK of any joined table ends it for all of them, so
    // the later ones find nothing left to do. A table that closes or goes
    // away leaves it.
    void joinTransaction(const TpsTable& table);
    bool inTransaction(const TpsTable& table) const;
    void leaveTransaction(const TpsTable& table);
    // Commits the files of the joined tables as one (tps::commitTogether).
    tps::TpsStatus commitTransaction();
    // Drops the cached changes of every joined table's file.
    void rollbackTransaction();

    // Checks an open table: the file's structure, then every key against the
    // data records. Returns the engine's error when the file cannot be read.
    tps::TpsStatus checkTable(FileDeclaration& file, TableCheckReport& report);
    // The keys of an open table that BUILD must complete before they list
    // every record (TableCheckReport::unbuiltKeys).
    tps::TpsStatus unbuiltKeys(FileDeclaration& file, std::vector<int>& keys);

private:
    // The files of the transaction's tables, each once, in joining order.
    std::vector<tps::TpsFile*> transactionFiles() const;
    const TpsTable* damagedTransactionTable() const;

    tps::TpsEngine m_engine;
    std::uint64_t m_buildMemory = std::uint64_t{16} << 20;
    std::string m_transactionControlFile;
    std::string m_defaultControlFileName = kDefaultControlFileName;
    std::vector<const TpsTable*> m_transaction;
};

}  // namespace gl::storage

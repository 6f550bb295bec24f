// TpsFileKind: the file kind that stores declared files as tables in TPS
// files. It turns the table handle's statuses into operation outcomes (an
// internal status becomes error 90 with "Possible data corruption in file"
// and damages the table) and holds the engine-wide state that every table
// shares: the open physical files, one per path however many tables use it,
// and the transaction control file name set through SEND "TCF". The program
// owns one; tests build a fresh one over their own file services.
#pragma once

#include <string>

#include "platform/os/os_file.h"
#include "storage/file_kind.h"
#include "storage/tps/tps_file.h"

namespace gl::storage {

struct TableCheckReport;

inline constexpr const char* kCorruptionText = "Possible data corruption in file";

class TpsFileKind : public FileKind {
public:
    explicit TpsFileKind(os::FileSystem& fs) : m_engine(fs) {}

    int createState(FileDeclaration& file) override;
    KindOutcome perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer) override;
    TransactionAbilities abilities() const override { return TransactionAbilities{true, true, true, true, true}; }

    tps::TpsEngine& engine() { return m_engine; }
    os::FileSystem& fileSystem() const { return m_engine.fileSystem(); }

    const std::string& transactionControlFile() const { return m_transactionControlFile; }
    void setTransactionControlFile(std::string name) { m_transactionControlFile = std::move(name); }

    // Checks an open table: the file's structure, then every key against the
    // data records. Returns the engine's error when the file cannot be read.
    tps::TpsStatus checkTable(FileDeclaration& file, TableCheckReport& report);

private:
    tps::TpsEngine m_engine;
    std::string m_transactionControlFile;
};

}  // namespace gl::storage

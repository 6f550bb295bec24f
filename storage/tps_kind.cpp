#include "storage/tps_kind.h"

#include <algorithm>
#include <string>

#include "storage/tps/tps_check.h"
#include "storage/tps/tps_transaction.h"
#include "storage/tps_table.h"

namespace gl::storage {

namespace {

KindOutcome damagedOutcome(int status) {
    return KindOutcome{tps::kErrorFileSystem, true, std::to_string(status), kCorruptionText};
}

// Operations that still work on a damaged table.
bool worksWhenDamaged(Op op) { return op == Op::CLOSE || op == Op::NAME; }

}  // namespace

int TpsFileKind::createState(FileDeclaration& file) { return TpsTable::create(*this, file); }

KindOutcome TpsFileKind::perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer) {
    auto& table = static_cast<TpsTable&>(*file.kindState);
    // A damaged table's file holds what its failed operation left, so a
    // transaction that includes it cannot commit: ending it either way
    // returns every file of the transaction to its last committed state.
    if ((op == Op::COMMIT || op == Op::ROLLBACK) && table.inTransaction()) {
        if (const TpsTable* damaged = damagedTransactionTable()) {
            const int status = damaged->damagedStatus();
            rollbackTransaction();
            return damagedOutcome(status);
        }
    }
    if (table.damaged() && !worksWhenDamaged(op)) return damagedOutcome(table.damagedStatus());
    const tps::TpsStatus status = table.perform(op, file, args, answer);
    if (status.isInternal()) {
        table.markDamaged(status.internalStatus());
        return damagedOutcome(status.internalStatus());
    }
    return status.isOk() ? KindOutcome::ok() : KindOutcome::fail(status.errorCode());
}

tps::TpsStatus TpsFileKind::checkTable(FileDeclaration& file, TableCheckReport& report) {
    report = TableCheckReport{};
    if (!file.kindState || !(file.state & kOpen)) return tps::TpsStatus::error(37);
    auto& table = static_cast<TpsTable&>(*file.kindState);
    tps::TpsCheckReport structure;
    if (const tps::TpsStatus status = tps::checkFile(*table.file(), structure); !status.isOk()) return status;
    if (!structure.ok) {
        report.ok = false;
        report.violation = structure.violation;
        return tps::TpsStatus::success();
    }
    return table.checkKeys(report);
}

void TpsFileKind::joinTransaction(const TpsTable& table) {
    if (!inTransaction(table)) m_transaction.push_back(&table);
}

bool TpsFileKind::inTransaction(const TpsTable& table) const {
    return std::find(m_transaction.begin(), m_transaction.end(), &table) != m_transaction.end();
}

void TpsFileKind::leaveTransaction(const TpsTable& table) { std::erase(m_transaction, &table); }

const TpsTable* TpsFileKind::damagedTransactionTable() const {
    const auto it = std::find_if(m_transaction.begin(), m_transaction.end(),
                                 [](const TpsTable* table) { return table->damaged(); });
    return it == m_transaction.end() ? nullptr : *it;
}

std::vector<tps::TpsFile*> TpsFileKind::transactionFiles() const {
    std::vector<tps::TpsFile*> files;
    for (const TpsTable* table : m_transaction) {
        tps::TpsFile* file = table->file();
        if (file != nullptr && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

tps::TpsStatus TpsFileKind::commitTransaction() {
    const std::vector<tps::TpsFile*> files = transactionFiles();
    m_transaction.clear();
    return tps::commitTogether(fileSystem(), files, m_transactionControlFile, m_defaultControlFileName);
}

void TpsFileKind::rollbackTransaction() {
    for (tps::TpsFile* file : transactionFiles()) file->rollback();
    m_transaction.clear();
}

}  // namespace gl::storage

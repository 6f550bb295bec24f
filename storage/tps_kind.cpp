/*
 * Runs operations on a declared file through the table handle in its kindState and turns the
 * handle's status into the outcome the caller sees. perform and scanRecords dereference kindState
 * unchecked, so createState must have succeeded first; checkTable and unbuiltKeys test it
 * themselves. The transaction is one list of table pointers shared by the tables of this kind, and
 * commit and rollback derive the physical files from it.
 */
#include "storage/tps_kind.h"

#include <algorithm>
#include <string>

#include "storage/tps/tps_check.h"
#include "storage/tps/tps_transaction.h"
#include "platform/os/os_status.h"
#include "storage/error_state.h"
#include "storage/tps_table.h"

namespace gl::storage {

namespace {

// Error 90 with the status; the text says what the system reported when a
// refusal of the system (a failing disk) damaged the table, and suspects the
// file's contents otherwise.
KindOutcome damagedOutcome(const TpsTable& table) {
    std::string text = kCorruptionText;
    if (const int refusal = table.damagedRefusal(); refusal != 0) {
        const std::string path = table.file() != nullptr ? table.file()->path() : std::string();
        text = os::systemErrorMessage(refusal, path);
        // A refusal the system has no message for falls back to the engine's own error text.
        if (text.empty()) text = errorText(refusal);
    }
    return KindOutcome{tps::kErrorFileSystem, true, std::to_string(table.damagedStatus()), text};
}

// Operations that still work on a damaged table.
bool worksWhenDamaged(Op op) { return op == Op::CLOSE || op == Op::NAME; }

// An internal status damages the table.
KindOutcome outcomeOf(TpsTable& table, const tps::TpsStatus& status) {
    if (status.isInternal()) {
        // Marking comes first because damagedOutcome reads the status and refusal back from the
        // table. Ordinary errors, such as 37, skip this and leave the table usable.
        table.markDamaged(status.internalStatus(), status.systemRefusal());
        return damagedOutcome(table);
    }
    return status.isOk() ? KindOutcome::ok() : KindOutcome::fail(status.errorCode());
}

}  // namespace

int TpsFileKind::createState(FileDeclaration& file) { return TpsTable::create(*this, file); }

KindOutcome TpsFileKind::perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer) {
    auto& table = static_cast<TpsTable&>(*file.kindState);
    // A damaged table's file holds what its failed operation left, so a
    // transaction that includes it cannot commit: ending it either way
    // returns every file of the transaction to its last committed state.
    if ((op == Op::COMMIT || op == Op::ROLLBACK) && table.inTransaction()) {
        // Looks at every joined table, so a COMMIT on a sound table also gets error 90 when
        // another one is damaged. The rollback leaves the damage mark in place; closing the table
        // resets it.
        if (const TpsTable* damaged = damagedTransactionTable()) {
            const KindOutcome outcome = damagedOutcome(*damaged);
            rollbackTransaction();
            return outcome;
        }
    }
    if (table.damaged() && !worksWhenDamaged(op)) return damagedOutcome(table);
    return outcomeOf(table, table.perform(op, file, args, answer));
}

KindOutcome TpsFileKind::scanRecords(FileDeclaration& file, ScanOrder order, const RecordScanVisitor& visit) {
    auto& table = static_cast<TpsTable&>(*file.kindState);
    if (table.damaged()) return damagedOutcome(table);
    return outcomeOf(table, table.scanRecords(order, visit));
}

tps::TpsStatus TpsFileKind::checkTable(FileDeclaration& file, TableCheckReport& report) {
    report = TableCheckReport{};
    if (!file.kindState || !(file.state & kOpen)) return tps::TpsStatus::error(37);
    auto& table = static_cast<TpsTable&>(*file.kindState);
    tps::TpsCheckReport structure;
    if (const tps::TpsStatus status = tps::checkFile(*table.file(), structure); !status.isOk()) return status;
    // A broken structure still returns success: the status tells whether the check could run, the
    // report what it found. The keys are then not checked.
    if (!structure.ok) {
        report.warnings = structure.warnings;
        report.ok = false;
        report.violation = structure.violation;
        return tps::TpsStatus::success();
    }
    const tps::TpsStatus status = table.checkKeys(report);
    // Set after checkKeys, which starts by resetting the report and would wipe warnings stored
    // earlier.
    report.warnings = structure.warnings;
    return status;
}

tps::TpsStatus TpsFileKind::unbuiltKeys(FileDeclaration& file, std::vector<int>& keys) {
    keys.clear();
    if (!file.kindState || !(file.state & kOpen)) return tps::TpsStatus::error(37);
    return static_cast<TpsTable&>(*file.kindState).unbuiltKeys(keys);
}

void TpsFileKind::joinTransaction(const TpsTable& table) {
    if (!inTransaction(table)) m_transaction.push_back(&table);
}

bool TpsFileKind::inTransaction(const TpsTable& table) const {
    return std::find(m_transaction.begin(), m_transaction.end(), &table) != m_transaction.end();
}

// The list holds raw pointers, so a table must leave before it is destroyed. Leaving without
// having joined does nothing.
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
        // Tables A and B in file X and C in file Y give X, Y: a shared file is committed or rolled
        // back once.
        if (file != nullptr && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

tps::TpsStatus TpsFileKind::commitTransaction() {
    const std::vector<tps::TpsFile*> files = transactionFiles();
    // Cleared after the files are collected but before the commit, so a failed commit ends the
    // transaction too and settle() no longer defers on its account.
    m_transaction.clear();
    return tps::commitTogether(fileSystem(), files, m_transactionControlFile, m_defaultControlFileName);
}

void TpsFileKind::rollbackTransaction() {
    for (tps::TpsFile* file : transactionFiles()) file->rollback();
    m_transaction.clear();
}

}  // namespace gl::storage

#include "storage/tps_kind.h"

#include <string>

#include "storage/tps/tps_check.h"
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

}  // namespace gl::storage

// The scan every file kind has: SET, then NEXT to the end, one record at a
// time through the record buffer.
#include "storage/file_kind.h"

namespace gl::storage {

namespace {
constexpr int kEndOfFile = 33;
constexpr int kUnsupported = 80;
}  // namespace

KindOutcome FileKind::scanRecords(FileDeclaration& file, ScanOrder /*order*/, const RecordScanVisitor& visit) {
    OpAnswer answer;
    if (KindOutcome set = perform(Op::SETfile, file, OpArgs{}, answer); set.code != 0) return set;
    for (;;) {
        KindOutcome read = perform(Op::NEXT, file, OpArgs{}, answer);
        if (read.code == kEndOfFile) return KindOutcome::ok();
        if (read.code != 0) return read;
        // A kind whose records have no numbers (a comma-delimited file) gives 0.
        answer.number = 0;
        const KindOutcome pointer = perform(Op::POINTERfile, file, OpArgs{}, answer);
        if (pointer.code != 0 && pointer.code != kUnsupported) return pointer;
        if (!visit(answer.number, file.recordBuffer.first(file.recordLength))) return KindOutcome::ok();
    }
}

}  // namespace gl::storage

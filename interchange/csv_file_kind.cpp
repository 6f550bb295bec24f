#include "interchange/csv_file_kind.h"

#include <algorithm>
#include <vector>

#include "interchange/csv_format.h"

namespace gl::interchange {

namespace {

using storage::KindOutcome;
using storage::Op;

constexpr int kAccessDenied = 5;
constexpr int kFileNotOpen = 37;
constexpr int kNoCreateAttribute = 54;
constexpr int kInvalidDeclaration = 47;
constexpr int kUnsupported = 80;
constexpr int kNotATextFile = 94;
// How far into a file a zero byte marks it as no text at all.
constexpr std::size_t kTextProbe = 4096;

struct CsvState : storage::FileKindState, CsvByteSource {
    std::vector<CsvColumn> columns;
    os::File file;
    CsvReader reader;
    CsvWriter writer;
    std::string pending;        // appended lines not yet written
    std::uint64_t length = 0;   // the file's length; each append goes there

    int read(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& done) override {
        return file.read(offset, buffer, size, done).code();
    }

    // Writes the waiting lines at the end of the file. What the disk did not
    // take is dropped, so the file keeps exactly the bytes it accepted.
    int writePending() {
        if (pending.empty()) return 0;
        std::size_t done = 0;
        const os::OsStatus status = file.write(length, pending.data(), pending.size(), done);
        length += done;
        const bool complete = status.isOk() && done == pending.size();
        pending.clear();
        // A refusal keeps its own meaning (a full disk is no access problem);
        // the disk taking fewer bytes than given is error 5.
        if (!status.isOk()) return status.code();
        return complete ? 0 : kAccessDenied;
    }
};

KindOutcome outcome(int code) { return code == 0 ? KindOutcome::ok() : KindOutcome::fail(code); }

}  // namespace

int CsvFileKind::createState(storage::FileDeclaration& file) {
    if (!file.keys.empty() || !file.memos.empty()) return kInvalidDeclaration;
    auto state = std::make_unique<CsvState>();
    if (const int error = csvColumns(file, state->columns); error != 0) return error;
    file.kindState = std::move(state);
    return 0;
}

KindOutcome CsvFileKind::perform(Op op, storage::FileDeclaration& file, const storage::OpArgs& args,
                                 storage::OpAnswer&) {
    auto& s = static_cast<CsvState&>(*file.kindState);
    switch (op) {
    case Op::CREATE: {
        if (!(file.attributes & storage::kFileCreate)) return KindOutcome::fail(kNoCreateAttribute);
        os::File created;
        return outcome(m_files.create(file.name(), os::kAccessReadWrite | os::kShareDenyWrite, created).code());
    }
    case Op::OPEN: {
        if (const int error = m_files.open(file.name(), static_cast<unsigned>(args.mode), s.file).code()) {
            return KindOutcome::fail(error);
        }
        s.pending.clear();
        s.reader.restart(0);
        if (const int error = s.file.size(s.length).code()) return KindOutcome::fail(error);
        // A picture, a catalogue or a spreadsheet chosen by mistake would
        // import as one long record of nonsense.
        std::vector<char> start(static_cast<std::size_t>(std::min<std::uint64_t>(s.length, kTextProbe)));
        std::size_t got = 0;
        if (const int error = s.file.read(0, start.data(), start.size(), got).code()) return KindOutcome::fail(error);
        if (std::find(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(got), '\0') !=
            start.begin() + static_cast<std::ptrdiff_t>(got)) {
            s.file.close();
            return KindOutcome::fail(kNotATextFile);
        }
        return {};
    }
    case Op::SETfile:
    case Op::NEXT:
    case Op::APPEND:
    case Op::FLUSH:
    case Op::CLOSE: break;
    default: return KindOutcome::fail(kUnsupported);
    }
    // A state rebuilt after a failure holds no open file.
    if (!s.file.isOpen()) return KindOutcome::fail(kFileNotOpen);
    switch (op) {
    case Op::SETfile:
        s.reader.restart(0);
        return outcome(s.writePending());
    case Op::NEXT: {
        // Lines still waiting in the write buffer are part of the file.
        if (const int error = s.writePending()) return KindOutcome::fail(error);
        const int code = s.reader.next(s, s.columns, file.recordBuffer);
        return outcome(code);
    }
    case Op::APPEND:
        s.writer.appendRecord(s.columns, file.recordBuffer, s.pending);
        return outcome(s.pending.size() >= kWriteBuffer ? s.writePending() : 0);
    case Op::FLUSH: {
        if (const int error = s.writePending()) return KindOutcome::fail(error);
        return outcome(s.file.flush().code());
    }
    default: {  // CLOSE
        const int error = s.writePending();
        s.file.close();
        return outcome(error);
    }
    }
}

}  // namespace gl::interchange

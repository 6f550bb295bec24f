#include "interchange/csv_file_kind.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interchange/csv_format.h"
#include "platform/code_page.h"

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

// Where a chunk of UTF-8 may be cut without splitting a sequence: before a
// trailing lead byte whose sequence has not ended yet.
std::size_t completeUtf8Length(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto b = static_cast<unsigned char>(bytes[size - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

struct CsvState : storage::FileKindState, CsvByteSource {
    explicit CsvState(std::size_t textChunk) : chunkSize(textChunk) {}
    std::size_t chunkSize;  // bytes of UTF-8 checked and converted at a time
    std::vector<CsvColumn> columns;
    os::File file;
    CsvReader reader;
    CsvWriter writer;
    std::string pending;       // appended lines not yet written
    std::uint64_t length = 0;  // the file's length; each append goes there

    // A file written as UTF-8 is read through a conversion to the code page.
    bool fromUtf8 = false;
    CsvTextConversion conversion;
    std::uint64_t utf8At = 0;        // next file byte to convert
    std::uint64_t utf8Line = 1;      // line of that byte
    std::uint64_t convertedAt = 0;   // offset, in converted bytes, of `ready`
    std::uint64_t reportedUpTo = 0;  // file bytes whose unmapped characters are listed
    std::string ready;               // converted bytes not yet handed out

    int read(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& done) override {
        if (!fromUtf8) return file.read(offset, buffer, size, done).code();
        return readConverted(offset, buffer, size, done);
    }

    // Decides how the file's text is read: UTF-8 when it starts with a
    // byte-order mark and is valid UTF-8 throughout, or when it is valid and
    // holds multi-byte sequences; the code page's own bytes otherwise.
    int chooseEncoding() {
        fromUtf8 = false;
        conversion = {};
        restartConversion();
        reportedUpTo = 0;
        std::string chunk;
        std::string carry;
        bool multiByte = false;
        bool byteOrderMark = false;
        for (std::uint64_t at = 0; at < length;) {
            chunk.resize(chunkSize);
            std::size_t done = 0;
            if (const int error = file.read(at, chunk.data(), chunk.size(), done).code()) return error;
            if (done == 0) break;
            chunk.resize(done);
            if (at == 0) byteOrderMark = platform::startsWithUtf8ByteOrderMark(chunk);
            at += done;
            chunk.insert(0, carry);
            const std::size_t complete = at < length ? completeUtf8Length(chunk) : chunk.size();
            carry = chunk.substr(complete);
            const platform::Utf8Shape shape = platform::utf8ShapeOf(std::string_view(chunk).substr(0, complete));
            if (shape == platform::Utf8Shape::NotUtf8) return 0;
            multiByte = multiByte || shape == platform::Utf8Shape::MultiByte;
        }
        if (!carry.empty()) return 0;
        fromUtf8 = byteOrderMark || multiByte;
        conversion.fromUtf8 = fromUtf8;
        return 0;
    }

    void restartConversion() {
        utf8At = 0;
        utf8Line = 1;
        convertedAt = 0;
        ready.clear();
    }

    // Serves the converted text in order; the reader asks for it from the
    // start and then sequentially.
    int readConverted(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& done) {
        if (offset < convertedAt) restartConversion();
        while (offset >= convertedAt + ready.size() && utf8At < length) {
            convertedAt += ready.size();
            ready.clear();
            if (const int error = convertNextChunk()) return error;
        }
        done = 0;
        if (offset < convertedAt || offset >= convertedAt + ready.size()) return 0;
        const std::size_t from = static_cast<std::size_t>(offset - convertedAt);
        done = std::min(size, ready.size() - from);
        std::memcpy(buffer, ready.data() + from, done);
        return 0;
    }

    int convertNextChunk() {
        std::string chunk(chunkSize, '\0');
        std::size_t got = 0;
        if (const int error = file.read(utf8At, chunk.data(), chunk.size(), got).code()) return error;
        chunk.resize(got);
        if (got == 0) {  // the file ended early: nothing more to convert
            utf8At = length;
            return 0;
        }
        const std::size_t complete = utf8At + got < length ? completeUtf8Length(chunk) : chunk.size();
        const std::string_view part = std::string_view(chunk).substr(0, complete);
        platform::Utf8Conversion converted = platform::utf8ToCodePage(part);
        if (utf8At != 0 && platform::startsWithUtf8ByteOrderMark(part)) {
            // Only the file's first bytes are a byte-order mark; elsewhere the
            // character is text the code page lacks.
            converted.text.insert(0, "?");
            converted.unmapped.insert(converted.unmapped.begin(), {0xFEFF, 0});
        }
        std::size_t counted = 0;
        for (const platform::UnmappedCharacter& u : converted.unmapped) {
            for (; counted < u.offset; ++counted) utf8Line += part[counted] == '\n';
            if (utf8At + u.offset >= reportedUpTo) conversion.note(u.character, utf8Line);
        }
        for (; counted < part.size(); ++counted) utf8Line += part[counted] == '\n';
        utf8At += complete;
        reportedUpTo = std::max(reportedUpTo, utf8At);
        ready = std::move(converted.text);
        return 0;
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

void CsvTextConversion::note(char32_t character, std::uint64_t line) {
    if (unmapped.size() < kListed) unmapped.push_back({character, line});
    ++unmappedCount;
}

const CsvTextConversion* CsvFileKind::textConversion(const storage::FileDeclaration& file) const {
    const auto* state = dynamic_cast<const CsvState*>(file.kindState.get());
    return state ? &state->conversion : nullptr;
}

int CsvFileKind::createState(storage::FileDeclaration& file) {
    if (!file.keys.empty() || !file.memos.empty()) return kInvalidDeclaration;
    auto state = std::make_unique<CsvState>(m_textChunk);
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
        return outcome(s.chooseEncoding());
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
    case Op::SETfile: s.reader.restart(0); return outcome(s.writePending());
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

#include "interchange/conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "catalog/catalogue_declaration.h"
#include "catalog/fixed_fields.h"
#include "interchange/csv_file_kind.h"
#include "storage/committed_read.h"
#include "storage/tps/table_name.h"

namespace gl::interchange {

namespace {

using catalog::AlbumRecord;
using catalog::Text;
using storage::FileDeclaration;

constexpr int kInvalidFilename = 45;

enum class Direction { ToCsv, FromCsv };

// ASSIGNRECORD from a record's bytes (a record of another length: what
// there is of it).
void assignRecord(std::span<const std::uint8_t> from, AlbumRecord& to) {
    to.clear();
    std::memcpy(to.bytes().data(), from.data(), std::min(from.size(), AlbumRecord::kSize));
    to.GIVENTO.clear();
    to.DATEGIVEN.clear();
    to.LISTBYSTARS = 0;
}

// One run of either procedure: its declarations, records and path texts.
class Conversion {
public:
    Conversion(ConversionServices& services, Direction direction)
        : m_s(services), m_ops(services.ops), m_direction(direction) {}

    ConversionOutcome run(const ConversionRequest& request);

private:
    ConversionResult convert(const ConversionRequest& request);
    void reportSourceChanging(int attempts);
    // True (and the conversion to be run again) when another program
    // committed to the exported catalogue since the export began.
    bool sourceMoved() {
        if (m_sourceWatch && !m_sourceWatch->unchanged()) m_sourceChanged = true;
        return m_sourceChanged;
    }
    ConversionResult copyRecords(FileDeclaration& from, FileDeclaration& to, AlbumRecord& written);
    bool mayCreate(FileDeclaration& target);
    bool writeBesideTarget(FileDeclaration& target);
    ConversionResult finishTarget();
    std::string physicalPath(const FileDeclaration& file) const;
    void openSource(FileDeclaration& source);
    void closeAll();
    int CHECKERROR();
    ConversionResult failed() {
        m_outcome.errorCode = m_ops.ERRORCODE();
        return ConversionResult::Failed;
    }
    bool toCsv() const { return m_direction == Direction::ToCsv; }

    ConversionServices& m_s;
    storage::FileOps& m_ops;
    Direction m_direction;
    ConversionOutcome m_outcome;

    Text<kConversionPathWidth> SOURCENAME{};
    Text<kConversionPathWidth> TARGETNAME{};
    Text<kConversionPathWidth> CSVFILE{};
    Text<kConversionPathWidth> FILM1FILE{};
    AlbumRecord IN{};
    AlbumRecord CSV{};
    FileDeclaration SHELFWRIGHT1;
    FileDeclaration FILMCSV;
    // The new file is written beside the target and put in its place only
    // when complete; m_shownTarget is the name messages give it meanwhile.
    std::optional<os::FileReplacement> m_replacement;
    std::string m_shownTarget;
    // An export reads the catalogue beside the program that holds it, which
    // may commit meanwhile: the copy counts only when the catalogue's header
    // stayed as it was around it, else it is made again.
    std::optional<storage::CommitWatch> m_sourceWatch;
    bool m_sourceChanged = false;
    bool m_replaceConfirmed = false;
};

ConversionOutcome Conversion::run(const ConversionRequest& request) {
    CSV.clear();
    IN.clear();
    m_s.ui.progress.prepare(toCsv() ? "Converting File" : "Converting File from .CSV");
    ConversionRequest again = request;
    for (int attempt = 1;; ++attempt) {
        m_sourceChanged = false;
        m_outcome.result = convert(again);
        closeAll();
        // A conversion that did not finish leaves the target as it was.
        m_replacement.reset();
        if (!m_sourceChanged) break;
        if (attempt == storage::kCommittedReadAttempts) {
            reportSourceChanging(attempt);
            break;
        }
        // The same files again, without asking again.
        again.source = m_outcome.SOURCENAME;
        again.target = m_outcome.TARGETNAME;
        m_outcome.COUNT = 0;
        storage::pauseBeforeAttempt(attempt);
    }
    m_s.ui.progress.close();
    return m_outcome;
}

ConversionResult Conversion::convert(const ConversionRequest& request) {
    std::optional<std::string> chosen = request.source;
    if (!chosen) {
        chosen = toCsv()
                     ? m_s.ui.dialogs.chooseFile("Select File to Convert to .CSV", "GrooveLedger|*.GRV|ALL|*.*")
                     : m_s.ui.dialogs.chooseFile("Select File to Convert from .CSV", "Comma-Delimited|*.CSV|ALL|*.*");
    }
    if (!chosen) return ConversionResult::Cancelled;
    const std::string target = request.target.value_or(conversionTarget(*chosen, toCsv() ? ".CSV" : ".GRV"));
    m_outcome.SOURCENAME = *chosen;
    m_outcome.TARGETNAME = target;
    // A path cut to the width of the path texts would name another file.
    const std::string& tooLong = chosen->size() > kConversionPathWidth ? *chosen : target;
    if (tooLong.size() > kConversionPathWidth) {
        m_ops.errors().post(kInvalidFilename, "");
        m_s.ui.dialogs.reportError(m_ops.ERROR(), kInvalidFilename, tooLong);
        return failed();
    }
    SOURCENAME.set(*chosen);
    TARGETNAME.set(target);
    CSVFILE.set(toCsv() ? target : *chosen);
    FILM1FILE.set(toCsv() ? *chosen : target);

    SHELFWRIGHT1 = catalog::makeAlbumDeclaration(
        {"SHELFWRIGHT1", "IN", std::span<const char>(FILM1FILE.bytes), &IN, &m_s.catalogueKind, true, true});
    FILMCSV = catalog::makeAlbumDeclaration(
        {"FILMCSV", "CSV", std::span<const char>(CSVFILE.bytes), &CSV, &m_s.csvKind, false, toCsv()});
    FileDeclaration& source = toCsv() ? SHELFWRIGHT1 : FILMCSV;
    FileDeclaration& written = toCsv() ? FILMCSV : SHELFWRIGHT1;

    if (toCsv()) m_sourceWatch.emplace(m_s.files, physicalPath(source));
    openSource(source);
    if (m_ops.ERRORCODE() != 0 && sourceMoved()) return ConversionResult::Failed;
    if (CHECKERROR()) return failed();
    if (m_ops.SET(source) != 0) {
        if (sourceMoved()) return ConversionResult::Failed;
        CHECKERROR();
        return failed();
    }
    if (!mayCreate(written)) {
        return m_ops.ERRORCODE() != 0 ? failed() : ConversionResult::Declined;
    }
    if (!writeBesideTarget(written)) return failed();
    if (m_ops.CREATE(written) != 0 || m_ops.OPEN(written, storage::kProgramOpenMode) != 0) {
        CHECKERROR();
        return failed();
    }
    // A catalogue built under a temporary name takes the target's place only
    // once closed, so its commits need not reach the disk one by one; a kind
    // that cannot defer them flushes each, which is slower but as safe.
    if (m_replacement && !toCsv()) (void)m_ops.SEND(written, "DEFERFLUSH=ON");
    // Streaming only defers commits to the flush below; a catalogue that
    // cannot stream commits record by record, which is slower but as safe.
    (void)m_ops.STREAM(SHELFWRIGHT1);
    m_s.ui.progress.show();

    const ConversionResult copied = copyRecords(source, written, toCsv() ? CSV : IN);
    if (copied != ConversionResult::Done) return copied;
    // Every record came from one committed state of the source, or the copy
    // is made again.
    if (sourceMoved()) return ConversionResult::Failed;

    // The source was only read: there is nothing of it to flush that a
    // failure could lose.
    (void)m_ops.FLUSH(source);
    // What is still buffered reaches the disk here; losing it must not pass
    // for a finished conversion.
    if (m_ops.FLUSH(written) != 0) {
        CHECKERROR();
        return failed();
    }
    // A catalogue whose keys are not built must not take the target's
    // place: it would list nothing by any key.
    if (!toCsv() && m_ops.BUILD(written) != 0) {
        CHECKERROR();
        return failed();
    }
    if (m_ops.CLOSE(written) != 0) {
        CHECKERROR();
        return failed();
    }
    const ConversionResult finished = finishTarget();
    if (finished != ConversionResult::Done || toCsv()) return finished;
    if (const auto* csv = dynamic_cast<const CsvFileKind*>(&m_s.csvKind)) {
        if (const CsvTextConversion* conversion = csv->textConversion(FILMCSV)) {
            m_outcome.textNotice = textConversionNotice(*conversion);
            if (!m_outcome.textNotice.empty()) m_s.ui.dialogs.reportTextConversion(m_outcome.textNotice);
        }
    }
    return finished;
}

// The source is only read: opened for reading, keeping writers out while the
// conversion reads it. When a writer already holds it (the desktop program
// has it open), it is read beside that writer instead.
void Conversion::openSource(FileDeclaration& source) {
    // The caller looks at the error state the last open left.
    if (m_ops.OPEN(source, storage::kAccessRead | storage::kDenyWrite) == os::kAccessDenied) {
        (void)m_ops.OPEN(source, storage::kAccessRead | storage::kDenyNone);
    }
}

// Points the written declaration at a new temporary file beside the target.
// A target naming one table inside a file is written in place: the file's
// other tables must stay.
bool Conversion::writeBesideTarget(FileDeclaration& target) {
    const std::string path = physicalPath(target);
    m_shownTarget = target.name();
    if (&target == &SHELFWRIGHT1 && tps::splitTableName(target.name(), [this](const std::string& p) {
                                        return m_s.files.isDirectory(p);
                                    }).explicitTable) {
        return true;
    }
    m_replacement.emplace(m_s.files);
    const os::OsStatus begun = m_replacement->begin(path);
    auto& name = &target == &SHELFWRIGHT1 ? FILM1FILE : CSVFILE;
    if (begun.isOk() && m_replacement->temporaryPath().size() > kConversionPathWidth) {
        m_ops.errors().post(kInvalidFilename, target.label, m_shownTarget);
        CHECKERROR();
        return false;
    }
    if (!begun.isOk()) {
        m_ops.errors().post(begun.code(), target.label, m_shownTarget);
        CHECKERROR();
        return false;
    }
    name.set(m_replacement->temporaryPath());
    return true;
}

// Puts the complete new file in the target's place; on failure the target
// stays as it was and the temporary file goes.
ConversionResult Conversion::finishTarget() {
    if (!m_replacement) return ConversionResult::Done;
    const os::OsStatus finished = m_replacement->finish();
    m_replacement.reset();
    if (finished.isOk()) return ConversionResult::Done;
    m_ops.errors().post(finished.code(), toCsv() ? FILMCSV.label : SHELFWRIGHT1.label, m_shownTarget);
    CHECKERROR();
    return failed();
}

// The source's records come in record order as the scan hands them over
// (a catalogue's straight from its pages), each assigned to the written
// record and appended.
ConversionResult Conversion::copyRecords(FileDeclaration& from, FileDeclaration& to, AlbumRecord& written) {
    bool appendFailed = false;
    const int read =
        m_ops.scanRecords(from, storage::ScanOrder::Record, [&](std::int32_t, std::span<const std::uint8_t> record) {
            if (toCsv()) m_s.ui.sound.beep();
            assignRecord(record, written);
            if (m_ops.APPEND(to) != 0) {
                appendFailed = true;
                return false;
            }
            ++m_outcome.COUNT;
            m_s.ui.progress.setCount(m_outcome.COUNT);
            return true;
        });
    if (appendFailed) {
        CHECKERROR();
        return failed();
    }
    if (read != 0) {
        // A page read while the holder's commit rewrote it: read again.
        if (sourceMoved()) return ConversionResult::Failed;
        CHECKERROR();
        return failed();
    }
    return ConversionResult::Done;
}

// The file a declaration's name stands for. A catalogue name may carry a
// table name after "\!" and gets the default extension when it has none.
std::string Conversion::physicalPath(const FileDeclaration& file) const {
    if (&file == &FILMCSV) return file.name();
    const tps::TableName name =
        tps::splitTableName(file.name(), [this](const std::string& p) { return m_s.files.isDirectory(p); });
    return m_s.files.fullPath(tps::withDefaultExtension(name.filePart));
}

bool Conversion::mayCreate(FileDeclaration& target) {
    const std::string path = physicalPath(target);
    // The engine resolves names without regard to case, so a target that
    // differs only in case from a file this program holds open (the
    // catalogue of the main window) would re-create that file.
    if (m_s.catalogueKind.holdsOpen(path) || m_s.csvKind.holdsOpen(path)) {
        m_s.ui.dialogs.reportError(openTargetText(path), 0, path);
        return false;
    }
    if (!m_s.files.exists(path)) return true;
    // An open denying everyone else fails while any program has the file
    // open, this one included.
    os::File probe;
    const os::OsStatus held = m_s.files.open(path, os::kAccessRead | os::kShareDenyAll, probe);
    probe.close();
    if (!held.isOk()) {
        m_ops.errors().post(held.code(), target.label, target.name());
        CHECKERROR();
        return false;
    }
    m_ops.errors().clear();
    if (m_replaceConfirmed) return true;
    m_replaceConfirmed = m_s.ui.dialogs.confirmReplace(path);
    return m_replaceConfirmed;
}

void Conversion::closeAll() {
    for (FileDeclaration* file : {&SHELFWRIGHT1, &FILMCSV}) {
        // On the way out after a failure already reported, or after the
        // target's checked close: the source was only read.
        if (file->state & storage::kOpen) (void)m_ops.CLOSE(*file);
    }
}

void Conversion::reportSourceChanging(int attempts) {
    m_outcome.result = ConversionResult::Failed;
    m_outcome.errorCode = 0;
    m_s.ui.dialogs.reportError(sourceChangingText(SOURCENAME.str(), attempts), 0, SOURCENAME.str());
}

int Conversion::CHECKERROR() {
    const int code = m_ops.ERRORCODE();
    if (code == 0) return 0;
    const std::string& failing = m_ops.ERRORFILE();
    const bool sourceFailed = failing == (toCsv() ? SHELFWRIGHT1.label : FILMCSV.label);
    std::string path = failing == SHELFWRIGHT1.label ? FILM1FILE.str() : CSVFILE.str();
    // The file being written has a temporary name; the user knows it by
    // the target's, and so do the messages.
    if (!sourceFailed && !m_shownTarget.empty()) {
        path = m_shownTarget;
        if (m_ops.ERRORPATH() != m_shownTarget) m_ops.errors().post(code, failing, m_shownTarget);
    }
    m_s.ui.dialogs.reportError(storage::errorMessage(m_ops.errors()), code, path);
    return code;
}

}  // namespace

ConversionOutcome TOCSV(ConversionServices& services, const ConversionRequest& request) {
    return Conversion(services, Direction::ToCsv).run(request);
}

ConversionOutcome FROMCSV(ConversionServices& services, const ConversionRequest& request) {
    return Conversion(services, Direction::FromCsv).run(request);
}

std::string sourceChangingText(const std::string& path, int attempts) {
    return path + " changed while it was read, " + std::to_string(attempts) +
           " times in a row (another program is saving to it); nothing was written. Try again when it is not saving.";
}

std::string openTargetText(const std::string& path) {
    return path +
           " is the catalogue open in GrooveLedger and is not replaced. Convert to another name, or open "
           "another catalogue first.";
}

std::string conversionTarget(std::string_view source, std::string_view extension) {
    const std::size_t nameStart =
        source.find_last_of("/\\") == std::string_view::npos ? 0 : source.find_last_of("/\\") + 1;
    const std::size_t dot = source.find_last_of('.');
    const std::size_t keep = dot != std::string_view::npos && dot >= nameStart ? dot : source.size();
    return std::string(source.substr(0, keep)) + std::string(extension);
}

std::string textConversionNotice(const CsvTextConversion& conversion) {
    if (conversion.unmappedCount == 0) return {};
    const bool one = conversion.unmappedCount == 1;
    std::string text = "The file was read as UTF-8. " + std::to_string(conversion.unmappedCount) +
                       (one ? " character has" : " characters have") + " no Windows-1252 form and " +
                       (one ? "was" : "were") + " stored as \"?\":";
    char code[16];
    for (std::size_t i = 0; i < conversion.unmapped.size(); ++i) {
        const CsvTextConversion::Unmapped& u = conversion.unmapped[i];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u.character));
        text += (i == 0 ? " " : ", ") + std::string(code) + " on line " + std::to_string(u.line);
    }
    if (conversion.unmappedCount > conversion.unmapped.size()) text += ", ...";
    return text + ".";
}

void ASSIGNRECORD(const AlbumRecord& from, AlbumRecord& to) { assignRecord(from.bytes(), to); }

}  // namespace gl::interchange

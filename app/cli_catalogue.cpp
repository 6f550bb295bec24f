/*
 * Carries out the command-line work that reads a catalogue: checking and repairing keys, backup,
 * listing, statistics and loans. Check, list, statistics and loans wrap their reading in a `pass`
 * and hand it to readSettled, which repeats the pass until it has seen one committed state. A pass
 * therefore starts by clearing what it collected, opens its own OpenCatalogue and leaves output
 * and error text in variables of the command, to be printed after the last pass. Statistics and
 * loans share scanListedAlbums for this. Results go to `out`, failures to `err`, and the return
 * value is the exit status.
 */
#include "app/cli_catalogue.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "app/cli_tool.h"
#include "app/collection_output.h"
#include "catalog/album_record.h"
#include "catalog/backups.h"
#include "catalog/catalogue_declaration.h"
#include "catalog/catalogue_scan.h"
#include "catalog/collection_stats.h"
#include "catalog/loans.h"
#include "catalog/open_problem.h"
#include "catalog/startup_paths.h"
#include "platform/code_page.h"
#include "platform/os/date_serial.h"
#include "platform/os/os_file.h"
#include "platform/os/settings.h"
#include "storage/committed_read.h"
#include "storage/file_ops.h"
#include "storage/tps/table_name.h"
#include "storage/tps_kind.h"
#include "storage/tps_table.h"

namespace gl::app {

namespace {

// Error codes the commands tell apart: 33 ends a listing normally, 47 makes the check call the
// definition different, and 90 gives a failed open in the check the exit status kExitFailed
// instead of kExitUsage.
constexpr int kEndOfFile = 33;
constexpr int kInvalidDeclaration = 47;
constexpr int kFileSystemError = 90;

std::string physicalPath(const os::FileSystem& files, const std::string& name);

// One catalogue opened through the operation frame, closed when it goes.
class OpenCatalogue {
public:
    explicit OpenCatalogue(const std::string& path) : m_name(path) {
        // The declaration is given a span over m_name and the addresses of MOV and m_kind, so it
        // refers into this object. Copying or moving an OpenCatalogue would leave it pointing at
        // the old one.
        m_file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(m_name.data(), m_name.size()), &MOV, &m_kind, true, false});
    }
    ~OpenCatalogue() {
        // Only read: nothing a failing close could lose.
        if (m_file.state & storage::kOpen) (void)m_ops.CLOSE(m_file);
    }

    // Opens for reading, keeping writers out; when a writer already holds
    // the catalogue (the desktop program), reads beside it.
    bool open() {
        // A return of false leaves the error state of the last OPEN in m_ops, which errorLine()
        // turns into text. Only kAccessDenied leads to the second try; any other code is final.
        // With a writer active, the first OPEN returns kAccessDenied and the second, which denies
        // others nothing, decides the result.
        const int opened = m_ops.OPEN(m_file, storage::kAccessRead | storage::kDenyWrite);
        if (opened != os::kAccessDenied) return opened == 0;
        return m_ops.OPEN(m_file, storage::kAccessRead | storage::kDenyNone) == 0;
    }
    // The error state as one line, in the engine's "Access Denied (5)" form
    // (its texts are code-page text; the terminal reads UTF-8).
    std::string errorLine() const {
        return "grooveledger: " + m_name + ": " + platform::codePageToUtf8(storage::errorMessage(m_ops.errors())) +
               " (" + std::to_string(m_ops.ERRORCODE()) + ")" + whatIsWrong() + "\n";
    }

    storage::FileOps& ops() { return m_ops; }
    storage::FileDeclaration& file() { return m_file; }

private:
    // "File Not Found" of a file that is there: it holds no catalogue table,
    // because it is empty or its header or tree are damaged.
    std::string whatIsWrong() const {
        const std::string detail = catalog::openProblemDetail(m_ops.ERRORCODE(), physicalPath(m_files, m_name));
        return detail.empty() ? detail : ": " + detail;
    }

public:
    storage::TpsFileKind& kind() { return m_kind; }
    const std::string& name() const { return m_name; }
    catalog::AlbumRecord MOV{};

private:
    std::string m_name;
    os::FileSystem m_files;
    // m_kind is built from m_files, so m_files has to stay declared above it. The destructor's
    // CLOSE runs before any of these members goes.
    storage::TpsFileKind m_kind{m_files};
    storage::FileOps m_ops;
    storage::FileDeclaration m_file;
};

// The file a catalogue name stands for (a table name after "\!" dropped, the
// default extension added).
std::string physicalPath(const os::FileSystem& files, const std::string& name) {
    const tps::TableName split =
        tps::splitTableName(name, [&files](const std::string& p) { return files.isDirectory(p); });
    return files.fullPath(tps::withDefaultExtension(split.filePart));
}

// Runs `pass` until it has read one committed state of the catalogue; false
// (with the reason on `err`) when writers kept changing it.
bool readSettled(const std::string& path, const std::function<bool()>& pass, bool& passOk, std::FILE* err) {
    const os::FileSystem files;
    // There are two answers here. The return value says whether the reading settled; passOk says
    // whether the pass itself succeeded, and it matters only when the return value is true. A
    // settled pass that failed prints nothing here, so the caller prints the reason it saved.
    const storage::CommittedRead read = storage::readOneCommittedState(files, physicalPath(files, path), pass);
    passOk = read.passOk;
    if (read.settled) return true;
    std::fprintf(err,
                 "grooveledger: %s: the catalogue changed while it was read, %d times in a row; "
                 "try again when no program is saving to it\n",
                 path.c_str(), read.attempts);
    return false;
}

// Position of a key by its name without prefix, or -1.
int keyByName(const storage::FileDeclaration& file, const std::string& name) {
    for (std::size_t i = 0; i < file.keys.size(); ++i) {
        const std::string& label = file.keys[i].label;
        // Without a colon, find gives npos, and npos + 1 wraps round to 0, so the whole label is
        // kept. In "MOV:TITLE" the colon is at 3 and the name starts at 4.
        const std::string bare = label.substr(label.find(':') + 1);
        if (strcasecmp(bare.c_str(), name.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

// A field's text without the blanks that pad it.
template <std::size_t N>
std::string_view unpadded(const catalog::Text<N>& field) {
    std::string_view text = field.raw();
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

template <typename Number>
void appendNumber(std::string& listing, Number number) {
    // 24 characters hold the longest 64-bit number: -9223372036854775808 takes 20. to_chars writes
    // no closing zero, so the text ends at the pointer it returns.
    char digits[24];
    listing.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// One line per album, appended piece by piece: a listing of 100,000 albums
// would otherwise build some ten temporary strings per line.
void appendRecord(std::string& listing, std::int32_t pointer, const catalog::AlbumRecord& record) {
    appendNumber(listing, pointer);
    listing += '\t';
    appendNumber(listing, record.DELETED);
    // Album text is code-page text; the terminal reads UTF-8.
    for (const std::string_view text : {unpadded(record.TITLE), unpadded(record.ARTIST), unpadded(record.CATEGORY)}) {
        listing += '\t';
        listing += platform::codePageToUtf8(text);
    }
    listing += '\n';
}

// The key names without prefix, joined by ", ".
std::string keyNames(const storage::FileDeclaration& file, const std::vector<int>& keys) {
    std::string names;
    for (const int key : keys) {
        const std::string& label = file.keys[static_cast<std::size_t>(key)].label;
        names += (names.empty() ? "" : ", ") + label.substr(label.find(':') + 1);
    }
    return names;
}

// Builds the keys an interrupted import or build left incomplete; false with
// the reason on `err` when the catalogue cannot be opened or built.
bool repairKeys(const std::string& path, std::FILE* out, std::FILE* err) {
    OpenCatalogue catalogue(path);
    storage::FileOps& ops = catalogue.ops();
    // Opened in the program's own mode, not the read-only one of open(), because BUILD changes the
    // file.
    int failed = ops.OPEN(catalogue.file(), storage::kProgramOpenMode);
    std::vector<int> unbuilt;
    if (failed == 0 && !catalogue.kind().unbuiltKeys(catalogue.file(), unbuilt).isOk()) {
        std::fprintf(err, "grooveledger: %s: its keys cannot be read\n", path.c_str());
        return false;
    }
    // Each later step runs only while `failed` is 0, so errorLine() below speaks of the first step
    // that went wrong. With no unbuilt key, BUILD and the explicit CLOSE are left out and the
    // destructor closes the file.
    if (failed == 0 && !unbuilt.empty()) failed = ops.BUILD(catalogue.file());
    // After a build the file is closed here and not in the destructor, because the destructor
    // drops the result of CLOSE, and a failed close has to be reported once something was written.
    if (failed == 0 && !unbuilt.empty()) failed = ops.CLOSE(catalogue.file());
    if (failed != 0) {
        std::fputs(catalogue.errorLine().c_str(), err);
        return false;
    }
    if (!unbuilt.empty())
        std::fprintf(out, "%s: built %s\n", path.c_str(), keyNames(catalogue.file(), unbuilt).c_str());
    return true;
}

}  // namespace

int checkCatalogue(const std::string& path, bool repair, std::FILE* out, std::FILE* err) {
    if (repair && !repairKeys(path, out, err)) return kExitFailed;
    std::string report;
    std::string failure;
    int exitStatus = kExitDone;
    const auto pass = [&]() -> bool {
        report.clear();
        failure.clear();
        OpenCatalogue catalogue(path);
        if (!catalogue.open()) {
            failure = catalogue.errorLine();
            const int code = catalogue.ops().ERRORCODE();
            // A definition that differs is a finding, not a failure to check: the pass succeeds,
            // the error line goes to `err` and the "not sound" line to `out`.
            if (code == kInvalidDeclaration) {
                report = path + ": not sound: its definition differs from the catalogue declaration\n";
                exitStatus = kExitFailed;
                return true;
            }
            exitStatus = code == kFileSystemError ? kExitFailed : kExitUsage;
            return false;
        }
        storage::TableCheckReport found;
        const tps::TpsStatus status = catalogue.kind().checkTable(catalogue.file(), found);
        if (!status.isOk()) {
            failure = "grooveledger: " + path + ": " + storage::errorText(status.errorCode()) + " (" +
                      std::to_string(status.errorCode()) + ")\n";
            exitStatus = status.isInternal() ? kExitFailed : kExitUsage;
            return false;
        }
        const std::int32_t records = catalogue.ops().RECORDS(catalogue.file());
        report = path + ": " + std::to_string(records) + " records, " + std::to_string(catalogue.file().keys.size()) +
                 " keys\n";
        for (const std::string& warning : found.warnings) report += "warning: " + warning + "\n";
        // Unbuilt keys are asked about before found.ok, so this case gets the advice to repair
        // even if a violation was found too.
        if (!found.unbuiltKeys.empty()) {
            report += "not sound: keys not built: " + keyNames(catalogue.file(), found.unbuiltKeys) +
                      " (an import or key build was cut short; \"grooveledger check --repair\" builds them)\n";
            exitStatus = kExitFailed;
        } else if (!found.ok) {
            report += "not sound: " + found.violation + "\n";
            exitStatus = kExitFailed;
        } else {
            report += "sound: tree, regions, counts, keys and definition agree\n";
            // Set although the status started as kExitDone, because an earlier pass that was
            // repeated may have left kExitFailed.
            exitStatus = kExitDone;
        }
        return true;
    };
    bool passOk = false;
    if (!readSettled(path, pass, passOk, err)) return kExitFailed;
    std::fputs(failure.c_str(), err);
    std::fputs(report.c_str(), out);
    return exitStatus;
}

int backupCatalogue(const std::string& path, const std::optional<std::string>& to, std::FILE* out, std::FILE* err) {
    const os::FileSystem files;
    catalog::BackupRequest request;
    request.catalogue = physicalPath(files, path);
    request.folder = to ? std::filesystem::path(*to) : catalog::defaultBackupFolder(catalog::startupFolders().working);
    request.keep = catalog::backupsToKeep(os::SettingsFiles{});
    if (!files.exists(request.catalogue)) {
        std::fprintf(err, "grooveledger: %s: %s (%d)\n", path.c_str(), storage::errorText(os::kFileNotFound).c_str(),
                     os::kFileNotFound);
        return kExitFailed;
    }
    std::filesystem::path made;
    if (const os::OsStatus status = catalog::makeBackup(files, request, made); !status.isOk()) {
        storage::ErrorState problem;
        problem.post(status.code(), "BACKUP", made.string());
        std::fprintf(err, "grooveledger: %s: %s (%d)\n", made.string().c_str(), problem.ERROR().c_str(), status.code());
        return kExitFailed;
    }
    std::fprintf(out, "backup written to %s\n", made.string().c_str());
    return kExitDone;
}

int listCatalogue(const ListRequest& request, std::FILE* out, std::FILE* err) {
    int key = -1;
    if (request.key) {
        OpenCatalogue declared(request.path);
        // This catalogue is not opened: the keys come from the declaration, so a mistyped name is
        // answered before the file is read, and the destructor finds nothing to close.
        key = keyByName(declared.file(), *request.key);
        if (key < 0) {
            std::fprintf(err, "grooveledger: no key named %s; the keys are:", request.key->c_str());
            for (const storage::KeyDeclaration& k : declared.file().keys) {
                std::fprintf(err, " %s", k.label.substr(k.label.find(':') + 1).c_str());
            }
            std::fprintf(err, "\n");
            return kExitUsage;
        }
    }
    std::string listing;
    std::string failure;
    const auto pass = [&]() -> bool {
        listing.clear();
        failure.clear();
        OpenCatalogue catalogue(request.path);
        if (!catalogue.open()) {
            failure = catalogue.errorLine();
            return false;
        }
        storage::FileOps& ops = catalogue.ops();
        storage::FileDeclaration& file = catalogue.file();
        // The header record is the first in record-number order.
        const int first = ops.SET(file) == 0 ? ops.NEXT(file) : ops.ERRORCODE();
        // An empty file ends at once and leaves `header` at 0. That end-of-file code passes the
        // check below, while any other error stops the listing.
        const std::int32_t header = first == 0 ? ops.POINTER(file) : 0;
        if (ops.ERRORCODE() != 0 && ops.ERRORCODE() != kEndOfFile) {
            failure = catalogue.errorLine();
            return false;
        }
        if (key >= 0) {
            // An incomplete key would list only some albums, as if the rest
            // were not there.
            std::vector<int> unbuilt;
            if (!catalogue.kind().unbuiltKeys(file, unbuilt).isOk() ||
                std::find(unbuilt.begin(), unbuilt.end(), key) != unbuilt.end()) {
                failure = "grooveledger: " + request.path + ": the key " + *request.key +
                          " is not built; run \"grooveledger check --repair " + request.path + "\"\n";
                return false;
            }
        }
        // Starts the order anew, since looking for the header record has already moved the file on
        // by one.
        if ((key >= 0 ? ops.SETKEY(file, key) : ops.SET(file)) != 0) {
            failure = catalogue.errorLine();
            return false;
        }
        // Only the end of the file ends the listing: any other failure, of
        // the read or of what follows it, fails the whole command.
        for (;;) {
            const int read = ops.call(storage::Op::NEXT, file);
            if (read == kEndOfFile) return true;
            std::int32_t pointer = 0;
            // POINTER is asked only after a good read, but ERRORCODE() is checked in both cases,
            // so a failing NEXT and a failing POINTER leave by the same return.
            if (read == 0) pointer = ops.POINTER(file);
            if (ops.ERRORCODE() != 0) {
                failure = catalogue.errorLine();
                return false;
            }
            // Without `all`, a record with DELETED 0 is still left out if its number is that of
            // the header. In key order the header can turn up anywhere, so its number has to be
            // known beforehand.
            if (!request.all && (pointer == header || catalogue.MOV.DELETED != 0)) continue;
            appendRecord(listing, pointer, catalogue.MOV);
        }
    };
    bool passOk = false;
    if (!readSettled(request.path, pass, passOk, err)) return kExitFailed;
    if (!passOk) {
        std::fputs(failure.c_str(), err);
        return kExitFailed;
    }
    std::fputs(listing.c_str(), out);
    return kExitDone;
}

int scanListedAlbums(const std::string& path, const std::function<void()>& begin, const catalog::AlbumVisitor& visit,
                     std::FILE* err) {
    std::string failure;
    const auto pass = [&]() -> bool {
        failure.clear();
        begin();
        OpenCatalogue catalogue(path);
        // If the open fails, the scan is not tried and errorLine() describes the open. When the
        // scan fails, `visit` may already have seen some albums, so callers have to look at the
        // status before they use what they collected.
        if (!catalogue.open() ||
            catalog::forEachListedAlbum(catalogue.ops(), catalogue.file(), catalogue.MOV, visit) != 0) {
            failure = catalogue.errorLine();
            return false;
        }
        return true;
    };
    bool passOk = false;
    if (!readSettled(path, pass, passOk, err)) return kExitFailed;
    if (!passOk) {
        std::fputs(failure.c_str(), err);
        return kExitFailed;
    }
    return kExitDone;
}

int statsCatalogue(const std::string& path, bool json, std::FILE* out, std::FILE* err) {
    catalog::StatisticsTally tally;
    // The first callback empties the tally for every pass; otherwise a repeated pass would count
    // its albums twice.
    const int status = scanListedAlbums(
        path, [&tally] { tally = {}; }, [&tally](std::int32_t, const catalog::AlbumRecord& album) { tally.add(album); },
        err);
    if (status != kExitDone) return status;
    const std::string text = json ? statisticsJson(tally.result()) : statisticsText(tally.result());
    std::fputs(platform::codePageToUtf8(text).c_str(), out);
    return kExitDone;
}

int loansCatalogue(const std::string& path, std::optional<int> overdueDays, std::FILE* out, std::FILE* err) {
    // The date is taken once, so each pass and each album is measured against the same day, even
    // across midnight.
    const std::int32_t today = os::nowStamp().date;
    // A given overdueDays does two things: it replaces the limit from the settings and, below,
    // keeps only overdue loans. With 30, the limit is 30 and loans not overdue by it are dropped;
    // without it, the limit from the settings only marks loans and all of them are listed.
    const int limit = overdueDays.value_or(catalog::overdueDaysSetting(os::SettingsFiles()));
    std::vector<catalog::Loan> loans;
    const int status = scanListedAlbums(
        path, [&loans] { loans.clear(); },
        [&](std::int32_t pointer, const catalog::AlbumRecord& album) {
            if (auto loan = catalog::loanOf(album, pointer, today, limit); loan && (!overdueDays || loan->overdue)) {
                loans.push_back(std::move(*loan));
            }
        },
        err);
    if (status != kExitDone) return status;
    catalog::sortOldestFirst(loans);
    std::fputs(platform::codePageToUtf8(loansText(loans)).c_str(), out);
    return kExitDone;
}

}  // namespace gl::app

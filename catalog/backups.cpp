/*
 * Makes, lists, prunes and restores dated copies of a catalogue. The file name is the only record
 * of which catalogue a backup belongs to and when it was taken, so naming, recognising, sorting
 * and displaying all depend on the same fixed-width stamp. makeBackup and restoreBackup both go
 * through copyToBackup first and prune only after everything before it has succeeded. RunBackups
 * sits on top and remembers which catalogues this run has already dealt with.
 */
#include "catalog/backups.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "catalog/catalogue_declaration.h"
#include "catalog/program_state.h"
#include "catalog/startup_catalogue.h"
#include "storage/committed_read.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"

namespace gl::catalog {

namespace {

constexpr const char* kSettingsFile = "grooveledger.ini";
constexpr const char* kBackupExtension = ".grv";
// Eight date digits, a dash and six time digits; stampOf, isBackupName and backupTakenText must
// agree on this shape.
constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS

// "NAME-" of the backups of a catalogue: its file name without extension.
std::string backupPrefix(const std::string& catalogue) {
    // The folder and extension are dropped, so "data/Rock.grv" gives "Rock-".
    return std::filesystem::path(catalogue).stem().string() + "-";
}

// The moment as YYYYMMDD-HHMMSS in local time.
std::string stampOf(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Whether `name` is PREFIX + YYYYMMDD-HHMMSS + ".grv".
bool isBackupName(const std::string& name, const std::string& prefix) {
    const std::string suffix = kBackupExtension;
    // The exact length keeps "Rock-Live-20261221-091545.grv" from counting as a backup of "Rock",
    // although it starts with "Rock-". It also keeps the index in the loop below within the name.
    if (name.size() != prefix.size() + kStampLength + suffix.size() || name.rfind(prefix, 0) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (std::size_t i = 0; i < kStampLength; ++i) {
        const char c = name[prefix.size() + i];
        // Index 8 is the dash between date and time. The other places need only be digits; whether
        // they form a real date is not checked.
        if (i == 8 ? c != '-' : (c < '0' || c > '9')) return false;
    }
    return true;
}

// Copies the catalogue to a new dated name in the folder, from one committed
// state of it.
os::OsStatus copyToBackup(const os::FileSystem& files, const BackupRequest& request, std::filesystem::path& made,
                          const os::FileSystem::CopyProgress& progress) {
    std::error_code failed;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(request.folder, failed);
    if (failed) return os::OsStatus::fromErrno(failed.value());
    // Two backups in one second (the one before a restore just after the
    // first change's) must not replace each other.
    auto at = request.at;
    do {
        // If the name for 09:15:45 is taken, the next pass tries 09:15:46, and so on until one is
        // free. The path is handed out before the copy starts, so callers should rely on it only
        // when the status is a success.
        made = request.folder / (backupPrefix(request.catalogue) + stampOf(at) + kBackupExtension);
        at += std::chrono::seconds(1);
    } while (files.exists(made.string()));
    // A copy taken while a commit rewrites pages would be a state that never
    // existed: copy again until the catalogue stood still around one copy.
    os::OsStatus copied;
    // The callback may run more than once, each time over the same target name, and `copied` keeps
    // the status of the latest attempt.
    const storage::CommittedRead read = storage::readOneCommittedState(files, request.catalogue, [&] {
        copied = files.copyFile(request.catalogue, made.string(), progress);
        return copied.isOk();
    });
    // Checked before `settled`, so that a failed copy reports its own error rather than access
    // denied.
    if (!copied.isOk()) return copied;
    // The copy itself worked, but the catalogue never stood still around it, so the file is
    // dropped instead of being left among the valid backups.
    if (!read.settled) {
        (void)files.removeFile(made.string());
        return os::OsStatus::failure(os::kAccessDenied);
    }
    return os::OsStatus::success();
}

void removeBeyondKept(const os::FileSystem& files, const BackupRequest& request) {
    const std::vector<std::filesystem::path> backups = backupsOf(request.folder, request.catalogue);
    // The list is newest first, so the entries from index `keep` on are the oldest: with 5 backups
    // and a keep of 3, indexes 3 and 4 go. A keep below 1 counts as 1, so the newest one stays.
    for (std::size_t i = static_cast<std::size_t>(std::max(request.keep, 1)); i < backups.size(); ++i) {
        (void)files.removeFile(backups[i].string());
    }
}

}  // namespace

std::filesystem::path defaultBackupFolder(const std::filesystem::path& dataFolder) { return dataFolder / "backups"; }

int backupsToKeep(const os::SettingsFiles& settings) {
    const std::string text = settings.readEntry(kBackupsSection, kBackupsKeepEntry, "", kSettingsFile);
    int keep = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), keep);
    // The whole text has to be the number: an empty entry, "10x" or "10 " falls back to the
    // default, as does a value out of range.
    if (problem != std::errc() || end != text.data() + text.size() || keep < 1 || keep > 1000) return kBackupsKept;
    return keep;
}

std::vector<std::filesystem::path> backupsOf(const std::filesystem::path& folder, const std::string& catalogue) {
    std::vector<std::filesystem::path> found;
    std::error_code unreadable;
    const std::string prefix = backupPrefix(catalogue);
    // A missing or unreadable folder yields an empty iterator, and so an empty list rather than an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
        // The names that pass share one prefix and one length, which is what lets the sort below
        // compare them as plain text.
        if (entry.is_regular_file() && isBackupName(entry.path().filename().string(), prefix)) {
            found.push_back(entry.path());
        }
    }
    // The stamp sorts as the time does.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.filename() > b.filename(); });
    return found;
}

std::string backupTakenText(const std::filesystem::path& backup) {
    const std::string stem = backup.stem().string();
    if (stem.size() < kStampLength) return {};
    // Counted from the end, so dashes in the catalogue's own name do no harm:
    // "Rock-Live-20261221-091545" leaves "20261221-091545". Index 8, the dash, is skipped when the
    // parts are joined.
    const std::string s = stem.substr(stem.size() - kStampLength);
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(9, 2) + ":" + s.substr(11, 2) +
           ":" + s.substr(13, 2);
}

std::optional<std::int32_t> backupAlbumCount(const std::filesystem::path& backup) {
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    ProgramState state;
    // The declaration is made from this local state, so the program's own state is left alone.
    state.SHELFWRIGHTFILE.set(backup.string());
    storage::FileDeclaration file = makeShelfwright(state, &kind);
    storage::FileOps ops;
    if (ops.OPEN(file, storage::kAccessRead | storage::kDenyNone) != 0) return std::nullopt;
    const std::int32_t records = ops.RECORDS(file);
    // Asked before CLOSE, so that the answer is about RECORDS and not about closing.
    const bool counted = ops.ERRORCODE() == 0;
    (void)ops.CLOSE(file);  // only read
    if (!counted) return std::nullopt;
    // One record is the header, so 41 records mean 40 albums; an empty file gives 0, not -1.
    return std::max(0, records - 1);
}

os::OsStatus makeBackup(const os::FileSystem& files, const BackupRequest& request, std::filesystem::path& made,
                        const os::FileSystem::CopyProgress& progress) {
    const os::OsStatus copied = copyToBackup(files, request, made, progress);
    // Pruning waits for a good copy, so a failed backup costs no older one.
    if (copied.isOk()) removeBeyondKept(files, request);
    return copied;
}

os::OsStatus restoreBackup(const os::FileSystem& files, const BackupRequest& request,
                           const std::filesystem::path& backup, std::filesystem::path& made,
                           const os::FileSystem::CopyProgress& progress) {
    // Tested first, so that a missing backup does not leave a needless copy of the catalogue
    // behind.
    if (!files.exists(backup.string())) return os::OsStatus::failure(os::kFileNotFound);
    if (const os::OsStatus copied = copyToBackup(files, request, made, progress); !copied.isOk()) return copied;
    // The chosen backup may be the oldest: nothing is removed before it is in place.
    const os::OsStatus restored = files.copyFile(backup.string(), request.catalogue, progress);
    // The restored backup may itself go now: with a keep of 10 and ten backups present, the copy
    // just made is the eleventh and the oldest is removed.
    if (restored.isOk()) removeBeyondKept(files, request);
    return restored;
}

std::string RunBackups::identity(const std::string& catalogue) const {
    std::error_code unknown;
    // Relative paths, dots and symbolic links are resolved, so two spellings of one file count as
    // the same catalogue. If that fails, the path is used as given.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(catalogue, unknown);
    return unknown ? catalogue : resolved.string();
}

os::OsStatus RunBackups::beforeFirstChange(const os::FileSystem& files, const std::string& catalogue,
                                           std::filesystem::path& made, const os::FileSystem::CopyProgress& progress) {
    made.clear();
    // The insert both tests and marks: `second` is false when the catalogue was already in the
    // set.
    if (!m_copied.insert(identity(catalogue)).second) return os::OsStatus::success();
    return makeBackup(files, {catalogue, m_folder, std::chrono::system_clock::now(), m_keep}, made, progress);
}

os::OsStatus RunBackups::restore(const os::FileSystem& files, const std::string& catalogue,
                                 const std::filesystem::path& backup, std::filesystem::path& made,
                                 const os::FileSystem::CopyProgress& progress) {
    // restoreBackup copies the catalogue as it is, so the first change afterwards needs no further
    // copy.
    m_copied.insert(identity(catalogue));
    return restoreBackup(files, {catalogue, m_folder, std::chrono::system_clock::now(), m_keep}, backup, made,
                         progress);
}

}  // namespace gl::catalog

#include "catalog/backups.h"

#include <algorithm>
#include <ctime>

#include "storage/committed_read.h"

namespace gl::catalog {

namespace {

// "NAME-" of the backups of a catalogue: its file name without extension.
std::string backupPrefix(const std::string& catalogue) {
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
    const std::string suffix = ".grv";
    if (name.size() != prefix.size() + 15 + suffix.size() || name.rfind(prefix, 0) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (std::size_t i = 0; i < 15; ++i) {
        const char c = name[prefix.size() + i];
        if (i == 8 ? c != '-' : (c < '0' || c > '9')) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path defaultBackupFolder(const std::filesystem::path& dataFolder) { return dataFolder / "backups"; }

std::vector<std::filesystem::path> backupsOf(const std::filesystem::path& folder, const std::string& catalogue) {
    std::vector<std::filesystem::path> found;
    std::error_code unreadable;
    const std::string prefix = backupPrefix(catalogue);
    for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
        if (entry.is_regular_file() && isBackupName(entry.path().filename().string(), prefix)) {
            found.push_back(entry.path());
        }
    }
    // The stamp sorts as the time does.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.filename() > b.filename(); });
    return found;
}

os::OsStatus makeBackup(const os::FileSystem& files, const BackupRequest& request, std::filesystem::path& made) {
    std::error_code failed;
    std::filesystem::create_directories(request.folder, failed);
    if (failed) return os::OsStatus::fromErrno(failed.value());
    made = request.folder / (backupPrefix(request.catalogue) + stampOf(request.at) + ".grv");
    // A copy taken while a commit rewrites pages would be a state that never
    // existed: copy again until the catalogue stood still around one copy.
    os::OsStatus copied;
    const storage::CommittedRead read = storage::readOneCommittedState(files, request.catalogue, [&] {
        copied = files.copyFile(request.catalogue, made.string());
        return copied.isOk();
    });
    if (!copied.isOk()) return copied;
    if (!read.settled) {
        (void)files.removeFile(made.string());
        return os::OsStatus::failure(os::kAccessDenied);
    }
    const std::vector<std::filesystem::path> backups = backupsOf(request.folder, request.catalogue);
    for (std::size_t i = static_cast<std::size_t>(std::max(request.keep, 1)); i < backups.size(); ++i) {
        (void)files.removeFile(backups[i].string());
    }
    return os::OsStatus::success();
}

}  // namespace gl::catalog

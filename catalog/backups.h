// Backups of a catalogue: whole copies in a backups folder (by default
// "backups" in the data folder), named NAME-YYYYMMDD-HHMMSS.grv after the
// catalogue and the moment of the copy, the newest `keep` of them kept. Each
// copy is made beside its final name and renamed into place when complete,
// and is taken from one committed state of the catalogue even while another
// program saves to it.
//
// The desktop copies each catalogue before the first change of a run
// (RunBackups), and File > Restore from Backup... puts a backup in the
// catalogue's place after copying the catalogue as it is, so that a restore
// is undone by restoring that copy.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/os_file.h"
#include "platform/os/settings.h"

namespace gl::catalog {

inline constexpr int kBackupsKept = 10;
// Where the number kept is set: [Backups] Keep=10 in grooveledger.ini.
inline constexpr const char* kBackupsSection = "Backups";
inline constexpr const char* kBackupsKeepEntry = "Keep";

// The folder backups go to when none is named: "backups" in `dataFolder`.
std::filesystem::path defaultBackupFolder(const std::filesystem::path& dataFolder);

// The number of backups kept of each catalogue: the settings file's entry
// when it is a whole number from 1 to 1000, else kBackupsKept.
int backupsToKeep(const os::SettingsFiles& settings);

// The backups of `catalogue` (by its name) in `folder`, newest first.
std::vector<std::filesystem::path> backupsOf(const std::filesystem::path& folder, const std::string& catalogue);

// When a backup was taken, from its name: "2026-12-21 09:15:45".
std::string backupTakenText(const std::filesystem::path& backup);

// The albums a backup holds (its records after the header record); absent
// when it cannot be read as a catalogue.
std::optional<std::int32_t> backupAlbumCount(const std::filesystem::path& backup);

struct BackupRequest {
    std::string catalogue;
    std::filesystem::path folder;
    std::chrono::system_clock::time_point at = std::chrono::system_clock::now();
    int keep = kBackupsKept;
};

// Copies the catalogue into the folder (created when missing) and removes
// the oldest backups beyond `keep`; `made` receives the new backup's path.
// A backup of the same second already there is kept: the new one is named
// a second later. `progress` is told how far the copy is.
os::OsStatus makeBackup(const os::FileSystem& files, const BackupRequest& request, std::filesystem::path& made,
                        const os::FileSystem::CopyProgress& progress = {});

// Copies the catalogue as it is into the folder, then copies `backup` over
// the catalogue (which must not be open for writing), then removes the
// oldest backups beyond `keep`. `made` receives the copy of the catalogue
// as it was. On a failure the catalogue is as it was. `progress` is told
// how far each of the two copies is.
os::OsStatus restoreBackup(const os::FileSystem& files, const BackupRequest& request,
                           const std::filesystem::path& backup, std::filesystem::path& made,
                           const os::FileSystem::CopyProgress& progress = {});

// The backups of one desktop run: each catalogue is copied before its first
// change in the run, and not again.
class RunBackups {
public:
    RunBackups(std::filesystem::path folder, int keep) : m_folder(std::move(folder)), m_keep(keep) {}

    const std::filesystem::path& folder() const { return m_folder; }
    int keep() const { return m_keep; }
    // Copies the catalogue unless this run copied it already; `made` is
    // empty when nothing was copied.
    os::OsStatus beforeFirstChange(const os::FileSystem& files, const std::string& catalogue,
                                   std::filesystem::path& made, const os::FileSystem::CopyProgress& progress = {});
    // Restores the backup (restoreBackup); the catalogue counts as copied.
    os::OsStatus restore(const os::FileSystem& files, const std::string& catalogue, const std::filesystem::path& backup,
                         std::filesystem::path& made, const os::FileSystem::CopyProgress& progress = {});

private:
    std::string identity(const std::string& catalogue) const;

    std::filesystem::path m_folder;
    int m_keep;
    std::set<std::string> m_copied;
};

}  // namespace gl::catalog

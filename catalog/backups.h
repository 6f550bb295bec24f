// Backups of a catalogue: whole copies in a backups folder (by default
// "backups" in the data folder), named NAME-YYYYMMDD-HHMMSS.grv after the
// catalogue and the moment of the copy, the newest `keep` of them kept. Each
// copy is made beside its final name and renamed into place when complete,
// and is taken from one committed state of the catalogue even while another
// program saves to it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/os_file.h"

namespace gl::catalog {

inline constexpr int kBackupsKept = 10;

// The folder backups go to when none is named: "backups" in `dataFolder`.
std::filesystem::path defaultBackupFolder(const std::filesystem::path& dataFolder);

// The backups of `catalogue` (by its name) in `folder`, newest first.
std::vector<std::filesystem::path> backupsOf(const std::filesystem::path& folder, const std::string& catalogue);

struct BackupRequest {
    std::string catalogue;
    std::filesystem::path folder;
    std::chrono::system_clock::time_point at = std::chrono::system_clock::now();
    int keep = kBackupsKept;
};

// Copies the catalogue into the folder (created when missing) and removes
// the oldest backups beyond `keep`; `made` receives the new backup's path.
os::OsStatus makeBackup(const os::FileSystem& files, const BackupRequest& request, std::filesystem::path& made);

}  // namespace gl::catalog

// The desktop's backups. Before the first change of a run to each catalogue
// (the first save, delete, undo, import, key build or purge) the catalogue is
// copied to "backups" in the data folder, the newest of them kept as the
// settings file says ([Backups] Keep, 10 by default). File > "Restore from
// Backup..." lists the backups of the open catalogue with the moment each was
// taken and its album count, and puts the chosen one in the catalogue's
// place, after copying the catalogue as it is: a restore is undone by
// restoring that copy.
#pragma once

#include <filesystem>
#include <string>

#include "catalog/browse_context.h"
#include "platform/desktop.h"

namespace gl::ui {

class MainWindow;

inline constexpr const char* kRestoreTitle = "Restore from Backup";
inline constexpr const char* kBackupFailedTitle = "GrooveLedger Backup";

// What the message box says when the backup before a change failed.
std::string backupFailedText(const std::string& catalogue, const std::string& problem);
// The status line after a restore.
std::string restoredText(const std::filesystem::path& backup, const std::filesystem::path& copyOfOld);

// Arms the backup at every open (the routine CATALOGUEOPENED, which also
// builds unbuilt keys) and installs File > Restore from Backup...; the
// backups go to `dataFolder`/backups.
void installBackupCommands(MainWindow& window, const std::filesystem::path& dataFolder);

}  // namespace gl::ui

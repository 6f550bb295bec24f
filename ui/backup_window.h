// The desktop's backups. Before the first change of a run to each catalogue
// (the first save, delete, undo, import, key build or purge) the catalogue is
// copied to "backups" in the data folder, the newest of them kept as the
// settings file says ([Backups] Keep, 10 by default). File > "Restore from
// Backup..." lists the backups of the open catalogue with the moment each was
// taken and its album count, and puts the chosen one in the catalogue's
// place, after copying the catalogue as it is: a restore is undone by
// restoring that copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/browse_context.h"
#include "platform/desktop.h"
#include "platform/os/os_file.h"
#include "platform/widgets/window.h"
#include "platform/window_definition.h"

namespace gl::ui {

class MainWindow;

inline constexpr const char* kRestoreTitle = "Restore from Backup";
inline constexpr const char* kBackupFailedTitle = "GrooveLedger Backup";
inline constexpr const char* kBackupCopyTitle = "Backing Up";
// Copies of catalogues from this size on show how far they are in a window
// (BACKUPCOPY); smaller ones are done before a window could be read.
inline constexpr std::uint64_t kBackupProgressFrom = 8u << 20;

// What the message box says when the backup before a change failed.
std::string backupFailedText(const std::string& catalogue, const std::string& problem);
// The status line after a restore.
std::string restoredText(const std::filesystem::path& backup, const std::filesystem::path& copyOfOld);

enum BackupCopyControl : int { kBackupCopyIntro = 1, kBackupCopyFile = 2, kBackupCopyBar = 3 };

// BACKUPCOPY: what is done, the catalogue's name and a bar of the percentage
// copied, bound to `percent`.
platform::WindowDef backupCopyWindowDefinition(const std::string& intro, const std::string& file, int& percent);

// The window of one long copy: opened at the first piece of a copy of at
// least `from` bytes, painted again only when the percentage moves, closed
// with the object.
class BackupCopyProgress {
public:
    BackupCopyProgress(platform::Desktop& desktop, std::uint64_t from, std::string intro, std::string file);
    ~BackupCopyProgress();
    BackupCopyProgress(const BackupCopyProgress&) = delete;
    BackupCopyProgress& operator=(const BackupCopyProgress&) = delete;

    // What the copy tells how far it is; valid while this object lives.
    os::FileSystem::CopyProgress callback();
    // The window once a copy opened it, else nothing.
    platform::Window* window() { return m_window.get(); }

private:
    void step(std::uint64_t copied, std::uint64_t total);

    platform::Desktop& m_desktop;
    std::uint64_t m_from;
    std::string m_intro;
    std::string m_file;
    int m_percent = -1;
    std::unique_ptr<platform::Window> m_window;
};

// Arms the backup at every open (the routine CATALOGUEOPENED, which also
// builds unbuilt keys) and installs File > Restore from Backup...; the
// backups go to `dataFolder`/backups. Copies of `progressFrom` bytes or more
// show the window BACKUPCOPY with a bar while they run.
void installBackupCommands(MainWindow& window, const std::filesystem::path& dataFolder, std::uint64_t progressFrom);

}  // namespace gl::ui

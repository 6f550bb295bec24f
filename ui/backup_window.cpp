/*
 * Copies the open catalogue to a backup before it is changed, and puts a chosen backup back in its
 * place. installBackupCommands creates one service object that the change hook and the menu
 * command share, so both work on the same record of the run's backups. The hook makes the copy and
 * reports a failure without stopping the change. The menu command lists the backups, closes the
 * catalogue, swaps the files and opens it again. Both hand the copy a progress callback that opens
 * a window for large files.
 */
#include "ui/backup_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "catalog/backups.h"
#include "catalog/file_commands.h"
#include "platform/code_page.h"
#include "storage/error_state.h"
#include "ui/key_build_window.h"
#include "ui/main_window.h"

namespace gl::ui {

using namespace gl::catalog;
using platform::Event;
using platform::EventKind;

namespace {

// Held by a shared_ptr in both installed handlers, so it lives as long as either of them does,
// well after installBackupCommands has returned.
struct BackupService {
    os::FileSystem files;
    RunBackups run;
    std::uint64_t progressFrom;
};

// The engine's words for a failed copy, with the path it names.
std::string problemText(const os::OsStatus& status, const std::filesystem::path& path) {
    storage::ErrorState problem;
    problem.post(status.code(), "BACKUP", path.string());
    return problem.ERROR() + " (" + std::to_string(status.code()) + ")";
}

// The backup chosen in the list, or an empty path when the window was left.
std::filesystem::path chooseBackup(platform::Desktop& desktop, const std::string& catalogue,
                                   const std::vector<std::filesystem::path>& backups) {
    // Expects a list that is not empty, newest first, as the introduction promises; the caller
    // deals with the case of no backups before coming here.
    QDialog dialog;
    dialog.setObjectName("RESTOREBACKUP");
    dialog.setWindowTitle(kRestoreTitle);
    dialog.resize(560, 360);
    auto* layout = new QVBoxLayout(&dialog);
    auto* intro = new QLabel(
        platform::fromCodePage("Backups of " + platform::pathToCodePage(catalogue) +
                               ", newest first. The one you restore takes the catalogue's place; the catalogue as it "
                               "is now is backed up first, so restoring that backup undoes the restore."),
        &dialog);
    intro->setObjectName("restoreIntro");
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName("backupList");
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Taken"), QStringLiteral("Albums"), QStringLiteral("File")});
    for (const std::filesystem::path& backup : backups) {
        // No album count means the backup could not be read. Its row still appears, marked as
        // unreadable, but is disabled so that it cannot be restored.
        const std::optional<std::int32_t> albums = backupAlbumCount(backup);
        auto* item =
            new QTreeWidgetItem(list, {QString::fromStdString(backupTakenText(backup)),
                                       albums ? QString::number(*albums) : QStringLiteral("unreadable"),
                                       platform::fromCodePage(platform::pathToCodePage(backup.filename().string()))});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The row shows just the file name, so the full path travels with the item; it is what the
        // function returns at the end.
        item->setData(0, Qt::UserRole, QString::fromStdString(backup.string()));
        if (!albums) item->setDisabled(true);
    }
    for (int column = 0; column < 3; ++column) list->resizeColumnToContents(column);
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton* restore = buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName("restoreButton");
    // Starts disabled and follows the current row. The connection has to be made before the first
    // row is selected below, because that selection is what enables the button for a readable
    // newest backup.
    restore->setEnabled(false);
    QObject::connect(list, &QTreeWidget::currentItemChanged, restore,
                     [restore](QTreeWidgetItem* now) { restore->setEnabled(now != nullptr && !now->isDisabled()); });
    // Activating a row, by double click or Enter for instance, accepts the dialog without passing
    // through the Restore button, so the check for an unreadable backup is repeated here.
    QObject::connect(list, &QTreeWidget::itemActivated, &dialog, [&dialog](QTreeWidgetItem* item) {
        if (!item->isDisabled()) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The newest is offered; the others are a key or a click away.
    list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
    // The row is checked once more after the dialog closes, so an accepted dialog with no usable
    // row counts as cancelled. The empty path tells the caller to do nothing.
    if (desktop.interaction().runModal(dialog) != QDialog::Accepted || list->currentItem() == nullptr ||
        list->currentItem()->isDisabled()) {
        return {};
    }
    return list->currentItem()->data(0, Qt::UserRole).toString().toStdString();
}

// Everything that can end the command without effect (catalogue in use or not open, no backups,
// dialog cancelled) is settled before the catalogue is closed. From the close onwards each way out
// goes through openCatalogueAt, so the user is not left without a catalogue because a step failed.
void restoreFromBackup(MainContext& ctx, BackupService& service) {
    platform::Desktop& desktop = ctx.view.desktop();
    const std::string catalogue = ctx.state.SHELFWRIGHTFILE.str();
    // The state flag covers a catalogue in use, the second test one whose file is not open;
    // closing and replacing it makes sense in neither case.
    if (ctx.state.SHELFWRIGHTINUSE || !(ctx.SHELFWRIGHT.state & storage::kOpen)) {
        desktop.messageBox("The GrooveLedger file " + platform::pathToCodePage(catalogue) +
                               " is not open here, so it cannot be restored now.",
                           kRestoreTitle, platform::MessageIcon::Exclamation);
        return;
    }
    const std::vector<std::filesystem::path> backups = backupsOf(service.run.folder(), catalogue);
    if (backups.empty()) {
        desktop.messageBox("There is no backup of " + platform::pathToCodePage(catalogue) + " in " +
                               platform::pathToCodePage(service.run.folder().string()) +
                               " yet. A backup is made before the first change of every run.",
                           kRestoreTitle, platform::MessageIcon::Information);
        return;
    }
    const std::filesystem::path chosen = chooseBackup(desktop, catalogue, backups);
    if (chosen.empty()) return;
    // The catalogue is closed while the backup takes its place, and opened
    // again whatever happened; the undo list spoke of the catalogue as it was.
    if (ctx.ops.CLOSE(ctx.SHELFWRIGHT) != 0) {
        ctx.CHECKERROR("Can't Close GrooveLedger");
        openCatalogueAt(ctx, catalogue);
        return;
    }
    // Filled in by the restore with the place where the replaced catalogue was saved; the status
    // line names it so that the user can find the way back.
    std::filesystem::path copyOfOld;
    BackupCopyProgress progress(desktop, service.progressFrom, "Backing up the catalogue, then restoring:", catalogue);
    const os::OsStatus restored = service.run.restore(service.files, catalogue, chosen, copyOfOld, progress.callback());
    ctx.state.UNDOCATALOGUE.clear();
    openCatalogueAt(ctx, catalogue);
    // Reported after the reopening, so the catalogue is already back behind the message box.
    if (!restored.isOk()) {
        desktop.messageBox("The backup " + platform::pathToCodePage(chosen.string()) +
                               " was not restored: " + problemText(restored, chosen) + ". The catalogue is as it was.",
                           kRestoreTitle, platform::MessageIcon::Exclamation);
        return;
    }
    ctx.view.setStatusText(restoredText(chosen, copyOfOld));
}

}  // namespace

// The window keeps a binding to percent, so that variable must outlive it. There is no close box,
// since closing the window would not stop the copy.
platform::WindowDef backupCopyWindowDefinition(const std::string& intro, const std::string& file, int& percent) {
    using namespace platform;
    WindowDef def;
    def.name = "BACKUPCOPY";
    def.caption = kBackupCopyTitle;
    def.width = 300;
    def.height = 48;
    def.centred = true;
    def.closeBox = false;
    def.controls = {
        text(kBackupCopyIntro, 6, 5, intro, 288, 10),
        text(kBackupCopyFile, 6, 15, file, 288, 10),
        progressBar(kBackupCopyBar, 6, 29, 288, 11, bindNumber(percent)).withRange(0, 100),
    };
    return def;
}

BackupCopyProgress::BackupCopyProgress(platform::Desktop& desktop, std::uint64_t from, std::string intro,
                                       std::string file)
    : m_desktop(desktop), m_from(from), m_intro(std::move(intro)), m_file(std::move(file)) {}

BackupCopyProgress::~BackupCopyProgress() {
    if (m_window) m_window->close();
}

os::FileSystem::CopyProgress BackupCopyProgress::callback() {
    return [this](std::uint64_t copied, std::uint64_t total) { step(copied, total); };
}

// Called by the copy for each piece. A total below the threshold shows no window, and a total of
// zero is turned away before the division. With 2,097,152 of 8,388,608 bytes copied the percentage
// is 25.
void BackupCopyProgress::step(std::uint64_t copied, std::uint64_t total) {
    if (total < m_from || total == 0) return;
    const int percent = static_cast<int>(copied * 100 / total);
    if (!m_window) {
        // The window is bound to m_percent, which is declared before m_window in the class and so
        // is destroyed after it.
        m_window = std::make_unique<platform::Window>(
            m_desktop, backupCopyWindowDefinition(m_intro, platform::pathToCodePage(m_file), m_percent));
        m_window->centre();
        m_window->widget()->show();
    } else if (percent == m_percent) {
        // Many pieces fall within one percent, and painting for each would slow the copy. The test
        // is for equality, so a percentage that drops back, as when another copy starts, is
        // painted too.
        return;
    }
    m_percent = percent;
    m_window->redraw();
    // repaint() paints at once instead of queueing a paint for the event loop, which may not get a
    // turn while the copy is running.
    m_window->widget()->repaint();
}

std::string backupFailedText(const std::string& catalogue, const std::string& problem) {
    return "GrooveLedger could not back up " + platform::pathToCodePage(catalogue) + " before changing it: " + problem +
           ". The change is made all the same; copy the file somewhere safe soon.";
}

std::string restoredText(const std::filesystem::path& backup, const std::filesystem::path& copyOfOld) {
    return "Restored the backup of " + backupTakenText(backup) + "; the catalogue as it was is in " +
           platform::pathToCodePage(copyOfOld.string());
}

// The handlers keep references to the window's context and desktop, so both must outlive the
// installed routine and menu entry.
void installBackupCommands(MainWindow& mw, const std::filesystem::path& dataFolder, std::uint64_t progressFrom) {
    MainContext& ctx = mw.context();
    platform::Desktop& desktop = mw.desktop();
    auto service = std::make_shared<BackupService>(BackupService{
        os::FileSystem{}, RunBackups(defaultBackupFolder(dataFolder), backupsToKeep(mw.settings())), progressFrom});
    // The hook is set before the unbuilt keys are built, because a key build changes the catalogue
    // too and needs its backup first.
    ctx.routines.CATALOGUEOPENED = [service, &desktop](MainContext& c) {
        c.SHELFWRIGHT.beforeChange = [service, &c, &desktop] {
            // Read when the change comes, not when the hook is set, so the name is that of the
            // catalogue in use at that moment.
            const std::string catalogue = c.state.SHELFWRIGHTFILE.str();
            std::filesystem::path made;
            BackupCopyProgress progress(desktop, service->progressFrom,
                                        "Backing up the catalogue before its first change:", catalogue);
            const os::OsStatus copied =
                service->run.beforeFirstChange(service->files, catalogue, made, progress.callback());
            // The hook returns nothing to its caller, so after this message the change goes ahead;
            // the path in made goes into the problem text.
            if (!copied.isOk()) {
                desktop.messageBox(backupFailedText(catalogue, problemText(copied, made)), kBackupFailedTitle,
                                   platform::MessageIcon::Exclamation);
            }
        };
        BUILDUNBUILTKEYS(desktop, c);
    };
    mw.dispatch().on(kMenuRestoreBackup, EventKind::Accepted,
                     [service, &ctx](const Event&) { restoreFromBackup(ctx, *service); });
}

}  // namespace gl::ui

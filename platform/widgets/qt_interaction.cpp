/*
 * Carries out the desktop's requests with Qt: message boxes, file dialogs, menus, the help window
 * and starting other programs. Message boxes and file dialogs are built first and then run through
 * runModal, which blocks until they close. The help window is shown without blocking and is kept
 * in m_help after showHelp returns. Texts are converted with the code page functions and paths
 * with the OS path functions, and the two are not interchangeable.
 */
#include "platform/widgets/qt_interaction.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/widgets/help_viewer.h"
#include "platform/widgets/message_box_dialog.h"
#include "platform/widgets/window.h"

namespace gl::platform {

QtInteraction::QtInteraction() = default;
// Defined here, where QDialog is a complete type, as deleting m_help requires.
QtInteraction::~QtInteraction() = default;

int QtInteraction::messageBox(const MessageRequest& request) {
    const auto dialog = buildMessageBox(request, QApplication::activeWindow());
    return runModal(*dialog);
}

void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setWindowTitle(fromCodePage(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt's option has the opposite sense, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.dialogAsksToReplace);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& filter : fileDialogFilters(request.filter)) filters << fromCodePage(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // A folder that does not exist is passed over, and the dialog keeps its own starting folder.
    if (!request.folder.empty() && QDir(fromOsPath(request.folder)).exists()) {
        dialog.setDirectory(fromOsPath(request.folder));
    }
    if (!request.path.empty()) {
        const QFileInfo current(fromOsPath(request.path));
        // An absolute path overrides the folder set above, so this must come second. With folder
        // /data, the path /tmp/a.pdf starts in /tmp, while plain a.pdf stays in /data; both
        // preselect a.pdf.
        if (!current.isRelative() && current.dir().exists()) dialog.setDirectory(current.dir());
        dialog.selectFile(current.fileName());
    }
}

std::optional<std::string> QtInteraction::fileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    configureFileDialog(dialog, request);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return toOsPath(dialog.selectedFiles().front());
}

void QtInteraction::windowIdle(Window& window) { window.processUntilEvent(); }

int QtInteraction::runModal(QDialog& dialog) { return dialog.exec(); }

// Returns the chosen entry counted from 1, or 0 when the menu is dismissed. Separators take no
// number: in "Open, separator, Close" the last entry is 2.
int QtInteraction::popupMenu(const std::string& items, QPoint at) {
    QMenu menu;
    int choice = 0;
    int index = 0;
    for (const auto& item : parsePopupMenu(items)) {
        if (item.text.empty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(fromCodePage(item.text));
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setData(++index);
    }
    if (QAction* chosen = menu.exec(at)) choice = chosen->data().toInt();
    return choice;
}

void QtInteraction::showHelp(const std::string& helpFile, HelpAction action) {
    // Replacing the pointer destroys the viewer of an earlier call, so at most one is open.
    m_help = buildHelpViewer(helpFile, action);
    m_help->show();
    m_help->raise();
}

bool QtInteraction::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const auto& argument : arguments) args << fromOsPath(argument);
    // Returns once the program is started, without waiting for it to end; false means it could not
    // be started.
    return QProcess::startDetached(fromOsPath(program), args);
}

void QtInteraction::beep() { QApplication::beep(); }

// std::exit does not unwind the stack, so destructors of local objects in the callers do not run.
void QtInteraction::endProgram() { std::exit(0); }

}  // namespace gl::platform

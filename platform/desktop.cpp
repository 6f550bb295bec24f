#include "platform/desktop.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/help_viewer.h"
#include "platform/window.h"

namespace gl::platform {

// --- the real interaction

int QtInteraction::messageBox(const MessageRequest& request) {
    const auto dialog = buildMessageBox(request, QApplication::activeWindow());
    return runModal(*dialog);
}

void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setWindowTitle(fromCodePage(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.dialogAsksToReplace);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& filter : fileDialogFilters(request.filter)) filters << fromCodePage(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.folder.empty() && QDir(fromOsPath(request.folder)).exists()) {
        dialog.setDirectory(fromOsPath(request.folder));
    }
    if (!request.path.empty()) {
        const QFileInfo current(fromOsPath(request.path));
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
    m_help = buildHelpViewer(helpFile, action);
    m_help->show();
    m_help->raise();
}

bool QtInteraction::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const auto& argument : arguments) args << fromOsPath(argument);
    return QProcess::startDetached(fromOsPath(program), args);
}

void QtInteraction::beep() { QApplication::beep(); }

void QtInteraction::endProgram() { std::exit(0); }

// --- desktop

Desktop::Desktop(Interaction* interaction) : m_interaction(interaction) {
    if (m_interaction == nullptr) {
        m_real = std::make_unique<QtInteraction>();
        m_interaction = m_real.get();
    }
}

Desktop::~Desktop() = default;

void Desktop::setInteraction(Interaction* interaction) {
    if (interaction == nullptr) {
        if (!m_real) m_real = std::make_unique<QtInteraction>();
        interaction = m_real.get();
    }
    m_interaction = interaction;
}

int Desktop::messageBox(const std::string& text, const std::string& title, MessageIcon icon, int buttons,
                        int defaultButton) {
    return m_interaction->messageBox(MessageRequest{text, title, icon, buttons, defaultButton});
}

bool Desktop::fileDialog(const std::string& title, std::string& path, const std::string& filter, bool save,
                         bool programAsksToReplace) {
    const auto chosen = m_interaction->fileDialog(
        FileDialogRequest{title, path, filter, save, !programAsksToReplace, m_documentFolder});
    if (!chosen) return false;
    path = *chosen;
    return true;
}

int Desktop::popupMenu(const std::string& items) { return m_interaction->popupMenu(items, QCursor::pos()); }

void Desktop::halt(const std::string& text) {
    m_interaction->messageBox(MessageRequest{text, "Halt", MessageIcon::Stop, kButtonOk, kButtonOk});
    m_interaction->endProgram();
}

std::vector<std::string> fileDialogFilters(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const auto bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns) {
            if (c == ';') c = ' ';
        }
        filters.push_back(parts[i] + " (" + patterns + ")");
    }
    return filters;
}

std::vector<PopupItem> parsePopupMenu(const std::string& items) {
    std::vector<PopupItem> parsed;
    std::size_t start = 0;
    while (start <= items.size()) {
        const auto bar = items.find('|', start);
        std::string item = items.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        PopupItem entry;
        if (!item.empty() && (item.front() == '-' || item.front() == '+')) {
            entry.checked = item.front() == '+';
            item.erase(0, 1);
        }
        entry.text = item;
        if (!(item.empty() && bar == std::string::npos && parsed.empty() && items.empty())) parsed.push_back(entry);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parsed;
}

}  // namespace gl::platform

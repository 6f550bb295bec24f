// The real interaction of the desktop: Qt dialogs, the Qt event loop,
// QProcess, exit(0). The program creates one and gives it to its Desktop;
// tests give theirs a scripted one instead (test_driver.h).
#pragma once

#include <memory>

#include "platform/desktop.h"

class QFileDialog;

namespace gl::platform {

// The stock dialog set up for a request: title, open or save, filters,
// starting folder and file, and whether it asks before replacing.
void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

class QtInteraction : public Interaction {
public:
    QtInteraction();
    ~QtInteraction() override;

    int messageBox(const MessageRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    void windowIdle(Window& window) override;
    int runModal(QDialog& dialog) override;
    int popupMenu(const std::string& items, QPoint at) override;
    void showHelp(const std::string& helpFile, HelpAction action) override;
    bool startProgram(const std::string& program, const std::vector<std::string>& arguments) override;
    void beep() override;
    void endProgram() override;

private:
    std::unique_ptr<QDialog> m_help;
};

}  // namespace gl::platform

// The desktop services every window and procedure shares: message boxes,
// file dialogs, the help viewer, starting external programs, the warning
// sound, halting the program, pop-up menus, and how a window waits for its
// next event. All of them reach the person at the screen or the world outside
// the program, so all of them go through one Interaction: the real one
// (QtInteraction) in the program, a scripted one (ScriptedInteraction,
// test_driver.h) in tests and in the screenshot tool. One Desktop per program
// run, passed to every window; single-threaded (the user-interface thread).
#pragma once

#include <QImage>
#include <QPoint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_box.h"

class QDialog;
class QFileDialog;

namespace gl::platform {

class Window;

struct FileDialogRequest {
    std::string title;
    std::string path;    // the path variable's current value
    std::string filter;  // "description|pattern|description|pattern..."
    bool save = false;   // save dialog instead of open
    // Save dialogs ask before an existing file is chosen, unless the program
    // asks that question itself (then it is asked once, by the program).
    bool dialogAsksToReplace = true;
    // Where the dialog opens when the path names no existing folder: the
    // folder of the open catalogue.
    std::string folder;
};

// The stock dialog set up for a request: title, open or save, filters,
// starting folder and file, and whether it asks before replacing.
void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

enum class HelpAction { Contents, Search };

// The modal and outside-world steps of the program.
class Interaction {
public:
    virtual ~Interaction() = default;
    virtual int messageBox(const MessageRequest& request) = 0;
    // The chosen path, or nullopt when the user cancelled.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
    // A window waits for its next event and has none queued.
    virtual void windowIdle(Window& window) = 0;
    // Runs a dialog modally; returns its result code.
    virtual int runModal(QDialog& dialog) = 0;
    // Pop-up menu from "-item|-|+checked item"; returns the 1-based choice
    // (separators not counted) or 0 for none.
    virtual int popupMenu(const std::string& items, QPoint at) = 0;
    virtual void showHelp(const std::string& helpFile, HelpAction action) = 0;
    // Starts a program with its arguments and does not wait; false when it
    // could not be started. Never goes through a shell.
    virtual bool startProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
    virtual void beep() = 0;
    // Ends the program with exit status 0 (does not return in the program).
    virtual void endProgram() = 0;
};

// The real interaction: Qt dialogs, the Qt event loop, QProcess, exit(0).
class QtInteraction : public Interaction {
public:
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

class Desktop {
public:
    // Uses the real interaction unless one is given (not owned; must outlive
    // the Desktop or be replaced first).
    explicit Desktop(Interaction* interaction = nullptr);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Interaction& interaction() { return *m_interaction; }
    void setInteraction(Interaction* interaction);

    int messageBox(const MessageRequest& request) { return m_interaction->messageBox(request); }
    int messageBox(const std::string& text, const std::string& title, MessageIcon icon, int buttons = kButtonOk,
                   int defaultButton = 0);

    // Shows the file dialog; when confirmed, updates the path and returns true.
    // programAsksToReplace: the caller asks before replacing a chosen file,
    // so the dialog does not ask too.
    bool fileDialog(const std::string& title, std::string& path, const std::string& filter, bool save = false,
                    bool programAsksToReplace = false);
    // The folder file dialogs open in when their path names none (the open
    // catalogue's folder).
    void setDocumentFolder(std::string folder) { m_documentFolder = std::move(folder); }
    const std::string& documentFolder() const { return m_documentFolder; }

    // Shows the text in a box titled "Halt" and ends the program.
    void halt(const std::string& text);

    void setHelpFile(std::string name) { m_helpFile = std::move(name); }
    const std::string& helpFile() const { return m_helpFile; }
    void showHelp(HelpAction action) { m_interaction->showHelp(m_helpFile, action); }

    bool startProgram(const std::string& program, const std::vector<std::string>& arguments) {
        return m_interaction->startProgram(program, arguments);
    }
    // Opens a web address in the system's browser (xdg-open), not waiting.
    bool openWebAddress(const std::string& address) { return startProgram("xdg-open", {address}); }
    void beep() { m_interaction->beep(); }
    // Pop-up menu at the mouse: see Interaction::popupMenu.
    int popupMenu(const std::string& items);

private:
    std::unique_ptr<QtInteraction> m_real;
    Interaction* m_interaction;
    std::string m_helpFile;
    std::string m_documentFolder;
};

// Splits "description|pattern|..." into the name filters of a file dialog
// ("description (pattern)"); patterns match without regard to case.
std::vector<std::string> fileDialogFilters(const std::string& filter);

// Parses "-item|-|+item" into item texts ("" for a separator) and which are checked.
struct PopupItem {
    std::string text;  // empty: separator
    bool checked = false;
};
std::vector<PopupItem> parsePopupMenu(const std::string& items);

}  // namespace gl::platform

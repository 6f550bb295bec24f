// The desktop services every window and procedure shares: message boxes,
// file dialogs, the help viewer, starting external programs, the warning
// sound, halting the program, pop-up menus, and how a window waits for its
// next event. All of them reach the person at the screen or the world outside
// the program, so all of them go through one Interaction, which the Desktop is
// given: the real one (QtInteraction, widgets/qt_interaction.h) in the
// program, scripted ones (ScriptedAnswers, scripted_answers.h, where no window
// shows; ScriptedInteraction, widgets/test_driver.h, where windows show) in
// tests and in the screenshot tool. The Desktop itself needs no widgets, so
// the catalogue logic that asks its questions through it needs none either.
// One Desktop per program run, passed to every window; single-threaded (the
// user-interface thread).
#pragma once

#include <QImage>
#include <QPoint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_box.h"

class QDialog;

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

class Desktop {
public:
    // The interaction is not owned and must outlive the Desktop.
    explicit Desktop(Interaction& interaction);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Interaction& interaction() { return *m_interaction; }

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

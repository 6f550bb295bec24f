// A scripted Interaction for tests and the screenshot tool: answers message
// boxes, file dialogs, pop-up menus and modal dialogs from a script, runs
// scripted steps whenever a window waits for events, and records what the
// program asked for (boxes shown, programs started, help opened, beeps,
// program end). Nothing waits for a person and nothing hangs: a prompt or a
// window wait with no scripted answer is reported as a problem (through the
// reporter, e.g. a test failure) and answered safely (the default button,
// cancel, or ending that window's loop).
//
//   ScriptedInteraction script;
//   script.setReporter([](const std::string& p) { ADD_FAILURE() << p; });
//   Desktop desktop(&script);
//   script.answerMessage(kButtonYes, "Invalid Key");   // next box, checked by title
//   script.onWindow("FIND", ScriptedInteraction::post(EventKind::Accepted, 6));
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/events.h"

namespace gl::platform {

class ScriptedInteraction : public Interaction {
public:
    using Step = std::function<void(Window&)>;
    using DialogScript = std::function<void(QDialog&)>;

    ScriptedInteraction();
    ~ScriptedInteraction() override;

    void setReporter(std::function<void(const std::string&)> reporter) { m_reporter = std::move(reporter); }

    // --- script
    // The next message box is answered with a button value. A nonempty title
    // must match the box's title.
    void answerMessage(int button, std::string expectedTitle = {});
    // The next message box is built for real and shown; the script drives it
    // (keys, clicks) and the box's result is the answer (0 if not closed).
    void driveMessage(DialogScript script);
    // The next file dialog answers this path (nullopt: cancelled).
    void answerFileDialog(std::optional<std::string> path);
    // The next dialog run through runModal is shown and driven by the script.
    void driveModal(DialogScript script);
    void answerPopup(int choice);
    // A step run when the named window next waits with no events queued.
    void onWindow(const std::string& windowName, Step step);

    // Steps for onWindow.
    static Step post(EventKind kind, int control = 0, int key = kNoKey);
    static Step userClose();  // as if the close box were pressed
    static Step endLoop();    // as if the program closed the window

    // --- record
    const std::vector<MessageRequest>& messages() const { return m_messages; }
    const std::vector<FileDialogRequest>& fileDialogs() const { return m_fileDialogs; }
    const std::vector<std::pair<std::string, std::vector<std::string>>>& programs() const { return m_programs; }
    const std::vector<std::pair<std::string, HelpAction>>& helpShown() const { return m_help; }
    int beeps() const { return m_beeps; }
    int programEnds() const { return m_ends; }
    const std::vector<std::string>& problems() const { return m_problems; }
    // True when every scripted answer and step was used.
    bool finished() const;
    // What is left of the script, for failure messages.
    std::string leftOver() const;

    // --- Interaction
    int messageBox(const MessageRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    void windowIdle(Window& window) override;
    int runModal(QDialog& dialog) override;
    int popupMenu(const std::string& items, QPoint at) override;
    void showHelp(const std::string& helpFile, HelpAction action) override;
    bool startProgram(const std::string& program, const std::vector<std::string>& arguments) override;
    void beep() override { ++m_beeps; }
    void endProgram() override { ++m_ends; }

private:
    struct MessageAnswer {
        int button = 0;
        std::string title;
        DialogScript drive;
    };
    void problem(const std::string& text);

    std::function<void(const std::string&)> m_reporter;
    std::deque<MessageAnswer> m_messageAnswers;
    std::deque<std::optional<std::string>> m_fileAnswers;
    std::deque<DialogScript> m_modalScripts;
    std::deque<int> m_popupAnswers;
    std::map<std::string, std::deque<Step>> m_steps;
    std::vector<MessageRequest> m_messages;
    std::vector<FileDialogRequest> m_fileDialogs;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_programs;
    std::vector<std::pair<std::string, HelpAction>> m_help;
    std::vector<std::string> m_problems;
    int m_beeps = 0;
    int m_ends = 0;
};

}  // namespace gl::platform

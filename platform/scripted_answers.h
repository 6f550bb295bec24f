// Scripted answers to the desktop's questions, for tests and tools that show
// no windows: message boxes, file dialogs and pop-up menus are answered from
// a script, and what the program asked for is recorded (boxes shown, file
// dialogs, programs started, help opened, beeps, program end). Nothing waits
// for a person: a question with no scripted answer is reported as a problem
// (through the reporter, e.g. a test failure) and answered safely (the
// default button, cancel, no choice).
//
// It runs no windows. Code that shows windows or modal dialogs uses
// ScriptedInteraction (platform/widgets/test_driver.h), which builds on this
// and also drives them; a window that waits under these answers alone would
// wait for ever, so that stops the program.
//
//   ScriptedAnswers script;
//   script.setReporter([](const std::string& p) { ADD_FAILURE() << p; });
//   Desktop desktop(script);
//   script.answerMessage(kButtonYes, "Invalid Key");   // next box, checked by title
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace gl::platform {

class ScriptedAnswers : public Interaction {
public:
    using DialogScript = std::function<void(QDialog&)>;

    ScriptedAnswers();
    ~ScriptedAnswers() override;

    void setReporter(std::function<void(const std::string&)> reporter) { m_reporter = std::move(reporter); }

    // --- script
    // The next message box is answered with a button value. A nonempty title
    // must match the box's title.
    void answerMessage(int button, std::string expectedTitle = {});
    // The next file dialog answers this path (nullopt: cancelled).
    void answerFileDialog(std::optional<std::string> path);
    void answerPopup(int choice);

    // --- record
    const std::vector<MessageRequest>& messages() const { return m_messages; }
    const std::vector<FileDialogRequest>& fileDialogs() const { return m_fileDialogs; }
    const std::vector<std::pair<std::string, std::vector<std::string>>>& programs() const { return m_programs; }
    const std::vector<std::pair<std::string, HelpAction>>& helpShown() const { return m_help; }
    int beeps() const { return m_beeps; }
    int programEnds() const { return m_ends; }
    const std::vector<std::string>& problems() const { return m_problems; }
    // True when every scripted answer was used.
    virtual bool finished() const;
    // What is left of the script, for failure messages.
    virtual std::string leftOver() const;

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

protected:
    void problem(const std::string& text);
    // The next message box is shown for real and the script drives it, in
    // turn with the answered ones.
    void queueDrivenMessage(DialogScript script);
    // Shows the box, runs the script and answers the button that closed it;
    // here, where no box can be shown, a problem answered with the default.
    virtual int runDrivenMessage(const MessageRequest& request, const DialogScript& script);

private:
    struct MessageAnswer {
        int button = 0;
        std::string title;
        DialogScript drive;
    };

    std::function<void(const std::string&)> m_reporter;
    std::deque<MessageAnswer> m_messageAnswers;
    std::deque<std::optional<std::string>> m_fileAnswers;
    std::deque<int> m_popupAnswers;
    std::vector<MessageRequest> m_messages;
    std::vector<FileDialogRequest> m_fileDialogs;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_programs;
    std::vector<std::pair<std::string, HelpAction>> m_help;
    std::vector<std::string> m_problems;
    int m_beeps = 0;
    int m_ends = 0;
};

}  // namespace gl::platform

// A scripted Interaction for tests and the screenshot tool that show
// windows: on top of the scripted answers (platform/scripted_answers.h) it
// drives message boxes and modal dialogs built for real, answers file
// dialogs and pop-up menus, and runs scripted steps whenever a window waits
// for events. Nothing waits for a person and nothing hangs: a window wait or
// a modal dialog with no script is reported as a problem and answered safely
// (ending that window's loop, or rejecting the dialog).
//
//   ScriptedInteraction script;
//   script.setReporter([](const std::string& p) { ADD_FAILURE() << p; });
//   Desktop desktop(script);
//   script.answerMessage(kButtonYes, "Invalid Key");   // next box, checked by title
//   script.onWindow("FIND", ScriptedInteraction::post(EventKind::Accepted, 6));
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/events.h"
#include "platform/scripted_answers.h"

namespace gl::platform {

class ScriptedInteraction : public ScriptedAnswers {
public:
    using Step = std::function<void(Window&)>;

    ScriptedInteraction();
    ~ScriptedInteraction() override;

    // --- script
    // The next message box is built for real and shown; the script drives it
    // (keys, clicks) and the box's result is the answer (0 if not closed).
    void driveMessage(DialogScript script) { queueDrivenMessage(std::move(script)); }
    // The next dialog run through runModal is shown and driven by the script.
    void driveModal(DialogScript script);
    // A step run when the named window next waits with no events queued.
    void onWindow(const std::string& windowName, Step step);

    // Steps for onWindow.
    static Step post(EventKind kind, int control = 0, int key = kNoKey);
    static Step userClose();  // as if the close box were pressed
    static Step endLoop();    // as if the program closed the window

    // True when every scripted answer and step was used.
    bool finished() const override;
    std::string leftOver() const override;

    // --- Interaction
    void windowIdle(Window& window) override;
    int runModal(QDialog& dialog) override;

protected:
    int runDrivenMessage(const MessageRequest& request, const DialogScript& script) override;

private:
    std::deque<DialogScript> m_modalScripts;
    std::map<std::string, std::deque<Step>> m_steps;
};

}  // namespace gl::platform

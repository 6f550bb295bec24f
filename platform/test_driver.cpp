/*
 * Plays the user for code that shows real windows and dialogs. Answers and dialog scripts wait in
 * one queue per kind, and window steps in one queue per window name; each request takes the front
 * entry of its queue. Dialogs are shown without a modal loop of their own: the script acts on them
 * directly, with Qt's events processed before and after it. A missing entry is reported through
 * problem and answered so that the program can go on. Qt's application object must exist before a
 * dialog is shown.
 */
#include "platform/test_driver.h"

#include <QCoreApplication>
#include <QDialog>

#include "platform/code_page.h"
#include "platform/window.h"

namespace gl::platform {

ScriptedInteraction::ScriptedInteraction() = default;
ScriptedInteraction::~ScriptedInteraction() = default;

void ScriptedInteraction::problem(const std::string& text) {
    m_problems.push_back(text);
    if (m_reporter) m_reporter(text);
}

void ScriptedInteraction::answerMessage(int button, std::string expectedTitle) {
    m_messageAnswers.push_back({button, std::move(expectedTitle), {}});
}

// An entry with a script is a driven one; its button 0 and empty title are not read.
void ScriptedInteraction::driveMessage(DialogScript script) { m_messageAnswers.push_back({0, {}, std::move(script)}); }

void ScriptedInteraction::answerFileDialog(std::optional<std::string> path) {
    m_fileAnswers.push_back(std::move(path));
}

void ScriptedInteraction::driveModal(DialogScript script) { m_modalScripts.push_back(std::move(script)); }

void ScriptedInteraction::answerPopup(int choice) { m_popupAnswers.push_back(choice); }

void ScriptedInteraction::onWindow(const std::string& windowName, Step step) {
    // The name must equal window.name() exactly. Steps for one window run in the order they were
    // added, one for each windowIdle call.
    m_steps[windowName].push_back(std::move(step));
}

ScriptedInteraction::Step ScriptedInteraction::post(EventKind kind, int control, int key) {
    // The values are captured by copy because the step runs long after this call has returned; the
    // event is posted only then.
    return [=](Window& window) { window.post(kind, control, key); };
}

ScriptedInteraction::Step ScriptedInteraction::userClose() {
    return [](Window& window) {
        // QWidget::close sends a close event that the widget may refuse, whereas endLoop calls the
        // window's own close. Without a widget the step does nothing.
        if (QWidget* widget = window.widget()) widget->close();
    };
}

ScriptedInteraction::Step ScriptedInteraction::endLoop() {
    return [](Window& window) { window.close(); };
}

bool ScriptedInteraction::finished() const {
    bool stepsLeft = false;
    // A window's queue stays in the map after its last step has run, so each queue must be checked
    // rather than the map's size.
    for (const auto& [name, steps] : m_steps) stepsLeft = stepsLeft || !steps.empty();
    return m_messageAnswers.empty() && m_fileAnswers.empty() && m_modalScripts.empty() && m_popupAnswers.empty() &&
           !stepsLeft;
}

std::string ScriptedInteraction::leftOver() const {
    std::string text;
    if (!m_messageAnswers.empty()) text += std::to_string(m_messageAnswers.size()) + " message answer(s); ";
    if (!m_fileAnswers.empty()) text += std::to_string(m_fileAnswers.size()) + " file dialog answer(s); ";
    if (!m_modalScripts.empty()) text += std::to_string(m_modalScripts.size()) + " modal script(s); ";
    if (!m_popupAnswers.empty()) text += std::to_string(m_popupAnswers.size()) + " pop-up answer(s); ";
    // The map is sorted by name, so the windows are listed in the same order on each run, as in "1
    // step(s) for window FIND; ".
    for (const auto& [name, steps] : m_steps) {
        if (!steps.empty()) text += std::to_string(steps.size()) + " step(s) for window " + name + "; ";
    }
    return text;
}

int ScriptedInteraction::messageBox(const MessageRequest& request) {
    m_messages.push_back(request);
    if (m_messageAnswers.empty()) {
        problem("unexpected message box \"" + request.title + "\": " + request.text);
        return request.defaultButton;
    }
    // Taken off the queue first, so a box that the script itself brings up gets the next answer
    // instead of this one.
    MessageAnswer answer = std::move(m_messageAnswers.front());
    m_messageAnswers.pop_front();
    if (answer.drive) {
        const auto dialog = buildMessageBox(request);
        dialog->show();
        // Lets the box appear before the script sends it keys or clicks; the second call delivers
        // what the script left queued, so that a pending close counts before the result is read.
        QCoreApplication::processEvents();
        answer.drive(*dialog);
        QCoreApplication::processEvents();
        return dialog->isVisible() ? 0 : dialog->result();
    }
    // Neither this mismatch nor the button check below changes the answer; both only report.
    if (!answer.title.empty() && answer.title != request.title) {
        problem("message box \"" + request.title + "\" came where \"" + answer.title + "\" was expected");
    }
    if ((answer.button & request.buttons) == 0) {
        problem("answer " + std::to_string(answer.button) + " is not a button of the box \"" + request.title + "\"");
    }
    return answer.button;
}

std::optional<std::string> ScriptedInteraction::fileDialog(const FileDialogRequest& request) {
    m_fileDialogs.push_back(request);
    if (m_fileAnswers.empty()) {
        problem("unexpected file dialog \"" + request.title + "\"");
        return std::nullopt;
    }
    auto answer = std::move(m_fileAnswers.front());
    m_fileAnswers.pop_front();
    return answer;
}

void ScriptedInteraction::windowIdle(Window& window) {
    auto it = m_steps.find(window.name());
    if (it == m_steps.end() || it->second.empty()) {
        problem("window " + window.name() + " waits for events and nothing is scripted");
        // Closing the window ends its wait; otherwise it would go on waiting with nothing to wake
        // it.
        window.close();
        return;
    }
    // The step is moved out and removed before it runs, so it may add steps for this window or
    // lead to another wait without being run twice.
    Step step = std::move(it->second.front());
    it->second.pop_front();
    step(window);
    // Delivers the Qt events the step caused before the window looks for work again.
    QCoreApplication::processEvents();
}

int ScriptedInteraction::runModal(QDialog& dialog) {
    if (m_modalScripts.empty()) {
        problem("unexpected modal dialog \"" + toCodePage(dialog.windowTitle()) + "\"");
        // The dialog is never shown in this case, and the caller sees a cancel.
        return QDialog::Rejected;
    }
    DialogScript script = std::move(m_modalScripts.front());
    m_modalScripts.pop_front();
    dialog.show();
    QCoreApplication::processEvents();
    script(dialog);
    QCoreApplication::processEvents();
    // Visibility tells whether the script closed the dialog, so it must be read before hide. A
    // script that calls accept gives Accepted; one that leaves the dialog open gives Rejected,
    // with no problem reported.
    const int result = dialog.isVisible() ? QDialog::Rejected : dialog.result();
    dialog.hide();
    return result;
}

int ScriptedInteraction::popupMenu(const std::string& items, QPoint) {
    if (m_popupAnswers.empty()) {
        problem("unexpected pop-up menu " + items);
        // 0 stands for no choice; a scripted 0 returns the same without a report.
        return 0;
    }
    const int choice = m_popupAnswers.front();
    m_popupAnswers.pop_front();
    return choice;
}

void ScriptedInteraction::showHelp(const std::string& helpFile, HelpAction action) {
    m_help.emplace_back(helpFile, action);
}

bool ScriptedInteraction::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    m_programs.emplace_back(program, arguments);
    // Only recorded, not run; the caller is told that the start succeeded.
    return true;
}

}  // namespace gl::platform

/*
 * Plays a prepared script in place of a person whenever a window or dialog waits for input. Steps
 * queue per window name and modal scripts in one line for whichever dialog comes next, and both
 * are used from the front. Window::waitEvent calls windowIdle until an event is queued or the
 * window has ended, so a step that posts nothing just leads to the next one. With nothing left to
 * play, the wait is reported and ended instead of blocking.
 */
#include "platform/widgets/test_driver.h"

#include <QCoreApplication>
#include <QDialog>

#include "platform/code_page.h"
#include "platform/widgets/message_box_dialog.h"
#include "platform/widgets/window.h"

namespace gl::platform {

ScriptedInteraction::ScriptedInteraction() = default;
ScriptedInteraction::~ScriptedInteraction() = default;

void ScriptedInteraction::driveModal(DialogScript script) { m_modalScripts.push_back(std::move(script)); }

void ScriptedInteraction::onWindow(const std::string& windowName, Step step) {
    m_steps[windowName].push_back(std::move(step));
}

ScriptedInteraction::Step ScriptedInteraction::post(EventKind kind, int control, int key) {
    // Captured by copy, because the step runs after this call has returned.
    return [=](Window& window) { window.post(kind, control, key); };
}

ScriptedInteraction::Step ScriptedInteraction::userClose() {
    return [](Window& window) {
        if (QWidget* widget = window.widget()) widget->close();
    };
}

ScriptedInteraction::Step ScriptedInteraction::endLoop() {
    return [](Window& window) { window.close(); };
}

bool ScriptedInteraction::finished() const {
    bool stepsLeft = false;
    for (const auto& [name, steps] : m_steps) stepsLeft = stepsLeft || !steps.empty();
    return ScriptedAnswers::finished() && m_modalScripts.empty() && !stepsLeft;
}

std::string ScriptedInteraction::leftOver() const {
    std::string text = ScriptedAnswers::leftOver();
    if (!m_modalScripts.empty()) text += std::to_string(m_modalScripts.size()) + " modal script(s); ";
    for (const auto& [name, steps] : m_steps) {
        if (!steps.empty()) text += std::to_string(steps.size()) + " step(s) for window " + name + "; ";
    }
    return text;
}

int ScriptedInteraction::runDrivenMessage(const MessageRequest& request, const DialogScript& script) {
    const auto dialog = buildMessageBox(request);
    dialog->show();
    QCoreApplication::processEvents();
    script(*dialog);
    QCoreApplication::processEvents();
    return dialog->isVisible() ? 0 : dialog->result();
}

void ScriptedInteraction::windowIdle(Window& window) {
    auto it = m_steps.find(window.name());
    if (it == m_steps.end() || it->second.empty()) {
        problem("window " + window.name() + " waits for events and nothing is scripted");
        window.close();
        return;
    }
    // Taken off the queue before it runs, since the step may itself add steps or start another
    // wait on this window.
    Step step = std::move(it->second.front());
    it->second.pop_front();
    step(window);
    QCoreApplication::processEvents();
}

int ScriptedInteraction::runModal(QDialog& dialog) {
    if (m_modalScripts.empty()) {
        problem("unexpected modal dialog \"" + toCodePage(dialog.windowTitle()) + "\"");
        return QDialog::Rejected;
    }
    // Taken off first, so that a dialog opened by this script meets the next one.
    DialogScript script = std::move(m_modalScripts.front());
    m_modalScripts.pop_front();
    dialog.show();
    QCoreApplication::processEvents();
    script(dialog);
    QCoreApplication::processEvents();
    // Visibility must be read before the dialog is hidden: still open means the script did not
    // close it.
    const int result = dialog.isVisible() ? QDialog::Rejected : dialog.result();
    dialog.hide();
    return result;
}

}  // namespace gl::platform

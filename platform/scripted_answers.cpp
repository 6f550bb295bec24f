/*
 * Answers the program's questions from queues filled beforehand, without showing anything. Message
 * boxes, file dialogs and pop-up menus each have a queue, used first in, first out, so answers
 * must be scripted in the order the questions of that kind will come. A question that finds its
 * queue empty goes to problem and gets a neutral answer. Plain and driven message answers share
 * one queue, which keeps their order among each other.
 */
#include "platform/scripted_answers.h"

#include <cstdio>
#include <cstdlib>

namespace gl::platform {

ScriptedAnswers::ScriptedAnswers() = default;
ScriptedAnswers::~ScriptedAnswers() = default;

void ScriptedAnswers::problem(const std::string& text) {
    // Stored before the reporter runs, so the problem is on record even if the reporter throws or
    // none is set.
    m_problems.push_back(text);
    if (m_reporter) m_reporter(text);
}

void ScriptedAnswers::answerMessage(int button, std::string expectedTitle) {
    m_messageAnswers.push_back({button, std::move(expectedTitle), {}});
}

void ScriptedAnswers::queueDrivenMessage(DialogScript script) {
    // The button and title are placeholders: messageBox hands a driven answer on before it looks
    // at them. The script must not be empty, or the entry counts as a plain answer of 0, which
    // matches no button.
    m_messageAnswers.push_back({0, {}, std::move(script)});
}

void ScriptedAnswers::answerFileDialog(std::optional<std::string> path) { m_fileAnswers.push_back(std::move(path)); }

void ScriptedAnswers::answerPopup(int choice) { m_popupAnswers.push_back(choice); }

// Looks at the queues only; a run can be finished and still have problems recorded.
bool ScriptedAnswers::finished() const {
    return m_messageAnswers.empty() && m_fileAnswers.empty() && m_popupAnswers.empty();
}

std::string ScriptedAnswers::leftOver() const {
    std::string text;
    if (!m_messageAnswers.empty()) text += std::to_string(m_messageAnswers.size()) + " message answer(s); ";
    if (!m_fileAnswers.empty()) text += std::to_string(m_fileAnswers.size()) + " file dialog answer(s); ";
    if (!m_popupAnswers.empty()) text += std::to_string(m_popupAnswers.size()) + " pop-up answer(s); ";
    return text;
}

int ScriptedAnswers::messageBox(const MessageRequest& request) {
    m_messages.push_back(request);
    if (m_messageAnswers.empty()) {
        problem("unexpected message box \"" + request.title + "\": " + request.text);
        return request.defaultButton;
    }
    // Taken off the queue before it is used, so a box raised while this one is being driven gets
    // the next answer.
    MessageAnswer answer = std::move(m_messageAnswers.front());
    m_messageAnswers.pop_front();
    if (answer.drive) return runDrivenMessage(request, answer.drive);
    // A wrong title is reported, but the answer is used up and returned all the same, so the
    // script stays in step with the boxes.
    if (!answer.title.empty() && answer.title != request.title) {
        problem("message box \"" + request.title + "\" came where \"" + answer.title + "\" was expected");
    }
    // Buttons are bits: with request.buttons 6, an answer of 4 passes and an answer of 1 is
    // reported.
    if ((answer.button & request.buttons) == 0) {
        problem("answer " + std::to_string(answer.button) + " is not a button of the box \"" + request.title + "\"");
    }
    return answer.button;
}

int ScriptedAnswers::runDrivenMessage(const MessageRequest& request, const DialogScript&) {
    problem("message box \"" + request.title + "\" was to be driven, and no box is shown here");
    return request.defaultButton;
}

std::optional<std::string> ScriptedAnswers::fileDialog(const FileDialogRequest& request) {
    m_fileDialogs.push_back(request);
    if (m_fileAnswers.empty()) {
        problem("unexpected file dialog \"" + request.title + "\"");
        // A scripted cancel returns nullopt as well; only the missing answer is reported.
        return std::nullopt;
    }
    auto answer = std::move(m_fileAnswers.front());
    m_fileAnswers.pop_front();
    return answer;
}

void ScriptedAnswers::windowIdle(Window&) {
    const std::string text = "a window waits for events where no window is scripted (use ScriptedInteraction)";
    problem(text);
    // Printed as well as recorded, because abort ends the process and m_problems is lost with it.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

int ScriptedAnswers::runModal(QDialog&) {
    problem("a modal dialog runs where no dialog is scripted (use ScriptedInteraction)");
    return 0;  // rejected
}

int ScriptedAnswers::popupMenu(const std::string& items, QPoint) {
    if (m_popupAnswers.empty()) {
        problem("unexpected pop-up menu " + items);
        return 0;
    }
    const int choice = m_popupAnswers.front();
    m_popupAnswers.pop_front();
    return choice;
}

void ScriptedAnswers::showHelp(const std::string& helpFile, HelpAction action) {
    m_help.emplace_back(helpFile, action);
}

bool ScriptedAnswers::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    m_programs.emplace_back(program, arguments);
    // Nothing is started; true lets the caller go on as if it had been.
    return true;
}

}  // namespace gl::platform

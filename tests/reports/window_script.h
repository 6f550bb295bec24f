// A scripted desktop for window tests: each time a window waits with no event
// queued, the next step of the script runs on it (clicks, typing, posted
// events). A window that waits when the script is used up fails the test
// and is closed, so a test never hangs.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <deque>
#include <functional>

#include "platform/desktop.h"
#include "platform/window.h"

namespace gl::reports::testing {

class WindowScript : public platform::Interaction {
public:
    using Step = std::function<void(platform::Window&)>;

    WindowScript() : desktop(this) {}
    ~WindowScript() override { EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " script steps never ran"; }

    WindowScript& then(Step step) {
        m_steps.push_back(std::move(step));
        return *this;
    }

    void windowIdle(platform::Window& window) override {
        QApplication::processEvents();
        if (m_steps.empty()) {
            ADD_FAILURE() << "window " << window.name() << " waits but the script is over";
            window.close();
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step(window);
        QApplication::processEvents();
    }
    int messageBox(const platform::MessageRequest& request) override {
        messages.push_back(request);
        return platform::kButtonOk;
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest& request) override {
        fileDialogs.push_back(request);
        return nextFile;
    }
    int runModal(QDialog&) override { return 0; }
    int popupMenu(const std::string& items, QPoint) override {
        popupTexts.push_back(items);
        return popupAnswer;
    }
    void showHelp(const std::string&, platform::HelpAction) override {}
    bool startProgram(const std::string&, const std::vector<std::string>&) override { return false; }
    void beep() override {}
    void endProgram() override {}

    platform::Desktop desktop;
    std::vector<platform::MessageRequest> messages;
    std::vector<platform::FileDialogRequest> fileDialogs;
    std::optional<std::string> nextFile;
    std::vector<std::string> popupTexts;
    int popupAnswer = 0;

private:
    std::deque<Step> m_steps;
};

inline void click(platform::Window& window, int control) {
    auto* button = qobject_cast<QAbstractButton*>(window.controlWidget(control));
    ASSERT_NE(button, nullptr) << "control " << control << " is not a button";
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types into an entry and completes it by leaving it (Enter would also press the default button).
inline void type(platform::Window& window, int control, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(window.controlWidget(control));
    ASSERT_NE(line, nullptr) << "control " << control << " is not an entry";
    window.widget()->activateWindow();
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Tab);
}

}  // namespace gl::reports::testing

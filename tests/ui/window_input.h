// Input for window tests of the report windows: real clicks on a control's
// button and real typing into an entry, addressed by control number. The
// script that runs them is the platform's ScriptedInteraction.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "platform/desktop.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"

namespace gl::reports::testing {

// A scripted desktop whose problems (unscripted waits or prompts) fail the test.
struct ScriptedDesktop {
    ScriptedDesktop() {
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
    }
    ~ScriptedDesktop() { EXPECT_TRUE(script.finished()) << script.leftOver(); }

    platform::ScriptedInteraction script;
    platform::Desktop desktop{script};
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

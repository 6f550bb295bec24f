/*
 * Checks the message box built from a request: which buttons it shows and in what order, which one
 * is the default, and what it answers. Buttons are single-bit values combined into a set, and the
 * pressed button's value becomes the dialog's result. Each button is named after its value, as in
 * button_4 for No, which is how the tests find it. The last tests go through the desktop layer,
 * one with a scripted user and one starting a real program.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/widgets/message_box_dialog.h"
#include "platform/widgets/qt_interaction.h"
#include "platform/widgets/test_driver.h"

namespace gl::platform {
namespace {

// Sorts the captions by the buttons' x position, because the order in which children are found
// need not be the order on screen. The dialog must have been shown first, or the positions are not
// laid out yet.
std::vector<std::string> buttonTexts(QDialog& dialog) {
    std::vector<std::pair<int, std::string>> placed;
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        placed.emplace_back(button->geometry().x(), button->text().toStdString());
    }
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> texts;
    for (const auto& [x, text] : placed) texts.push_back(text);
    return texts;
}

TEST(MessageBoxTest, ButtonsShowLeftToRightInValueOrder) {
    // The buttons are named out of order here, but they combine into one number, so only their
    // values (1, 2, 4, 16, 64) can decide the order.
    const auto dialog = buildMessageBox({"Save?", "Update Cancelled", MessageIcon::Question,
                                         kButtonCancel | kButtonNo | kButtonYes | kButtonRetry | kButtonOk, kButtonNo});
    dialog->show();
    EXPECT_EQ(buttonTexts(*dialog), (std::vector<std::string>{"OK", "&Yes", "&No", "&Retry", "Cancel"}));
    EXPECT_EQ(dialog->windowTitle(), "Update Cancelled");
    EXPECT_EQ(dialog->findChild<QLabel*>("text")->text(), "Save?");
    EXPECT_TRUE(dialog->findChild<QPushButton*>("button_4")->isDefault());
    EXPECT_NE(dialog->findChild<QLabel*>("icon"), nullptr);
}

TEST(MessageBoxTest, ButtonValuesAndCaptions) {
    const std::pair<int, const char*> table[] = {{1, "OK"},      {2, "&Yes"},     {4, "&No"},     {8, "&Abort"},
                                                 {16, "&Retry"}, {32, "&Ignore"}, {64, "Cancel"}, {128, "&Help"}};
    for (const auto& [value, caption] : table) EXPECT_EQ(buttonCaption(value), caption);
    // 3 is OK and Yes together, not a single button, so it has no caption.
    EXPECT_EQ(buttonCaption(3), "");
}

TEST(MessageBoxTest, PressingAButtonAnswersItsValue) {
    const auto dialog =
        buildMessageBox({"Retry?", "t", MessageIcon::Exclamation, kButtonRetry | kButtonCancel, kButtonCancel});
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton*>("button_16"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // The result is the button's own value, 16, and not Qt's accepted or rejected code.
    EXPECT_EQ(dialog->result(), kButtonRetry);
}

TEST(MessageBoxTest, OnlyOkIgnoresEscapeAndTheCloseBox) {
    const auto dialog = buildMessageBox({"Fatal", "Invalid File", MessageIcon::Exclamation, kButtonOk, kButtonOk});
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // With no Cancel button there is no answer that Escape or closing could give, so the box must
    // stay until OK is pressed.
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->findChild<QPushButton*>("button_1"), Qt::Key_Space);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), kButtonOk);
}

TEST(MessageBoxTest, EscapeActsAsCancelWhenCancelIsShown) {
    const auto dialog =
        buildMessageBox({"Sure?", "Confirm Delete", MessageIcon::Question, kButtonOk | kButtonCancel, kButtonCancel});
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // A plain QDialog would give 0 on Escape; here the caller gets the value of Cancel.
    EXPECT_EQ(dialog->result(), kButtonCancel);
}

TEST(MessageBoxTest, DefaultFallsBackToTheFirstButtonShown) {
    // Cancel is asked for as the default but is not among the buttons, so Yes, the lowest value
    // shown, takes its place.
    const auto dialog = buildMessageBox({"x", "", MessageIcon::None, kButtonYes | kButtonNo, kButtonCancel});
    EXPECT_TRUE(dialog->findChild<QPushButton*>("button_2")->isDefault());
    EXPECT_EQ(dialog->findChild<QLabel*>("icon"), nullptr);
}

TEST(MessageBoxTest, ScriptCanDriveTheRealBox) {
    ScriptedInteraction script;
    Desktop desktop(script);
    // Queued before the box is opened, since messageBox() returns only once there is an answer.
    script.driveMessage([](QDialog& box) {
        QTest::keyClick(&box, Qt::Key_Escape);  // ignored: only OK
        QTest::mouseClick(box.findChild<QPushButton*>("button_1"), Qt::LeftButton);
    });
    // No buttons are passed, which gives a box with OK alone.
    EXPECT_EQ(desktop.messageBox("x", "t", MessageIcon::Stop), kButtonOk);
}

TEST(DesktopServicesTest, RealStartOfAMissingProgramFailsQuietly) {
    QtInteraction real;
    EXPECT_FALSE(real.startProgram("/nonexistent/gl-no-such-program", {"x"}));
}

}  // namespace
}  // namespace gl::platform

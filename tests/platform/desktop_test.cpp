// The desktop's services and the scripted answers tests give them: no
// window and no widget is needed to ask a question or to answer it.
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "platform/scripted_answers.h"

namespace gl::platform {
namespace {

TEST(DesktopTest, BoxesGoThroughTheInteraction) {
    ScriptedAnswers script;
    Desktop desktop(script);
    script.answerMessage(kButtonNo, "Invalid Key");
    EXPECT_EQ(desktop.messageBox("rebuild?", "Invalid Key", MessageIcon::Question, kButtonYes | kButtonNo, kButtonYes),
              kButtonNo);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].buttons, kButtonYes | kButtonNo);
    EXPECT_TRUE(script.problems().empty());
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

TEST(DesktopTest, UnexpectedPromptsAndWrongAnswersAreProblems) {
    ScriptedAnswers script;
    Desktop desktop(script);
    EXPECT_EQ(desktop.messageBox("x", "Surprise", MessageIcon::None, kButtonOk | kButtonCancel, kButtonCancel),
              kButtonCancel);
    script.answerMessage(kButtonYes, "Other");
    desktop.messageBox("y", "Real", MessageIcon::None, kButtonOk, kButtonOk);
    EXPECT_EQ(script.problems().size(), 3u);  // unexpected; wrong title; not a button of the box
}

TEST(DesktopTest, HaltShowsAHaltBoxThenEndsTheProgram) {
    ScriptedAnswers script;
    Desktop desktop(script);
    script.answerMessage(kButtonOk, "Halt");
    desktop.halt("Invalid File!");
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], (MessageRequest{"Invalid File!", "Halt", MessageIcon::Stop, kButtonOk, kButtonOk}));
    EXPECT_EQ(script.programEnds(), 1);
}

TEST(DesktopTest, FileDialogUpdatesThePathOnlyWhenConfirmed) {
    ScriptedAnswers script;
    Desktop desktop(script);
    desktop.setDocumentFolder("/music");
    std::string path = "/old.gif";
    script.answerFileDialog(std::nullopt);
    EXPECT_FALSE(desktop.fileDialog("Pick a Graphic File", path, "Gif|*.GIF|ALL|*.*"));
    EXPECT_EQ(path, "/old.gif");
    script.answerFileDialog("/new.gif");
    EXPECT_TRUE(desktop.fileDialog("Pick a Graphic File", path, "Gif|*.GIF|ALL|*.*", true, true));
    EXPECT_EQ(path, "/new.gif");
    ASSERT_EQ(script.fileDialogs().size(), 2u);
    EXPECT_EQ(script.fileDialogs()[1].filter, "Gif|*.GIF|ALL|*.*");
    EXPECT_TRUE(script.fileDialogs()[1].save);
    EXPECT_FALSE(script.fileDialogs()[1].dialogAsksToReplace);  // the program asks itself
    EXPECT_EQ(script.fileDialogs()[1].folder, "/music");
}

TEST(DesktopTest, FiltersAndPopupMenusParse) {
    EXPECT_EQ(fileDialogFilters("Comma-Delimited|*.CSV|ALL|*.*"),
              (std::vector<std::string>{"Comma-Delimited (*.CSV)", "ALL (*.*)"}));
    EXPECT_TRUE(fileDialogFilters("").empty());
    const auto items = parsePopupMenu("-No Zoom|-|+Page Width|-50%");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "No Zoom");
    EXPECT_EQ(items[1].text, "");
    EXPECT_TRUE(items[2].checked);
    EXPECT_FALSE(items[3].checked);
}

TEST(DesktopTest, WebAddressesOpenThroughAnArgumentList) {
    ScriptedAnswers script;
    Desktop desktop(script);
    EXPECT_TRUE(desktop.openWebAddress("https://example.org/a b;rm -rf"));
    ASSERT_EQ(script.programs().size(), 1u);
    EXPECT_EQ(script.programs()[0].first, "xdg-open");
    EXPECT_EQ(script.programs()[0].second, (std::vector<std::string>{"https://example.org/a b;rm -rf"}));
    desktop.setHelpFile("groove.hlp");
    desktop.showHelp(HelpAction::Search);
    ASSERT_EQ(script.helpShown().size(), 1u);
    EXPECT_EQ(script.helpShown()[0], std::make_pair(std::string("groove.hlp"), HelpAction::Search));
}

// Where no box can be shown, a box the script meant to drive is a problem
// answered with the default button, and the rest of the script keeps its
// order. (A window waiting or a modal dialog under these answers alone: see
// the window tests.)
TEST(DesktopTest, ABoxToDriveWithoutWidgetsIsAProblemAnsweredWithTheDefault) {
    std::vector<std::string> problems;
    struct Answers : ScriptedAnswers {
        void driveNextBox() {
            queueDrivenMessage([](QDialog&) {});
        }
    } script;
    script.setReporter([&](const std::string& p) { problems.push_back(p); });
    Desktop desktop(script);
    script.driveNextBox();
    script.answerMessage(kButtonNo);
    EXPECT_EQ(desktop.messageBox("sure?", "Confirm", MessageIcon::Question, kButtonYes | kButtonNo, kButtonYes),
              kButtonYes);
    EXPECT_EQ(desktop.messageBox("really?", "Confirm", MessageIcon::Question, kButtonYes | kButtonNo, kButtonYes),
              kButtonNo);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Confirm"), std::string::npos);
    EXPECT_TRUE(script.finished()) << script.leftOver();
}

}  // namespace
}  // namespace gl::platform

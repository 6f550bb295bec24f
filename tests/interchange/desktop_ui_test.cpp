// The desktop forms of the conversion's dialogs, through a scripted
// interaction: what each box and dialog is given, and how answers are read.
#include <gtest/gtest.h>

#include "interchange/desktop_ui.h"
#include "platform/scripted_answers.h"

namespace gl::interchange {
namespace {

// The answers are queued before the first call and taken in order. The recorded requests are
// compared only afterwards, so the order of the calls below must match the queue.
TEST(DesktopConversionDialogsTest, BoxesDialogAndSound) {
    platform::ScriptedAnswers interaction;
    DesktopConversionDialogs dialogs(interaction);
    interaction.answerFileDialog(std::string("/music/Jazz.grv"));
    // A dialog left without a choice must come back as nullopt, not as an empty path.
    interaction.answerFileDialog(std::nullopt);
    interaction.answerMessage(platform::kButtonOk);
    interaction.answerMessage(platform::kButtonYes, kReplaceTitle);
    interaction.answerMessage(platform::kButtonNo, kReplaceTitle);

    EXPECT_EQ(dialogs.chooseFile("Select File to Convert to .CSV", "GrooveLedger|*.GRV|ALL|*.*"), "/music/Jazz.grv");
    EXPECT_EQ(dialogs.chooseFile("Select File to Convert from .CSV", "Comma-Delimited|*.CSV|ALL|*.*"), std::nullopt);
    // The code 5 and the path are passed in but appear nowhere in the expected box, which shows
    // just "Error: " and the message, under an empty title.
    dialogs.reportError("Access Denied", 5, "/music/Jazz.CSV");
    EXPECT_TRUE(dialogs.confirmReplace("/music/Jazz.CSV"));
    // The same question is asked twice so that both readings are covered: Yes gives true and No
    // gives false.
    EXPECT_FALSE(dialogs.confirmReplace("/music/Jazz.CSV"));
    dialogs.beep();

    ASSERT_EQ(interaction.fileDialogs().size(), 2u);
    EXPECT_EQ(interaction.fileDialogs()[0].title, "Select File to Convert to .CSV");
    EXPECT_EQ(interaction.fileDialogs()[0].filter, "GrooveLedger|*.GRV|ALL|*.*");
    EXPECT_FALSE(interaction.fileDialogs()[0].save);
    ASSERT_EQ(interaction.messages().size(), 3u);
    const platform::MessageRequest errorBox{"Error: Access Denied", "", platform::MessageIcon::None,
                                            platform::kButtonOk, platform::kButtonOk};
    EXPECT_EQ(interaction.messages()[0], errorBox);
    // No is the default button, so accepting the box without choosing leaves the existing file
    // alone.
    const platform::MessageRequest question{replaceQuestion("/music/Jazz.CSV"), kReplaceTitle,
                                            platform::MessageIcon::Question, platform::kButtonYes | platform::kButtonNo,
                                            platform::kButtonNo};
    EXPECT_EQ(interaction.messages()[1], question);
    EXPECT_EQ(interaction.beeps(), 1);
    EXPECT_TRUE(interaction.finished());
}

}  // namespace
}  // namespace gl::interchange

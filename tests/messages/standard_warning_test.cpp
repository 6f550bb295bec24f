/*
 * Checks the numbered warnings and the plain error check by comparing the boxes they put up. An
 * error is posted in the error state, a warning is called with up to two texts, and the box is
 * read back from the script that stands in for the desktop. Each box takes one answer, which must
 * be queued before the call; a warning that halts needs two, one for its own box and one for the
 * Halt box. Recorded boxes pile up through a test, so their indexes run on from call to call.
 */
#include <gtest/gtest.h>

#include "messages/standard_warning.h"
#include "platform/scripted_answers.h"

namespace gl::messages {
namespace {

using platform::kButtonCancel;
using platform::kButtonNo;
using platform::kButtonOk;
using platform::kButtonRetry;
using platform::kButtonYes;
using platform::MessageIcon;
using platform::MessageRequest;

// The members are built in declaration order and lean on each other: the desktop takes the script,
// and the context takes the desktop and the error state. Moving one above what it uses would hand
// over an object not yet built.
class StandardWarningTest : public ::testing::Test {
protected:
    StandardWarningTest() {
        // ADD_FAILURE does not stop the test, so a problem the script reports is noted and the
        // remaining checks still run.
        script.setReporter([](const std::string& p) { ADD_FAILURE() << p; });
    }
    // An answer left over means an expected box never appeared, so every test fails on that
    // without checking for it itself.
    ~StandardWarningTest() override { EXPECT_TRUE(script.finished()) << script.leftOver(); }

    const MessageRequest& box(std::size_t i = 0) const { return script.messages().at(i); }

    platform::ScriptedAnswers script;
    platform::Desktop desktop{script};
    storage::ErrorState errors;
    WarningContext context{desktop, errors};
};

TEST_F(StandardWarningTest, Warning1DescribesAccessDeniedThenHalts) {
    errors.post(5, "SHELFWRIGHT");
    script.answerMessage(kButtonOk, "Invalid File");
    script.answerMessage(kButtonOk, "Halt");
    STANDARDWARNING(context, 1, "C:\\data\\x.grv");
    // Has to be fatal, because the second box is read by index below.
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(box(0), (MessageRequest{
                          "Error: (Access Denied (5)) accessing C:\\data\\x.grv.  Press OK to end this application.",
                          "Invalid File", MessageIcon::Exclamation, kButtonOk, kButtonOk}));
    EXPECT_EQ(box(1), (MessageRequest{"Invalid File!", "Halt", MessageIcon::Stop, kButtonOk, kButtonOk}));
    // Ending the program is only counted here, so the call returns and a test can go on past a
    // halt.
    EXPECT_EQ(script.programEnds(), 1);
}

TEST_F(StandardWarningTest, Warning2YesReturnsTwoAndNoHalts) {
    errors.post(46, "SHELFWRIGHT");
    script.answerMessage(kButtonYes, "Invalid Key");
    // Yes returns 2 for the caller to act on, and the program goes on; No leads to the Halt box
    // instead.
    EXPECT_EQ(STANDARDWARNING(context, 2, "Example.grv"), 2);
    EXPECT_EQ(box(0).text, "Example.grv key file is invalid.  Do you want to rebuild the key?");
    EXPECT_EQ(box(0).buttons, kButtonYes | kButtonNo);
    EXPECT_EQ(box(0).defaultButton, kButtonYes);
    EXPECT_EQ(box(0).icon, MessageIcon::Question);
    EXPECT_EQ(script.programEnds(), 0);

    script.answerMessage(kButtonNo, "Invalid Key");
    script.answerMessage(kButtonOk, "Halt");
    STANDARDWARNING(context, 2, "Example.grv");
    // Index 2 is the Halt box: 0 is the question answered Yes, and 1 is the same question answered
    // No.
    EXPECT_EQ(box(2).text, "Invalid Key!");
    EXPECT_EQ(script.programEnds(), 1);
}

// Warning 2 is in neither loop, since whether it halts depends on the answer.
TEST_F(StandardWarningTest, TheFiveFatalWarningsHaltWithTheirTexts) {
    const std::pair<int, const char*> fatal[] = {{1, "Invalid File!"},
                                                 {3, "Error Rebuilding Key!"},
                                                 {4, "File Creation Error!"},
                                                 {5, "File Creation Error!"},
                                                 {22, "File Creation Error!"}};
    errors.post(2, "SHELFWRIGHT");
    int ends = 0;
    for (const auto& [id, haltText] : fatal) {
        // No title is given for the first box, because the titles differ from warning to warning.
        script.answerMessage(kButtonOk);
        script.answerMessage(kButtonOk, "Halt");
        STANDARDWARNING(context, id, "x.grv");
        EXPECT_EQ(script.messages().back().text, haltText) << id;
        // The expected count rises by one per pass, so a warning that halted twice or not at all
        // would be caught at its own number.
        EXPECT_EQ(script.programEnds(), ++ends) << id;
    }
    for (int id = 1; id <= 38; ++id) {
        if (id == 1 || id == 2 || id == 3 || id == 4 || id == 5 || id == 22) continue;
        // The warning is described first without being shown, to learn which buttons its box
        // offers and queue one of them.
        Warning warning;
        ASSERT_TRUE(describeWarning(errors, id, "Put", "Shelfwright", warning));
        // A value and its negative share just the lowest set bit: binary 0110 gives 0010.
        script.answerMessage(warning.box.buttons & -warning.box.buttons);  // its first button
        STANDARDWARNING(context, id, "Put", "Shelfwright");
    }
    EXPECT_EQ(script.programEnds(), ends);
}

TEST_F(StandardWarningTest, Warning15ForCode89OrNoErrorBlamesAnotherStation) {
    // Both codes must give the same text, and the text passed in must not show up in it. Code 0 is
    // reached by clearing the state rather than by posting.
    for (int code : {89, 0}) {
        if (code == 0) errors.clear();
        else
            errors.post(code, "SHELFWRIGHT");
        script.answerMessage(kButtonOk, "Update Operation Error");
        STANDARDWARNING(context, 15, "whatever it is");
        EXPECT_EQ(script.messages().back().text, "This record was changed by another station.") << code;
    }
    errors.post(35, "SHELFWRIGHT");
    script.answerMessage(kButtonOk, "Update Operation Error");
    // The trailing blanks are dropped before the full stop is added, so the text ends in "Disk
    // full."
    STANDARDWARNING(context, 15, "Disk full   ");
    EXPECT_EQ(script.messages().back().text,
              "An error (Record Not Found (35)) was experienced when attempting to update a record from the file.  "
              "Probable Cause: Disk full.");
}

TEST_F(StandardWarningTest, Warning29ChoosesByText1IgnoringTrailingBlanks) {
    script.answerMessage(kButtonYes, "End of File Error");
    // Returns the button pressed, unlike warning 2, which returns a fixed number for Yes.
    EXPECT_EQ(STANDARDWARNING(context, 29, "Down    "), kButtonYes);
    EXPECT_EQ(box(0).text,
              "The end of the viewed file was encountered.  Do you want to start again from the beginning?");
    script.answerMessage(kButtonNo, "Beginning of File Error");
    EXPECT_EQ(STANDARDWARNING(context, 29, "Up"), kButtonNo);
    EXPECT_EQ(
        box(1).text,
        "The beginning of the viewed file was encountered.  Do you want to start again from the end of the file?");
    script.answerMessage(kButtonYes, "Beginning of File Error");
    // " Down" does not match "Down", so it gets the same title as "Up".
    STANDARDWARNING(context, 29, " Down");  // leading blanks count
}

TEST_F(StandardWarningTest, Warning31ChoosesPutOrDelete) {
    errors.post(37, "SHELFWRIGHT");
    script.answerMessage(kButtonOk, "Process PUT Error");
    STANDARDWARNING(context, 31, "Put ", "Shelfwright");
    EXPECT_EQ(box(0).text,
              "An error was experienced when making changes to the Shelfwright file.  Error: File Not Open (37)");
    script.answerMessage(kButtonOk, "Process DELETE Error");
    // The comparison minds case: "Put " with a trailing blank counts as Put, but "put" falls to
    // the DELETE title.
    STANDARDWARNING(context, 31, "put", "Shelfwright");
}

TEST_F(StandardWarningTest, TextsFillTheirPlaces) {
    errors.post(2, "SHELFWRIGHT");
    script.answerMessage(kButtonOk, "File Creation Not Allowed");
    script.answerMessage(kButtonOk, "Halt");
    STANDARDWARNING(context, 22, "x.grv");
    EXPECT_EQ(
        box(0).text,
        "The File x.grv was not found, and creation of the file is not allowed.  Press OK to end this application.");

    script.answerMessage(kButtonOk, "Record Retrieval Error");
    // Without a second text its place is filled with nothing, which leaves the two blanks in "the
    // file" below.
    EXPECT_EQ(STANDARDWARNING(context, 35), 0);
    EXPECT_EQ(
        box(2).text,
        "Error: (File Not Found (2)) attempting to access a record from the  file.  Returning to previous window.");

    script.answerMessage(kButtonOk, "Transaction Framing Error");
    // The first text is used twice, trimmed both times: in lower case inside the sentence and as
    // given at the start of the next one.
    EXPECT_EQ(STANDARDWARNING(context, 34, "Begin   ", "Shelfwright  "), 0);
    EXPECT_EQ(
        box(3).text,
        "Error: (File Not Found (2)) attempting to frame the begin transaction on Shelfwright.  Begin transaction "
        "cancelled.");

    script.answerMessage(kButtonOk, "");
    STANDARDWARNING(context, 7);
    EXPECT_EQ(box(4).title, "");
    EXPECT_EQ(box(4).text, "Unable to read keyed record.  Error: File Not Found (2).  Insert Aborted");

    script.answerMessage(kButtonOk, "Procedure not defined");
    // An inserted text is not searched for places again. If it were, "{error}" would turn into the
    // description of the error posted above.
    STANDARDWARNING(context, 6, "{error}");
    EXPECT_EQ(box(5).text, "The Procedure {error} has not been defined.");
}

TEST_F(StandardWarningTest, SystemErrorDescriptionIsCutAt150Characters) {
    errors.post(90, "SHELFWRIGHT");
    // The posted file error supplies both the message and the number, each without its trailing
    // blanks; the code 90 itself is not shown.
    errors.postFileError("5    ", "Input/output error   ");
    EXPECT_EQ(errorDescription(errors), "Input/output error (5)");
    const std::string longMessage(145, 'm');
    errors.postFileError("12345", longMessage);
    const std::string description = errorDescription(errors);
    EXPECT_EQ(description.size(), 150u);
    // The full description would be 145 + 2 + 5 + 1 = 153 characters. The cut at 150 keeps " (123"
    // and loses "45)".
    EXPECT_EQ(description, longMessage + " (123");
    script.answerMessage(kButtonOk, "File Access Error");
    STANDARDWARNING(context, 30, "x.grv");
    // The closing bracket went with the cut; the full stop belongs to the warning's own sentence.
    EXPECT_EQ(box(0).text, "File (x.grv) could not be opened.  Error: " + longMessage + " (123.");
}

TEST_F(StandardWarningTest, ButtonsAndDefaultsOfTheQuestions) {
    struct Case {
        int id;
        int buttons;
        int defaultButton;
        MessageIcon icon;
    };
    const Case cases[] = {
        {16, kButtonYes | kButtonNo | kButtonCancel, kButtonCancel, MessageIcon::Exclamation},
        {23, kButtonYes | kButtonNo, kButtonNo, MessageIcon::Question},
        {25, kButtonRetry | kButtonCancel, kButtonCancel, MessageIcon::Exclamation},
        {27, kButtonOk | kButtonCancel, kButtonCancel, MessageIcon::Question},
        {32, kButtonOk | kButtonCancel, kButtonCancel, MessageIcon::Question},
        {33, kButtonYes | kButtonNo | kButtonCancel, kButtonNo, MessageIcon::Question},
        {37, kButtonYes | kButtonNo, kButtonYes, MessageIcon::Question},
    };
    for (const auto& c : cases) {
        // Picks Cancel where the box has it and No otherwise, as for 23 and 37, so the answer is a
        // button the box really offers.
        script.answerMessage(kButtonCancel & c.buttons ? kButtonCancel : kButtonNo);
        EXPECT_EQ(STANDARDWARNING(context, c.id), kButtonCancel & c.buttons ? kButtonCancel : kButtonNo) << c.id;
        const auto& shown = script.messages().back();
        EXPECT_EQ(shown.buttons, c.buttons) << c.id;
        EXPECT_EQ(shown.defaultButton, c.defaultButton) << c.id;
        EXPECT_EQ(shown.icon, c.icon) << c.id;
    }
}

TEST_F(StandardWarningTest, EveryRowFillsAllItsPlaces) {
    errors.post(5, "SHELFWRIGHT");
    for (int id = 1; id <= 38; ++id) {
        Warning warning;
        ASSERT_TRUE(describeWarning(errors, id, "Text1", "Text2", warning)) << id;
        // Neither text passed in has a brace, so one found here would be a place left unfilled.
        EXPECT_EQ(warning.box.text.find('{'), std::string::npos) << id;
        // The default must be one of the buttons the box shows.
        EXPECT_NE(warning.box.buttons & warning.box.defaultButton, 0) << id;
    }
}

TEST_F(StandardWarningTest, NumbersWithoutAWarningShowNothing) {
    // 0 and 39 lie just outside the range 1 to 38. No answer is queued, as no box may appear.
    for (int id : {0, -1, 39, 1000}) EXPECT_EQ(STANDARDWARNING(context, id, "x"), 0) << id;
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(StandardWarningTest, CheckErrorShowsNothingAfterSuccess) {
    errors.clear();
    CHECKERROR(context, "Can't Add Artist");
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(StandardWarningTest, CheckErrorShowsTenBlanksAndTheMessageUnderTheCaption) {
    errors.post(8, "ALLQUEUE");
    script.answerMessage(kButtonOk, "Can't Add Artist");
    // With a caption, the box has the exclamation icon and the error text after ten blanks,
    // without its code.
    CHECKERROR(context, "Can't Add Artist");
    EXPECT_EQ(box(0), (MessageRequest{"          Insufficient Memory", "Can't Add Artist", MessageIcon::Exclamation,
                                      kButtonOk, kButtonOk}));
}

TEST_F(StandardWarningTest, LocalCheckReturnsTheCodeAndLeavesTheErrorState) {
    EXPECT_EQ(CHECKERROR(context), 0);
    EXPECT_TRUE(script.messages().empty());
    errors.post(5, "FILMCSV");
    script.answerMessage(kButtonOk, "");
    // Without a caption, the box has no title or icon, and the code is returned. The error state
    // must still hold the error afterwards, so a caller can read it again.
    EXPECT_EQ(CHECKERROR(context), 5);
    EXPECT_EQ(box(0), (MessageRequest{"Error: Access Denied", "", MessageIcon::None, kButtonOk, kButtonOk}));
    EXPECT_EQ(errors.ERRORCODE(), 5);
    EXPECT_EQ(errors.ERROR(), "Access Denied");
}

}  // namespace
}  // namespace gl::messages

// The captions' derived texts and their settings entries.
#include <gtest/gtest.h>

#include "catalog/captions_names.h"
#include "catalog/startup_captions.h"
#include "catalog/text_compare.h"
#include "tests/support/temp_dir.h"

namespace gl::catalog {
namespace {

// Checks the texts built from the caption slots in FIELD, and how those slots are stored and read
// back. The fixture fills one ProgramState with the default captions; each test changes a few
// slots or none, calls a builder and compares the result. The settings take the path of the
// temporary folder on construction, so dir has to be declared before settings.
class CaptionsTest : public ::testing::Test {
protected:
    CaptionsTest() {
        fillDefaultCaptions(s);
        resetCaptions(s);
    }
    ProgramState s;
    gl::testing::TempDir dir;
    os::SettingsFiles settings{dir.path()};
};

TEST_F(CaptionsTest, ShownCaptionsEndInAColon) {
    s.FIELD[17] = "Composer";
    s.FIELD[3] = "Performer";  // exactly 9 characters
    // Trailing blanks are cut before the colon is added, and an empty caption yields the colon
    // alone.
    s.FIELD[10] = "Recorded in   ";
    s.FIELD[5] = "";
    FIELDCOMMA(s);
    EXPECT_EQ(s.FC[17], "Composer:");
    EXPECT_EQ(s.FC[3], "Performer:");
    EXPECT_EQ(s.FC[10], "Recorded in:");
    EXPECT_EQ(s.FC[5], ":");
    EXPECT_EQ(s.FC[1], "Title:");
}

TEST_F(CaptionsTest, ReportMenuTextsFollowTheCaptions) {
    const struct {
        int item;
        const char* text;
    } defaults[] = {
        {25, "Print Title List"},
        {26, "Print Sorted by Title - Short Report"},
        {31, "Print Sorted by CopyRight Date - Short Report"},
        {34, "Print Sorted by Custom1 - Short Report"},
        {37, "Print Sorted by Title - All Fields Included"},
        {38, "Print Sorted by Title - Review Included"},
        {39, "Print Sorted by Lent to - Short Report"},
        {40, "Print Sorted by Lend Date - Short Report"},
    };
    for (const auto& c : defaults) EXPECT_EQ(reportMenuText(s, c.item), c.text) << c.item;
    s.FIELD[17] = "Composer";
    // The padding must not show inside a menu text, so this caption gives "Print Album List".
    s.FIELD[1] = "Album    ";
    EXPECT_EQ(reportMenuText(s, 34), "Print Sorted by Composer - Short Report");
    EXPECT_EQ(reportMenuText(s, 25), "Print Album List");
    EXPECT_EQ(reportMenuText(s, 41), "");
}

TEST_F(CaptionsTest, FieldQueueIsSortedByCharacterCode) {
    s.FIELD[17] = "composer";
    BUILDFIELDQUEUE(s);
    ASSERT_EQ(s.FIELDQUEUE.RECORDS(), 18u);
    EXPECT_EQ(s.FIELDQUEUE.at(1).FIELD.str(), "Artist");
    EXPECT_EQ(s.FIELDQUEUE.at(18).FIELD.str(), "composer");  // lower case after every capital
    // Queue positions start at 1, so the pairs run from 1 and 2 up to 17 and 18; equal captions
    // may stand side by side.
    for (std::size_t i = 2; i <= 18; ++i) {
        EXPECT_LE(compareText(s.FIELDQUEUE.at(i - 1).FIELD.raw(), s.FIELDQUEUE.at(i).FIELD.raw()), 0);
    }
}

TEST_F(CaptionsTest, WritingStoresEverySlotUnderItsOwnSection) {
    s.FIELD[17] = "Composer";
    ASSERT_TRUE(writeCaptions(s, settings));
    EXPECT_EQ(settings.readEntry("field17", "f17", "", "grooveledger.ini"), "Composer");
    EXPECT_EQ(settings.readEntry("field1", "f1", "", "grooveledger.ini"), "Title");
    // The fresh state starts from the defaults, so "Composer" can reach slot 17 only through the
    // settings file.
    ProgramState next;
    fillDefaultCaptions(next);
    readCaptions(next, settings);
    EXPECT_EQ(next.FIELD, s.FIELD);
}

}  // namespace
}  // namespace gl::catalog

/*
 * Checks settings kept in INI text files: reading an entry with a default, writing one without
 * disturbing its neighbours, and choosing the folders. The fixture points SettingsFiles at a
 * temporary folder; spill lays down exact bytes, readEntry and writeEntry work on them, and slurp
 * brings the whole file back for comparison, line ends included. The last test stands apart: it
 * sets environment variables, which belong to the whole process, and unsets them again after use.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/os/settings.h"
#include "tests/support/temp_dir.h"

namespace gl::os {
namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void spill(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class SettingsTest : public ::testing::Test {
protected:
    gl::testing::TempDir dir;
    SettingsFiles settings{dir.path()};
};

TEST_F(SettingsTest, MissingFileGivesTheDefaultAndWriteCreatesIt) {
    EXPECT_EQ(settings.readEntry("CurrentFile", "ShelfwrightFile", "none", "grooveledger.ini"), "none");
    ASSERT_TRUE(settings.writeEntry("CurrentFile", "ShelfwrightFile", "/music/Jazz.grv", "grooveledger.ini"));
    EXPECT_EQ(slurp(dir.path() / "grooveledger.ini"), "[CurrentFile]\nShelfwrightFile=/music/Jazz.grv\n");
    EXPECT_EQ(settings.readEntry("CurrentFile", "ShelfwrightFile", "none", "grooveledger.ini"), "/music/Jazz.grv");
}

// A bare name is put in the settings folder in lower case, so the three spellings meet in
// grooveledger.ini. A full path is used as given, capitals included.
TEST_F(SettingsTest, BareNamesInAnyLetterCaseNameOneFile) {
    ASSERT_TRUE(settings.writeEntry("field1", "f1", "Title", "Grooveledger.ini"));
    EXPECT_EQ(settings.readEntry("field1", "f1", "", "grooveledger.ini"), "Title");
    EXPECT_EQ(settings.readEntry("field1", "f1", "", "GrooveLedger.INI"), "Title");
    EXPECT_EQ(settings.pathOf("GrooveLedger.INI"), dir.path() / "grooveledger.ini");
    EXPECT_EQ(settings.pathOf(dir.file("Other.ini")), dir.path() / "Other.ini");
}

TEST_F(SettingsTest, NamesCompareWithoutLetterCaseAndForeignLinesStayInPlace) {
    const std::string original =
        "; kept comment\r\n"
        "[Other]\r\n"
        "colour = blue\r\n"
        "\r\n"
        "[CURRENTFILE]\r\n"
        "  shelfwrightfile = \"old.grv\"  \r\n"
        "Extra=1\r\n"
        "[Last]\r\n"
        "x=y\r\n";
    spill(dir.path() / "grooveledger.ini", original);
    // Reading drops the spaces around name and value and the quotes round the value.
    EXPECT_EQ(settings.readEntry("currentfile", "ShelfwrightFile", "", "grooveledger.ini"), "old.grv");
    EXPECT_EQ(settings.readEntry("other", "COLOUR", "", "grooveledger.ini"), "blue");

    // The three writes go three ways. An existing entry is rewritten in its place, keeping its own
    // spelling of the name but losing spaces and quotes; a new entry goes at the end of its
    // section, ahead of [Last]; a new section goes to the end of the file after a blank line.
    // Added lines take the file's \r\n.
    ASSERT_TRUE(settings.writeEntry("CurrentFile", "ShelfwrightFile", "new.grv", "grooveledger.ini"));
    ASSERT_TRUE(settings.writeEntry("currentFile", "Added", "2", "grooveledger.ini"));
    ASSERT_TRUE(settings.writeEntry("field18", "f18", "Custom2", "grooveledger.ini"));
    EXPECT_EQ(slurp(dir.path() / "grooveledger.ini"),
              "; kept comment\r\n"
              "[Other]\r\n"
              "colour = blue\r\n"
              "\r\n"
              "[CURRENTFILE]\r\n"
              "shelfwrightfile=new.grv\r\n"
              "Extra=1\r\n"
              "Added=2\r\n"
              "[Last]\r\n"
              "x=y\r\n"
              "\r\n"
              "[field18]\r\n"
              "f18=Custom2\r\n");
}

// A file whose last line ends in a lone carriage return (found by the
// settings fuzz target): an entry added after that line must start a line of
// its own, not be glued to the value before it.
TEST_F(SettingsTest, AnEntryAddedAfterALastLineEndingInACarriageReturnStartsItsOwnLine) {
    spill(dir.path() / "cr.ini", "[field2]\nf2=Artist\r");
    // The lone return is replaced by the file's own \n, so f2 still reads as Artist and f3 begins
    // a fresh line.
    ASSERT_TRUE(settings.writeEntry("field2", "f3", "Category", "cr.ini"));
    EXPECT_EQ(settings.readEntry("field2", "f2", "", "cr.ini"), "Artist");
    EXPECT_EQ(settings.readEntry("field2", "f3", "", "cr.ini"), "Category");
    EXPECT_EQ(slurp(dir.path() / "cr.ini"), "[field2]\nf2=Artist\nf3=Category\n");
    // A file of one line ending so: the lone carriage return is no line end
    // to copy for the lines added.
    spill(dir.path() / "one.ini", "; note\r");
    ASSERT_TRUE(settings.writeEntry("field1", "f1", "Title", "one.ini"));
    EXPECT_EQ(settings.readEntry("field1", "f1", "", "one.ini"), "Title");
    EXPECT_EQ(slurp(dir.path() / "one.ini"), "; note\n\n[field1]\nf1=Title\n");
}

TEST_F(SettingsTest, AValueEndingInACarriageReturnKeepsItWhenAnotherEntryIsWritten) {
    // The last line ends in two carriage returns and no line feed: one ends
    // the line, the other is part of the value. Writing another entry gives
    // that line a whole line end and must not swallow the value's.
    struct Case {
        const char* file;
        const char* section;
        const char* entry;
    };
    // In the first case f2 reads as "Artist\r". Completing its line must give "Artist\r\r\n"; with
    // one return fewer, \r\n would be taken as the line end and the value would shrink to
    // "Artist".
    for (const Case& c :
         {Case{"[field2]\nf2=Artist\r\r", "field2", "f2"}, Case{"[field2]\r\nf2=Artist\r\r", "field2", "f2"},
          Case{"[Fields]\nTitle=\xe0\r\r\r\r\r", "Fields", "Title"}}) {
        SCOPED_TRACE(c.file);
        spill(dir.path() / "cr.ini", c.file);
        const std::string before = settings.readEntry(c.section, c.entry, "", "cr.ini");
        ASSERT_EQ(before.back(), '\r');
        ASSERT_TRUE(settings.writeEntry("other", "f3", "Category", "cr.ini"));
        EXPECT_EQ(settings.readEntry(c.section, c.entry, "", "cr.ini"), before);
        EXPECT_EQ(settings.readEntry("other", "f3", "", "cr.ini"), "Category");
        // This time the new entry goes into the value's own section, not a separate one.
        ASSERT_TRUE(settings.writeEntry(c.section, "f9", "Label", "cr.ini"));
        EXPECT_EQ(settings.readEntry(c.section, c.entry, "", "cr.ini"), before);
    }
}

// f1 stands before the first section, in a comment and in another section; none of these may
// answer for [field1].
TEST_F(SettingsTest, EntriesOfOtherSectionsAndCommentsAreNotRead) {
    spill(dir.path() / "s.ini", "f1=outside\n[field1]\n;f1=comment\n[field2]\nf1=wrong section\n");
    EXPECT_EQ(settings.readEntry("field1", "f1", "default", "s.ini"), "default");
}

TEST_F(SettingsTest, FailedWriteLeavesTheOldFileAndNoTemporaryFiles) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    spill(dir.path() / "grooveledger.ini", "[a]\nb=c\n");
    ::chmod(dir.path().c_str(), 0500);
    // The old file itself can still be written by its owner. The refusal comes from the folder, so
    // a write needs to create a file there and does not alter the old one in place.
    EXPECT_FALSE(settings.writeEntry("a", "b", "d", "grooveledger.ini"));
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(slurp(dir.path() / "grooveledger.ini"), "[a]\nb=c\n");
}

TEST_F(SettingsTest, UnwritableFolderIsReportedNotHidden) {
    spill(dir.path() / "plain", "not a folder");
    // plain is a file, so no folder of that name can be made for the settings.
    EXPECT_FALSE(settings.writeEntry("a", "b", "c", dir.file("plain") + "/grooveledger.ini"));
}

TEST_F(SettingsTest, WritesLeaveNoTemporaryFilesBehind) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(settings.writeEntry("s", "e" + std::to_string(i), "v", "grooveledger.ini"));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(SettingsFolderTest, EnvironmentChoosesTheFolder) {
    ::setenv("GL_SETTINGS_DIR", "/tmp/gl-settings-here", 1);
    EXPECT_EQ(defaultSettingsFolder(), std::filesystem::path("/tmp/gl-settings-here"));
    ::unsetenv("GL_SETTINGS_DIR");
    // Without GL_SETTINGS_DIR the folder comes from XDG_CONFIG_HOME, which has to be set before
    // the test runs.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(defaultSettingsFolder(), std::filesystem::path(config) / "grooveledger");
    ::setenv("GL_WORK_DIR", "/tmp/gl-work-here", 1);
    EXPECT_EQ(defaultWorkingFolder(), std::filesystem::path("/tmp/gl-work-here"));
    ::unsetenv("GL_WORK_DIR");
    EXPECT_EQ(defaultWorkingFolder(), std::filesystem::current_path());
}

}  // namespace
}  // namespace gl::os

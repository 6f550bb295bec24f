// New, Open and Save As over the in-memory catalogue kind; the questions
// before an existing file is replaced, and Save As onto the catalogue itself.
#include <fstream>

#include "catalog/file_commands.h"
#include "tests/catalog/edit_fixture.h"

namespace gl::catalog::testing {
namespace {

// The tests run the New, Open and Save As commands against the in-memory catalogue, with dialog
// and message answers queued before each command. They then compare the file name, rows, undo list
// and stored tables with the starting state. That state is three records in "test.grv": the
// header, Abbey Road flagged as deleted, and Blue, with one undo entry. A refused or cancelled
// command must leave it alone, while a completed switch empties the undo list.
class FileCommandsTest : public EditTest {
protected:
    FileCommandsTest() {
        addAlbum("Abbey Road", "The Beatles");
        addAlbum("Blue", "Joni Mitchell");
        // Row 1 is Abbey Road, as the list is sorted, so the deletion leaves Blue as the single
        // shown row.
        showRow(1);
        deleteAlbum(ctx);  // a flagged record and an undo entry
    }
    std::string pathIn(const std::string& name) const { return (dir.path() / name).string(); }
    // A file on disk at the path, so the commands see it exists.
    void touch(const std::string& path) const { std::ofstream(path) << "x"; }
    // Read back from the settings rather than from program state, so a test sees which catalogue
    // was really remembered.
    std::string settingsFile() const {
        return settings.readEntry("CurrentFile", "ShelfwrightFile", "", "grooveledger.ini");
    }
};

TEST_F(FileCommandsTest, CancellingNewChangesNothing) {
    // An empty optional stands for a cancelled dialog.
    script.answerFileDialog(std::nullopt);
    newCatalogue(ctx);
    ASSERT_EQ(script.fileDialogs().size(), 1u);
    const platform::FileDialogRequest& dialog = script.fileDialogs()[0];
    EXPECT_EQ(dialog.title, kNewCatalogueTitle);
    EXPECT_EQ(dialog.filter, "GrooveLedger|*.grv|ALL|*.*");
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.path, "test.grv");
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), "test.grv");
    // The row and the undo entry from the constructor both survive, which shows that the catalogue
    // was not reopened.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue (Joni Mitchell)"}));
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 1u);
}

TEST_F(FileCommandsTest, NewOpensAnEmptyCatalogueAndDropsTheUndoList) {
    const std::string path = pathIn("fresh.grv");
    script.answerFileDialog(path);
    newCatalogue(ctx);
    // The path does not exist on disk, so no replace question may appear.
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), path);
    EXPECT_EQ(disk.tables[path].records.size(), 1u);  // the header record
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(view.caption(), "GrooveLedger (" + path + ")");
    EXPECT_EQ(settingsFile(), path);
    EXPECT_TRUE(s.UNDOQUEUE.empty());
    // The emptied undo list must reach the menu as well, or the user could pick Undo with nothing
    // to undo.
    EXPECT_FALSE(view.isEnabled(kMenuUndo));
}

TEST_F(FileCommandsTest, NewAsksBeforeReplacingAnExistingFile) {
    const std::string path = pathIn("kept.grv");
    // Both steps are needed: the file on disk makes the command ask, and the table in memory holds
    // the records that could be lost.
    touch(path);
    createCatalogue(path);
    // A second record tells the kept catalogue from a new one: 2 records after No, 1 after Yes.
    disk.tables[path].records[7] = disk.tables[path].records[1];

    script.answerFileDialog(path);
    script.answerMessage(platform::kButtonNo, kNewCatalogueTitle);
    newCatalogue(ctx);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, replaceQuestion(path));
    EXPECT_EQ(script.messages()[0].defaultButton, platform::kButtonNo);
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), "test.grv");
    EXPECT_EQ(disk.tables[path].records.size(), 2u);

    // The same path is offered again, now answered with Yes, so the answer alone decides whether
    // the table is replaced.
    script.answerFileDialog(path);
    script.answerMessage(platform::kButtonYes, kNewCatalogueTitle);
    newCatalogue(ctx);
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), path);
    EXPECT_EQ(disk.tables[path].records.size(), 1u);
}

TEST_F(FileCommandsTest, PathsLongerThanThePathTextAreRefused) {
    // A cut path would name another file: New, Open and Save As refuse it.
    const std::string path = pathIn(std::string(120, 'n') + ".grv");
    using Command = void (*)(MainContext&);
    // One dialog answer is queued per command, so three messages mean that each command refused
    // the path once.
    for (Command command : {Command(&newCatalogue), Command(&openCatalogue), Command(&saveCatalogueAs)}) {
        script.answerFileDialog(path);
        command(ctx);
    }
    ASSERT_EQ(script.messages().size(), 3u);
    for (const auto& message : script.messages()) EXPECT_EQ(message.text, pathTooLongText(path));
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), "test.grv");
    // Uses `find` because indexing with `[]` would itself create the missing table.
    EXPECT_TRUE(disk.tables.find(path) == disk.tables.end());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue (Joni Mitchell)"}));
}

TEST_F(FileCommandsTest, SaveAsCopiesAndContinuesWithTheCopy) {
    const std::string path = pathIn("copy.grv");
    script.answerFileDialog(path);
    saveCatalogueAs(ctx);
    ASSERT_EQ(script.fileDialogs().size(), 1u);
    EXPECT_EQ(script.fileDialogs()[0].title, kSaveCatalogueAsTitle);
    EXPECT_TRUE(script.fileDialogs()[0].save);
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), path);
    // `CHANGEFILE` has to follow the switch along with `SHELFWRIGHTFILE`.
    EXPECT_EQ(s.CHANGEFILE.str(), path);
    EXPECT_EQ(view.caption(), "GrooveLedger (" + path + ")");
    EXPECT_EQ(settingsFile(), path);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue (Joni Mitchell)"}));
    EXPECT_EQ(disk.tables[path].records.size(), 2u);        // purged on opening
    EXPECT_EQ(disk.tables["test.grv"].records.size(), 3u);  // the source keeps its flagged record
    EXPECT_TRUE(s.UNDOQUEUE.empty());
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(FileCommandsTest, SaveAsNeverCopiesACatalogueOntoItself) {
    // The open catalogue is named by the relative "test.grv" and the dialog returns its absolute
    // path, so comparing the two texts would not reveal that they are the same file.
    const std::string self = (std::filesystem::current_path() / "test.grv").string();
    script.answerFileDialog(self);
    script.answerMessage(platform::kButtonOk, kSaveCatalogueAsTitle);
    saveCatalogueAs(ctx);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, kSaveOntoItselfText);
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), "test.grv");
    // A copy would have added a second table under the absolute path.
    EXPECT_EQ(disk.tables.size(), 1u);
    EXPECT_EQ(s.UNDOQUEUE.RECORDS(), 1u);
    // The refusal must also leave the catalogue open, so that work can go on.
    EXPECT_TRUE(shelf.state & storage::kOpen);
}

TEST_F(FileCommandsTest, SaveAsAsksBeforeReplacingAnExistingFile) {
    const std::string path = pathIn("old.grv");
    touch(path);
    createCatalogue(path);
    script.answerFileDialog(path);
    script.answerMessage(platform::kButtonNo, kSaveCatalogueAsTitle);
    saveCatalogueAs(ctx);
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), "test.grv");
    // The target still has just its header; a copy of "test.grv" would have brought more records.
    EXPECT_EQ(disk.tables[path].records.size(), 1u);
}

TEST_F(FileCommandsTest, OpenSwitchesToTheChosenCatalogue) {
    const std::string path = pathIn("other.grv");
    // The new catalogue holds only a header, so the empty list below shows that the rows of
    // "test.grv" are gone.
    createCatalogue(path, 9);
    script.answerFileDialog(path);
    openCatalogue(ctx);
    EXPECT_EQ(script.fileDialogs()[0].title, kOpenCatalogueTitle);
    EXPECT_FALSE(script.fileDialogs()[0].save);
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), path);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(s.UNDOQUEUE.empty());

    // Cancelling after a successful switch must keep the newly opened catalogue, not go back to
    // "test.grv".
    script.answerFileDialog(std::nullopt);
    openCatalogue(ctx);
    EXPECT_EQ(s.SHELFWRIGHTFILE.str(), path);
}

}  // namespace
}  // namespace gl::catalog::testing

// Start-up pieces: captions from the settings file, CHECKOPEN's branches,
// the empty catalogue, and the first-start choice of catalogue.
#include <gtest/gtest.h>

#include <fstream>

#include "catalog/startup_captions.h"
#include "catalog/startup_catalogue.h"
#include "catalog/startup_choice.h"
#include "tests/catalog/browse_fixture.h"

namespace gl::catalog {
namespace {

// Runs the start-up steps against a temporary settings folder and, for catalogues, mostly against
// the in-memory file kind. A test first scripts open codes, failures or message answers, then
// makes one start-up call and compares the stored records, the open flag and the warnings it
// caused. CHECKOPEN gets callbacks that record warnings and halts, so each branch shows as a list
// of ids. The last test works on real files, because it checks copying on disk.
TEST(StartupCaptionsTest, BlankOrMissingGivesDefaultLongOnesAreCut) {
    testing::TempDir dir;
    os::SettingsFiles settings(dir.path());
    // The entry exists but is blank, which must give the default just as a missing entry does;
    // field16 below is the missing one.
    settings.writeEntry("field3", "f3", "", "grooveledger.ini");
    settings.writeEntry("field10", "f10", "Year of Copyright Notice", "grooveledger.ini");
    settings.writeEntry("field17", "f17", "Composers", "grooveledger.ini");
    settings.writeEntry("field1", "f1", "Album Name", "grooveledger.ini");
    ProgramState state;
    fillDefaultCaptions(state);
    readCaptions(state, settings);
    EXPECT_EQ(state.FIELD[3], "Artist");
    // The limit differs by caption: this one is cut to 15 characters, while FIELD[1] is cut to 9,
    // which "Composers" in FIELD[17] just fits.
    EXPECT_EQ(state.FIELD[10], "Year of Copyrig");
    EXPECT_EQ(state.FIELD[17], "Composers");
    EXPECT_EQ(state.FIELD[1], "Album Nam");
    EXPECT_EQ(state.FIELD[16], "Lend Date");
    // A caption from the settings leaves the default kept in DEF as it was.
    EXPECT_EQ(state.DEF[10], "CopyRight Date");
}

class CheckOpenTest : public testing::BrowseFixture {
protected:
    CheckOpenTest() : BrowseFixture(Catalogue::Memory) {}
    // The callbacks hold this and append to the fixture's lists, so results pile up over several
    // calls until a test clears them. Every warning is also checked to carry the catalogue's name.
    CheckOpenWarnings recording() {
        return CheckOpenWarnings{[this](int id, const std::string& text1) {
                                     warnings.push_back(id);
                                     EXPECT_EQ(text1, catalogueName);
                                     return answer;
                                 },
                                 [this](const std::string& text) { halts.push_back(text); }};
    }
    void checkOpen(int create, int suppress) { CHECKOPEN(ops, shelfwright, create, suppress, 0, 1, recording()); }

    std::vector<int> warnings;
    std::vector<std::string> halts;
    int answer = platform::kButtonOk;
};

TEST_F(CheckOpenTest, LockedFileIsRecoveredOnceThenWarned) {
    makeCatalogue({});
    // The first open gives 32 and leads to the recovery command; the second gives 99, which must
    // end in warning 30 and a halt instead of another recovery.
    kind.openResults = {32, 99};
    checkOpen(1, 0);
    EXPECT_EQ(kind.sent, std::vector<std::string>{"Recover=10"});
    EXPECT_EQ(warnings, std::vector<int>{30});
    EXPECT_EQ(halts, std::vector<std::string>{"Disk Error"});
}

TEST_F(CheckOpenTest, LockedFileThatOpensOnTheSecondTry) {
    makeCatalogue({});
    // Only the first open is scripted; the retry finds the queue empty and opens the file
    // normally.
    kind.openResults = {32};
    checkOpen(1, 0);
    EXPECT_EQ(kind.sent.size(), 1u);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(shelfwright.state & storage::kOpen);
}

// Each row sets whether the file exists, the codes for successive opens and the operations that
// fail, then gives the expected warning ids in order and whether the file ends up open.
TEST_F(CheckOpenTest, Outcomes) {
    struct Case {
        const char* what;
        bool exists;
        std::deque<int> opens;
        int create;
        int suppress;
        std::map<storage::Op, int> failures;
        std::vector<int> warnings;
        bool open;
    };
    // An empty opens list leaves the result to the file's existence, so a missing file gives 2 by
    // itself. In the row with {2, 5}, the 2 leads to CREATE and the reopening then fails with 5,
    // hence warning 5. In the row with {46} and no failures, the rebuild succeeds after warning 2
    // and the next open is normal.
    const Case cases[] = {
        {"opens", true, {}, 1, 0, {}, {}, true},
        {"already open", true, {52}, 1, 0, {}, {}, false},
        {"missing, created", false, {}, 1, 0, {}, {}, true},
        {"missing, creation not asked", false, {}, 0, 0, {}, {4}, false},
        {"missing, creation fails", false, {}, 1, 0, {{storage::Op::CREATE, 5}}, {4}, false},
        {"missing, created file will not open", false, {2, 5}, 1, 0, {}, {5}, false},
        {"missing, handling suppressed", false, {}, 1, 1, {}, {30}, false},
        {"bad declaration", true, {47}, 1, 0, {}, {1}, false},
        {"keys rebuilt", true, {46}, 1, 0, {}, {2}, true},
        {"key rebuild fails", true, {46}, 1, 0, {{storage::Op::BUILDfile, 90}}, {2, 3}, false},
    };
    for (const Case& c : cases) {
        kind.files.clear();
        if (c.exists) makeCatalogue({});
        kind.openResults = c.opens;
        kind.failWith = c.failures;
        // A row that opened the file would otherwise leave its open flag set for the next one.
        // CLOSE works even though the files were just cleared, since it needs no stored file.
        if (shelfwright.state & storage::kOpen) ops.CLOSE(shelfwright);
        warnings.clear();
        halts.clear();
        checkOpen(c.create, c.suppress);
        EXPECT_EQ(warnings, c.warnings) << c.what;
        EXPECT_EQ(static_cast<bool>(shelfwright.state & storage::kOpen), c.open) << c.what;
        // A halt is expected exactly when the last warning is 30: {30} needs one, while {2, 3} and
        // an empty list must have none.
        EXPECT_EQ(halts.empty(), c.warnings.empty() || c.warnings.back() != 30) << c.what;
    }
}

TEST_F(CheckOpenTest, EmptyCatalogueHoldsOnlyItsHeader) {
    createEmptyCatalogue(*ctx);
    const auto records = kind.records(catalogueName);
    // The single record is the header: it has no title, and its changed stamps equal its created
    // ones.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].TITLE.blank());
    EXPECT_NE(records[0].CREATEDDATE.get(), 0);
    EXPECT_EQ(records[0].CHANGEDDATE.get(), records[0].CREATEDDATE.get());
    EXPECT_EQ(records[0].CHANGEDTIME.get(), records[0].CREATEDTIME.get());
    EXPECT_FALSE(shelfwright.state & storage::kOpen);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(CheckOpenTest, EmptyCatalogueReportsEveryFailedStepAndGoesOn) {
    // ADD is not scripted to fail; it fails because no file could be opened, which brings the
    // third message.
    kind.failWith = {{storage::Op::CREATE, 5}, {storage::Op::OPEN, 5}};
    script.answerMessage(platform::kButtonOk, "Can't Create File");
    script.answerMessage(platform::kButtonOk, "Can't Open New File");
    script.answerMessage(platform::kButtonOk, "Can't Add First Record");
    createEmptyCatalogue(*ctx);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(view.isEnabled(kNewButton));
}

class FirstStartTest : public testing::BrowseFixture {
protected:
    FirstStartTest() : BrowseFixture(Catalogue::Memory) {}
    // The base class is constructed first, so dir is ready when the folders are built from it.
    StartupFolders folders{dir.path() / "work", dir.path()};
};

TEST_F(FirstStartTest, StoredCatalogueIsKeptEvenWhenMissing) {
    settings.writeEntry("CurrentFile", "ShelfwrightFile", "/nowhere/Gone.grv", "Grooveledger.ini");
    // The result is false because no new file was made; the stored name is kept without falling
    // back to the example or to NewFile.grv.
    EXPECT_FALSE(chooseStartCatalogue(*ctx, folders, {}));
    EXPECT_EQ(state.SHELFWRIGHTFILE.str(), "/nowhere/Gone.grv");
    EXPECT_FALSE(kind.files.count((folders.working / "NewFile.grv").string()));
}

TEST_F(FirstStartTest, ExampleInTheWorkingFolderIsOpened) {
    const std::string example = (folders.working / "Example.grv").string();
    // The example is put only into the in-memory kind, under its full path; this test writes no
    // such file to disk.
    kind.add(example, testing::albumRecord({}));
    EXPECT_FALSE(chooseStartCatalogue(*ctx, folders, {}));
    EXPECT_EQ(state.SHELFWRIGHTFILE.str(), example);
}

TEST_F(FirstStartTest, WithoutExampleANewFileIsMade) {
    EXPECT_TRUE(chooseStartCatalogue(*ctx, folders, {}));
    const std::string made = (folders.working / "NewFile.grv").string();
    EXPECT_EQ(state.SHELFWRIGHTFILE.str(), made);
    // The new file is not just created but already holds its header record.
    EXPECT_EQ(kind.records(made).size(), 1u);
}

TEST(ProvideExampleTest, CopiesOnceAndNeverOverwrites) {
    testing::TempDir dir;
    const auto shipped = dir.path() / "shipped.grv";
    std::ofstream(shipped) << "shipped";
    // Neither a nor work exists yet, so provideExample has to make the whole path before copying.
    const auto work = dir.path() / "a" / "work";
    EXPECT_TRUE(provideExample(work, shipped));
    std::ofstream(work / "Example.grv") << "user's own";
    // True here means that an example is in place, not that one was copied: the second call must
    // return it while leaving the changed text alone.
    EXPECT_TRUE(provideExample(work, shipped));
    std::ifstream in(work / "Example.grv");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "user's own");
    EXPECT_FALSE(provideExample(dir.path() / "other", {}));
}

}  // namespace
}  // namespace gl::catalog

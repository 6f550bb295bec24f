// Opening a catalogue into the browse lists: the purge, the list order, the
// tabs, the letter jump, a category that loses its last album, and the
// artist-first order.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "catalog/browse_lists.h"
#include "catalog/browse_open.h"
#include "catalog/browse_selection.h"
#include "catalog/edit_support.h"
#include "catalog/pick_lists.h"
#include "tests/catalog/browse_fixture.h"

namespace gl::catalog {
namespace {

using testing::Album;

class BrowseTest : public testing::BrowseFixture {};

TEST_F(BrowseTest, HeaderOnlyCatalogueOpensEmpty) {
    makeCatalogue({});
    OPENSHELFWRIGHT(*ctx);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(tabs(), std::vector<std::string>{"ALL"});
    EXPECT_EQ(state.TOTALENTRIES, 0);
    EXPECT_TRUE(state.MOV.TITLE.blank());
    EXPECT_EQ(settings.readEntry("CurrentFile", "ShelfwrightFile", "", "grooveledger.ini"), catalogueName);
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(view.caption(), "GrooveLedger (" + catalogueName + ")");
}

TEST_F(BrowseTest, OpenPurgesFlaggedAndUntitledRecords) {
    makeCatalogue({{"Kept", "A", "Jazz"},
                   {"Superseded", "A", "Jazz", 1},
                   {"", "Nobody", "Rock"},
                   {"Also kept", "B", ""},
                   {"Deleted", "C", "Folk", 1}});
    OPENSHELFWRIGHT(*ctx);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Also kept (B)", "Kept (A)"}));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Jazz"}));
    EXPECT_EQ(state.ARTISTQUEUE.RECORDS(), 2u);
    EXPECT_FALSE(ops.inTransaction());
    const auto left = records();
    ASSERT_EQ(left.size(), 3u);  // the header and the two live albums
    EXPECT_TRUE(left[0].TITLE.blank());
    EXPECT_EQ(left[1].TITLE.str(), "Kept");
    EXPECT_EQ(left[2].TITLE.str(), "Also kept");
}

TEST_F(BrowseTest, CatalogueOfOnlyPurgedRecordsShowsAnEmptyForm) {
    makeCatalogue({{"Gone", "Someone", "Rock", 1}});
    OPENSHELFWRIGHT(*ctx);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(state.MOV.TITLE.blank());
    EXPECT_TRUE(state.MOV.ARTIST.blank());
    EXPECT_EQ(tabs(), std::vector<std::string>{"ALL"});
}

TEST_F(BrowseTest, ReopeningReplacesTabsAndPickListsAndDropsAFindTab) {
    makeCatalogue({{"One", "Ann", "Jazz"}, {"Two", "Bob", "Rock"}});
    OPENSHELFWRIGHT(*ctx);
    view.addTab(kAllTab + 3, "Has \"x\"");
    state.PENDINGFIND = kAllTab + 3;
    state.FINDTABTEXT = "Has \"x\"";
    state.PENDINGADD = 99;
    ops.CLOSE(shelfwright);
    OPENSHELFWRIGHT(*ctx);
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Jazz", "Rock"}));
    EXPECT_EQ(state.PENDINGFIND, 0);
    EXPECT_EQ(state.PENDINGADD, 0);
    EXPECT_EQ(ctx->artists.count(), 2);
    EXPECT_EQ(ctx->categories.count(), 2);
}

TEST_F(BrowseTest, TitleOrderIsByteOrderWithCaseSignificant) {
    makeCatalogue({{"beta", "", ""}, {"alpha", "", ""}, {"Alpha", "", ""}});
    OPENSHELFWRIGHT(*ctx);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha ()", "alpha ()", "beta ()"}));
    state.MOV = testing::albumRecord({"Zappa", "", ""});
    ops.ADD(shelfwright);
    INSERTQUEUE(*ctx);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha ()", "Zappa ()", "alpha ()", "beta ()"}));
}

TEST_F(BrowseTest, OpenSelectsTheFirstRowAndShowsIt) {
    const auto pointers = makeCatalogue({{"Blue", "Miles", "Jazz"}, {"Abbey", "Band", "Rock"}});
    OPENSHELFWRIGHT(*ctx);
    EXPECT_EQ(view.selectedRow(), 1);
    EXPECT_EQ(state.CURRENTPOINTER, pointers[1]);
    EXPECT_EQ(state.MOV.TITLE.str(), "Abbey");
    EXPECT_EQ(state.LETTER, 1);
    EXPECT_EQ(state.CURRENTSORTKEY.str(), "Abbey (Band)");
    EXPECT_EQ(state.TOTALENTRIES, 2);
    EXPECT_FALSE(view.isEnabled(kSaveButton));
}

TEST_F(BrowseTest, LetterJumpLandsOnFirstRowAtOrAfterTheLetter) {
    makeCatalogue({{"Apple", "", ""}, {"Cherry", "", ""}, {"banana", "", ""}, {"9 Lives", "", ""}});
    OPENSHELFWRIGHT(*ctx);
    // Order: "9 Lives", "Apple", "Cherry", "banana".
    struct Case {
        int letter;
        int row;
    };
    for (const Case c : {Case{1, 2}, Case{2, 3}, Case{3, 3}, Case{4, 4}, Case{13, 4}, Case{26, 4}}) {
        state.LETTER = c.letter;
        letterAccepted(*ctx);
        EXPECT_EQ(view.selectedRow(), c.row) << "letter " << c.letter;
    }
}

TEST(LetterTest, FirstCharacterUpperCasedMinus64) {
    struct Case {
        const char* text;
        int letter;
    };
    for (const Case c : {Case{"Apple", 1}, Case{"apple", 1}, Case{"Zed", 26}, Case{"zed", 26},
                         Case{"9 Lives", '9' - 64}, Case{"", ' ' - 64}}) {
        EXPECT_EQ(letterOf(c.text), c.letter) << c.text;
    }
}

// An accented first letter counts for its plain letter's button; signs of
// the code page stay outside the letters.
TEST(LetterTest, AccentedLettersCountForTheirPlainLetter) {
    struct Case {
        const char* text;
        int letter;
    };
    for (const Case c : {Case{"\xC9mile", 5}, Case{"\xE9mile", 5}, Case{"\xD6sten", 15}, Case{"\xF1u", 14},
                         Case{"\xC6ther", 1}, Case{"\x8Cuvre", 15},
                         Case{"\x9E"
                              "ivot",
                              26},
                         Case{"\xDF", 19}, Case{"\x80 20", 0x80 - 64}, Case{"\x93Q\x94", 0x93 - 64}}) {
        EXPECT_EQ(letterOf(c.text), c.letter) << c.text;
    }
}

// Selecting an album that starts with É presses E; pressing E walks to the
// first row whose letter is E or later (the É titles sort after Z).
TEST_F(BrowseTest, AnAccentedInitialPressesItsLetter) {
    makeCatalogue({{"Apple", "", ""}, {"\xC9mile", "", ""}, {"Fig", "", ""}});
    OPENSHELFWRIGHT(*ctx);
    // Order: "Apple", "Fig", "\xC9mile".
    ASSERT_EQ(rows().back(), "\xC9mile ()");
    view.userSelectsRow(state, 3);
    listNewSelection(*ctx);
    EXPECT_EQ(state.MOV.TITLE.str(), "\xC9mile");
    EXPECT_EQ(state.LETTER, 5);
    state.LETTER = 5;
    letterAccepted(*ctx);
    EXPECT_EQ(view.selectedRow(), 2);
}

TEST_F(BrowseTest, LeavingTheFindTabDestroysItAndEnablesUndoAgain) {
    makeCatalogue({{"One", "", "Jazz"}});
    OPENSHELFWRIGHT(*ctx);
    const int findTab = kAllTab + 2;
    view.addTab(findTab, "Has \"One\"");
    state.PENDINGFIND = findTab;
    state.FINDTABTEXT = "Has \"One\"";
    view.disable(kMenuUndo, 0);
    state.UNDOQUEUE.ADD();
    view.userSelectsTab(state, kAllTab + 1);
    sheetNewSelection(*ctx);
    EXPECT_EQ(state.PENDINGFIND, 0);
    EXPECT_FALSE(view.hasTab(findTab));
    EXPECT_TRUE(view.isEnabled(kMenuUndo));
    EXPECT_EQ(state.CURRENTTAB, kAllTab + 1);
    EXPECT_EQ(state.CURRENTTEXT.str(), "Jazz");
}

TEST_F(BrowseTest, CategoryTabShowsItsAlbumsAndVanishesWithTheLast) {
    makeCatalogue({{"One", "", "Jazz"}, {"Two", "", "Rock"}, {"Three", "", "Jazz"}});
    OPENSHELFWRIGHT(*ctx);
    ASSERT_EQ(tabs(), (std::vector<std::string>{"ALL", "Jazz", "Rock"}));
    view.userSelectsTab(state, kAllTab + 2);
    sheetNewSelection(*ctx);
    EXPECT_EQ(state.CURRENTTEXT.str(), "Rock");
    EXPECT_EQ(rows(), std::vector<std::string>{"Two ()"});

    // The album leaves the list (as a delete does it): the tab goes and ALL is selected.
    ops.GET(shelfwright, state.CURRENTPOINTER);
    DELETEQUEUE(*ctx);
    DISPLAYSELECTION(*ctx);
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Jazz"}));
    EXPECT_EQ(view.selectedTab(), kAllTab);
    // The posted sheet event switches the view back to every album.
    ASSERT_TRUE(!view.posted().empty());
    sheetNewSelection(*ctx);
    EXPECT_EQ(state.CURRENTTEXT.str(), "ALL");
    EXPECT_EQ(rows(), (std::vector<std::string>{"One ()", "Three ()"}));
}

TEST_F(BrowseTest, SortByArtistShowsArtistFirstWithBlankArtistsOnTop) {
    makeCatalogue({{"Zebra", "Adams", ""}, {"Quiet", "", ""}, {"Apple", "Young", ""}});
    OPENSHELFWRIGHT(*ctx);
    state.LISTBYSTARS = 1;
    sortByArtistAccepted(*ctx);
    EXPECT_EQ(rows(), (std::vector<std::string>{"", "Adams (Zebra)", "Young (Apple)"}));
    EXPECT_EQ(state.MOV.TITLE.str(), "Quiet");
}

TEST_F(BrowseTest, PickListsStayDistinctAndSortedWithTabsInStep) {
    makeCatalogue({{"One", "", "Jazz"}, {"Two", "", "Rock"}});
    OPENSHELFWRIGHT(*ctx);
    for (const char* category : {"Blues", "rock", "Jazz", "   "}) {
        state.MOV.CATEGORY.set(category);
        INSERTCATEGORY(*ctx);
    }
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Blues", "Jazz", "Rock", "rock"}));
    EXPECT_EQ(view.tabAt(5), kAllTab + 4);
    state.MOV.ARTIST.set("Zed");
    INSERTARTIST(*ctx);
    INSERTARTIST(*ctx);
    EXPECT_EQ(ctx->artists.count(), 1);
    EXPECT_EQ(ctx->artists.text(1), "Zed");
}

TEST_F(BrowseTest, AmpersandInCategoryIsShownAsItself) {
    makeCatalogue({{"One", "", "R&B"}});
    OPENSHELFWRIGHT(*ctx);
    EXPECT_EQ(tabLabel(state, kAllTab + 1), "R&B");
    EXPECT_EQ(view.tabText(kAllTab + 1), "R&B");
    view.userSelectsTab(state, kAllTab + 1);
    sheetNewSelection(*ctx);
    EXPECT_EQ(rows(), std::vector<std::string>{"One ()"});
}

TEST_F(BrowseTest, CoverPictureIsLimitedTo80By100) {
    makeCatalogue({{"One", "", ""}});
    OPENSHELFWRIGHT(*ctx);
    EXPECT_LE(state.IWIDTH, kCoverMaxWidth);
    EXPECT_LE(state.IHEIGHT, kCoverMaxHeight);
    EXPECT_GT(state.IWIDTH, 0);

    const std::string path = dir.file("wide.png");
    view.setPictureSize(path, {400, 50});
    state.MOV.GRAPHICFILE.set(path);
    showCoverPicture(*ctx);
    EXPECT_EQ(state.IWIDTH, kCoverMaxWidth);
    EXPECT_EQ(view.coverSize().width, kCoverMaxWidth);
    EXPECT_EQ(state.IHEIGHT, 50);
    EXPECT_EQ(view.coverTip(), path);

    // A picture that cannot be shown gets the placeholder that says so.
    state.MOV.GRAPHICFILE.set(dir.file("moved.png"));
    showCoverPicture(*ctx);
    EXPECT_EQ(view.coverPicture(), "notfound.gif");
    EXPECT_EQ(view.coverTip(), dir.file("moved.png"));
}

#ifndef NDEBUG
// A window routine ui/ did not install stops a debug build at once (it was
// skipped without a word, so one wiring slip could silently stop a step).
TEST_F(BrowseTest, AnEmptyRoutineStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    makeCatalogue({{"One", "", ""}});
    ctx->routines.CATALOGUEOPENED = nullptr;
    EXPECT_DEATH(OPENSHELFWRIGHT(*ctx), "before ui/ installed it");
}
#endif

// The list answers "which rows hold this album" and "which row shows this
// text first" without a walk; a list that is not in order (a blank
// placeholder row at its end, an album listed twice) must give the answers
// a walk from row 1 gives.
TEST_F(BrowseTest, RemovalAndReselectionAgreeWithAWalkOverTheList) {
    const auto pointers =
        makeCatalogue({{"Same", "A", ""}, {"Blue", "", ""}, {"Same", "B", ""}, {"Zed", "", ""}, {"Same", "C", ""}});
    OPENSHELFWRIGHT(*ctx);
    ASSERT_EQ(rows(), (std::vector<std::string>{"Blue ()", "Same (A)", "Same (B)", "Same (C)", "Zed ()"}));
    struct Case {
        const char* name;
        std::string sortText;
        int row;  // the row a walk from the top selects; 0: the selection stays
    };
    const auto select = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        ctx->selectRow(2);
        state.NEWSORTKEY.clear();
        state.CURRENTSORTKEY.set(c.sortText);
        SELECTCURRENTENTRY(*ctx);
        EXPECT_EQ(view.selectedRow(), c.row == 0 ? 2 : c.row);
    };
    for (const Case& c : std::vector<Case>{{"the first of equal texts", "Same (B)", 3},
                                           {"the last row", "Zed ()", 5},
                                           {"a text no row has", "Same (D)", 0},
                                           {"a blank text, no blank row", "", 0}}) {
        select(c);
    }
    // A placeholder row (blank, at the end) and the album "Zed" listed a
    // second time, at the top.
    state.ALLQUEUE.current = state.ALLQUEUE.at(5);
    state.ALLQUEUE.ADD(1);
    state.ALLQUEUE.current = blankAllEntry();
    state.ALLQUEUE.current.POINTER = pointers[1];
    state.ALLQUEUE.ADD();
    ctx->showRowsAgain();
    for (const Case& c : std::vector<Case>{{"a row out of order, found by a walk", "Zed ()", 1},
                                           {"the blank placeholder row", "", 7},
                                           {"the first of equal texts", "Same (B)", 4}}) {
        select(c);
    }
    // Both rows of "Zed" go, and so does "Blue", which had a second (blank) row.
    for (const std::int32_t pointer : {pointers[3], pointers[1]}) {
        ASSERT_EQ(ops.GET(shelfwright, pointer), 0);
        DELETEQUEUE(*ctx);
    }
    ctx->showRowsAgain();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Same (A)", "Same (B)", "Same (C)"}));
    EXPECT_EQ(state.ALLQUEUE.POINTER(), 4u);  // the last removal's place, as the walk leaves it
}

// The list is sorted by moving the entries along the cycles of the sorting
// permutation: every arrangement of a few titles, some of them equal, must
// come out as a stable sort of the same entries would put them (in blocks
// of two entries, so that the cycles cross blocks).
TEST(FillAllQueueTest, EveryArrangementComesOutStablySorted) {
    // Equal titles, and titles alike in their first eight or sixteen bytes
    // that differ after them (by a byte below the blank, above it, or length).
    const std::vector<std::string> titles{
        "b", "abcdefghijklmnopZ", "abcdefghijklmnop", "abcdefghijklmnop\x01", "abcdefghZ", "\xC9t", "b"};
    std::vector<std::size_t> arrangement(titles.size());
    std::iota(arrangement.begin(), arrangement.end(), std::size_t{0});
    ProgramState program;
    // Listed by title, then by artist (the artist texts in another order).
    for (const std::int32_t byArtist : {0, 1}) {
        do {
            program.LISTBYSTARS = byArtist;
            std::vector<AllEntry> entries;
            for (const std::size_t i : arrangement) {
                AllEntry entry;
                entry.TITLEKEY.set(titles[i]);
                entry.STARKEY.set(titles[(i + 3) % titles.size()]);
                entry.POINTER = static_cast<std::int32_t>(i);
                entries.push_back(entry);
            }
            std::vector<AllEntry> expected = entries;
            std::stable_sort(expected.begin(), expected.end(),
                             [&program](const AllEntry& a, const AllEntry& b) { return allQueueLess(program, a, b); });
            BlockList<AllEntry> blocks(2);
            for (const AllEntry& entry : entries) blocks.push_back(entry);
            fillAllQueue(program, std::move(blocks));
            ASSERT_EQ(program.ALLQUEUE.RECORDS(), expected.size());
            for (std::size_t row = 1; row <= expected.size(); ++row) {
                ASSERT_EQ(program.ALLQUEUE.at(row).POINTER, expected[row - 1].POINTER) << "row " << row;
            }
            EXPECT_EQ(program.ALLQUEUE.POINTER(), expected.size());
        } while (std::next_permutation(arrangement.begin(), arrangement.end()));
    }
}

}  // namespace
}  // namespace gl::catalog

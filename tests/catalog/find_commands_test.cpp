// Find over every byte of every live record, with and without letter case,
// the find tab and its list, a find without match, and the find highlight.
#include <gmock/gmock.h>

#include <random>

#include "tests/catalog/edit_fixture.h"

namespace gl::catalog::testing {
namespace {

TEST(FindText, PositionsFromOne) {
    EXPECT_EQ(findText("The Beatles", "Beat"), 5u);
    EXPECT_EQ(findText("The Beatles", "beat"), 0u);
    EXPECT_EQ(findText("abc", ""), 0u);
    EXPECT_EQ(findText("ab", "abc"), 0u);
    // Accented letters of the code page have their upper case too (é is É).
    EXPECT_EQ(upperCased("Hey Jude! 123 \xE9\xF7"), "HEY JUDE! 123 \xC9\xF7");
}

// The folded search finds what searching an upper-cased copy finds, at the
// same place: across the blocks it tests side by side, at both ends, for
// needles of one byte and longer than a block, with bytes above 127.
TEST(FindText, FoldedSearchAgreesWithSearchingAnUpperCasedCopy) {
    std::string long_(200, ' ');
    long_.replace(150, 20, "abcdefghijklmnopqrsT");
    const struct {
        std::string haystack;
        std::string needle;
    } cases[] = {
        {"The Beatles", "BEAT"},
        {"the beatles", "THE"},
        {"xx the beatles", "LES"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxbEaTlEs", "BEATLES"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxbEaTlE", "BEATLES"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "AAB"},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzQ", "Q"},
        {long_, "ABCDEFGHIJKLMNOPQRST"},
        {long_, "ABCDEFGHIJKLMNOPQRSU"},
        {"caf\xe9 \xe9t\xe9 CAF\xc9", "CAF\xc9"},
        {"short", "LONGER THAN IT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.haystack + " / " + c.needle);
        std::array<char, 256> fold{};
        for (int b = 0; b < 256; ++b)
            fold[static_cast<std::size_t>(b)] = upperCased(std::string(1, static_cast<char>(b)))[0];
        EXPECT_EQ(findFolded(c.haystack, c.needle, fold), findText(upperCased(c.haystack), c.needle));
    }
}

// Long texts of letters that fold in every way (ASCII letters and their
// capitals, accented letters of the code page, bytes that fold to none), the
// needles cut from them at every distance from the blocks the search tests
// side by side, and needles that are not there.
TEST(FindText, FoldedSearchAgreesOnLongTextsOfEveryKindOfLetter) {
    std::array<char, 256> fold{};
    for (int b = 0; b < 256; ++b) {
        fold[static_cast<std::size_t>(b)] = upperCased(std::string(1, static_cast<char>(b)))[0];
    }
    const std::string alphabet = "1aAbBzZ \xe9\xc9\xf6\xd6\xdf\xff\x9f\x8a\x9a";
    std::mt19937 rng(21);
    for (int round = 0; round < 400; ++round) {
        std::string haystack(40 + rng() % 300, ' ');
        for (char& c : haystack) c = alphabet[rng() % alphabet.size()];
        const std::size_t length = 1 + rng() % 12;
        const std::size_t from = rng() % (haystack.size() - length);
        std::string needle = upperCased(haystack.substr(from, length));
        if (round % 3 == 0) needle[rng() % needle.size()] = '#';
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(findFolded(haystack, needle, fold), findText(upperCased(haystack), needle));
    }
}

// With letter case kept a record matches exactly where memmem finds the
// find text in its bytes: needles cut from every part of the record (its
// first and last bytes among them, at every distance from the blocks the
// search tests side by side), of one byte to longer than a block, with a
// letter of another case or a byte changed so that they are not there.
TEST(FindText, RecordSearchWithCaseKeptAgreesWithMemmem) {
    const std::string alphabet("aAbB \xe9\xc9\0z", 9);
    std::mt19937 rng(33);
    AlbumRecord record;
    const std::span<std::uint8_t> bytes = record.bytes();
    for (int round = 0; round < 600; ++round) {
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()]);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::size_t length = 1 + rng() % 40;
        const std::size_t last = text.size() - length;
        const std::size_t from = round % 8 == 0   ? last
                                 : round % 4 == 0 ? last - rng() % 70
                                 : round % 4 == 1 ? rng() % 70
                                                  : rng() % (last + 1);
        std::string needle(text.substr(from, length));
        if (round % 3 == 0) {
            char& changed = needle[rng() % needle.size()];
            changed = changed == 'a' ? 'A' : changed == 'A' ? 'a' : '#';
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(recordMatches(record, needle, false), findText(text, needle) != 0);
    }
}

TEST_F(EditTest, FindBeatlesWithAndWithoutIgnoreCase) {
    addAlbum("The Beatles", "", "Rock");
    addAlbum("BEATLES", "", "Rock");
    addAlbum("Blue", "Joni Mitchell", "Folk");
    showRow(1);

    script.answerMessage(platform::kButtonOk, kNoMatchTitle);
    findAlbums(ctx, findWindow("beatles", false));
    EXPECT_EQ(s.PENDINGFIND, 0);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, kNoMatchText);

    findAlbums(ctx, findWindow("beatles", true));
    EXPECT_EQ(s.FINDSTRING.str(), "BEATLES");
    const int findTab = 2 + 48;  // two categories
    EXPECT_EQ(s.PENDINGFIND, findTab);
    EXPECT_EQ(s.CURRENTTAB, findTab);
    EXPECT_EQ(view.tabText(findTab), "Has \"beatles\"");
    EXPECT_EQ(s.CURRENTTEXT.str(), "Has \"beatles\"");
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Folk", "Rock", "Has \"beatles\""}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"BEATLES ()", "The Beatles ()"}));
    EXPECT_EQ(view.selectedRow(), 1);
    EXPECT_FALSE(view.isEnabled(kMenuSave));
    EXPECT_FALSE(view.isEnabled(kUndoButton));
}

// Accented letters of the code page: ignoring case, ö finds Ö and é finds É;
// with case, they stay apart. The found text is marked in the form too.
TEST_F(EditTest, FindFoldsAccentedLettersOnlyWhenIgnoringCase) {
    addAlbum(
        "Sj\xF6"
        "berg",
        "\xC9mile Ferr\xE9", "Folk");
    addAlbum(
        "SJ\xD6"
        "BERG LIVE",
        "", "Folk");
    addAlbum("Sjoberg", "", "Folk");
    showRow(1);
    const struct {
        const char* typed;
        bool ignoreCase;
        std::vector<std::string> found;
    } cases[] = {
        {"sj\xF6",
         true,
         {"SJ\xD6"
          "BERG LIVE ()",
          "Sj\xF6"
          "berg (\xC9mile Ferr\xE9)"}},
        {"SJ\xD6",
         true,
         {"SJ\xD6"
          "BERG LIVE ()",
          "Sj\xF6"
          "berg (\xC9mile Ferr\xE9)"}},
        {"j\xF6",
         false,
         {"Sj\xF6"
          "berg (\xC9mile Ferr\xE9)"}},
        {"\xE9mile",
         true,
         {"Sj\xF6"
          "berg (\xC9mile Ferr\xE9)"}},
        {"\xE9mile", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.ignoreCase ? " ignoring case" : ""));
        const std::size_t boxes = script.messages().size();
        if (c.found.empty()) script.answerMessage(platform::kButtonOk, kNoMatchTitle);
        findAlbums(ctx, findWindow(c.typed, c.ignoreCase));
        if (c.found.empty()) {
            EXPECT_EQ(script.messages().size(), boxes + 1);  // "No Matching Albums Were Found"
        } else {
            EXPECT_EQ(rows(), c.found);
        }
    }
    findAlbums(ctx, findWindow("ferr\xC9", true));
    using Highlight = gl::testing::MainViewDouble::Highlight;
    EXPECT_THAT(view.highlights(), ::testing::Contains(Highlight{kArtistField, 1, 5}));  // "Ferr\xE9"
}

TEST_F(EditTest, FindSearchesEveryByteOfLiveRecordsOnly) {
    addAlbum("Abbey Road", "The Beatles");
    addAlbum("Blue", "Joni Mitchell");
    showRow(2);
    s.MOV.CONTENTS.set("recorded at Abbey Road studios");
    s.MOV.GRAPHICFILE.set("/covers/joni.jpg");
    ASSERT_TRUE(SAVERECORD(ctx));  // the old Blue stays flagged in the file
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"studios", {"Blue (Joni Mitchell)"}},     // the notes
        {"joni.jpg", {"Blue (Joni Mitchell)"}},    // the picture path
        {"Blue (Joni", {"Blue (Joni Mitchell)"}},  // the derived sort text
        {"Abbey Road", {"Abbey Road (The Beatles)", "Blue (Joni Mitchell)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        findAlbums(ctx, findWindow(c.text, false));
        EXPECT_EQ(rows(), c.found);
    }
}

TEST_F(EditTest, AMatchMaySpanTwoFields) {
    s.MOV.clear();
    s.MOV.TITLE.set(std::string(99, 'x') + "A");
    s.MOV.LENDDATE.set("B");
    s.MOV.BUILDKEYS();
    ops.ADD(shelf);
    INSERTQUEUE(ctx);
    findAlbums(ctx, findWindow("AB", false));
    EXPECT_EQ(s.TABQUEUE.RECORDS(), 1u);
}

TEST_F(EditTest, NoMatchOnACategoryTabLeavesItsList) {
    addAlbum("Kind of Blue", "Miles Davis", "Jazz");
    addAlbum("Blue Train", "John Coltrane", "Jazz");
    addAlbum("Abbey Road", "The Beatles", "Rock");
    showTab("Jazz");
    const auto before = rows();
    script.answerMessage(platform::kButtonOk, kNoMatchTitle);
    findAlbums(ctx, findWindow("zeppelin", true));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(selectedTabLabel(s), "Jazz");
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Jazz", "Rock"}));
}

TEST_F(EditTest, ABlankFindStringDoesNothing) {
    addAlbum("Abbey Road", "The Beatles");
    findAlbums(ctx, findWindow("", false));
    EXPECT_EQ(s.PENDINGFIND, 0);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(EditTest, ANewFindReplacesTheFindTab) {
    addAlbum("Abbey Road", "The Beatles");
    addAlbum("Blue", "Joni Mitchell");
    findAlbums(ctx, findWindow("Abbey", false));
    findAlbums(ctx, findWindow("Blue", false));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"ALL", "Has \"Blue\""}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Blue (Joni Mitchell)"}));
}

TEST_F(EditTest, FindHighlightMarksTheTextInTheFields) {
    s.MOV.clear();
    s.MOV.TITLE.set("Abbey Road");
    s.MOV.ARTIST.set("The Beatles");
    s.MOV.LOCATION.set("shelf of beatles");
    s.MOV.BUILDKEYS();
    ops.ADD(shelf);
    INSERTQUEUE(ctx);
    findAlbums(ctx, findWindow("beatles", true));
    // "The Beatles" from its fifth character, "shelf of beatles" from its
    // tenth; the title is not marked.
    using Highlight = gl::testing::MainViewDouble::Highlight;
    EXPECT_EQ(view.highlights(), (std::vector<Highlight>{{kArtistField, 5, 7}, {607, 10, 7}}));
}

}  // namespace
}  // namespace gl::catalog::testing

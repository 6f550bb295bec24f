/*
 * Checks the conversions between the program's one-byte text, Qt strings and UTF-8. Most tests
 * walk a table of inputs and expected results, and the mapping ones compare both directions, so a
 * change to one side of a conversion shows up against the other. Later tests cover folding to
 * upper case and base letters, cuts that respect whole characters, and paths, whose system bytes
 * stay apart from the text shown in messages. The tests share no state and can run in any order.
 */
#include "platform/code_page.h"
#include "platform/entry_picture.h"

#include <gtest/gtest.h>

#include <string>

namespace gl::platform {
namespace {

// Taking unsigned char lets a list hold values such as 0xC9 without a narrowing error where char
// is signed.
std::string bytes(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

TEST(CodePage, EveryByteSurvivesTheRoundTripThroughQtAndUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const QString shown = fromCodePage(one);
        // QString counts UTF-16 units, so size 1 means that no byte vanishes or turns into a
        // surrogate pair.
        ASSERT_EQ(shown.size(), 1) << b;
        EXPECT_EQ(toCodePage(shown), one) << b;
        EXPECT_FALSE(firstUnrepresentable(shown).has_value()) << b;
        // The terminal form agrees with Qt's own UTF-8 encoder and comes back.
        const std::string utf8 = codePageToUtf8(one);
        EXPECT_EQ(utf8, shown.toUtf8().toStdString()) << b;
        const Utf8Conversion back = utf8ToCodePage(utf8);
        EXPECT_EQ(back.text, one) << b;
        EXPECT_TRUE(back.unmapped.empty()) << b;
    }
}

// The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for the control characters of the same number.
// That keeps the mapping one to one, which the round trip over 256 bytes depends on.
TEST(CodePage, HighBlockAndLatinLettersMapAsWindows1252Does) {
    const struct {
        unsigned char byte;
        char32_t unicode;
    } cases[] = {
        {0x41, U'A'},      {0x80, U'\u20AC'}, {0x81, 0x0081},    {0x82, U'\u201A'}, {0x83, U'\u0192'},
        {0x85, U'\u2026'}, {0x8A, U'\u0160'}, {0x8C, U'\u0152'}, {0x8D, 0x008D},    {0x8E, U'\u017D'},
        {0x8F, 0x008F},    {0x90, 0x0090},    {0x91, U'\u2018'}, {0x92, U'\u2019'}, {0x93, U'\u201C'},
        {0x94, U'\u201D'}, {0x96, U'\u2013'}, {0x97, U'\u2014'}, {0x99, U'\u2122'}, {0x9C, U'\u0153'},
        {0x9D, 0x009D},    {0x9F, U'\u0178'}, {0xA0, 0x00A0},    {0xC6, U'Æ'},      {0xDF, U'ß'},
        {0xE9, U'é'},      {0xF1, U'ñ'},      {0xF6, U'ö'},      {0xFF, U'ÿ'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicodeOfCodePage(c.byte), c.unicode) << int(c.byte);
        EXPECT_EQ(codePageOfUnicode(c.unicode), c.byte) << int(c.byte);
    }
}

// Each character without a byte becomes one '?', and the first such character is reported. U+0080
// counts as outside although byte 0x80 exists, because that byte already means the euro sign. A
// lone surrogate is reported as U+FFFD.
TEST(CodePage, CharactersOutsideTheCodePageAreFoundAndReplaced) {
    const struct {
        QString text;
        std::string stored;
        std::optional<char32_t> first;
    } cases[] = {
        {QStringLiteral("Bj\u00F6rk"), bytes({'B', 'j', 0xF6, 'r', 'k'}), std::nullopt},
        {QStringLiteral("\u0141\u00F3d\u017A"), bytes({'?', 0xF3, 'd', '?'}), U'\u0141'},  // Łódź
        {QStringLiteral("\u65E5\u672C"), "??", U'\u65E5'},                                 // Japanese
        {QStringLiteral("a\u0080b"), "a?b", 0x0080},                 // a C1 control the code page uses for €
        {QString::fromUcs4(U"x\U0001F3B5y"), "x?y", U'\U0001F3B5'},  // one ? per pair
        {QString(QChar(0xD800)) + u'z', "?z", 0xFFFD},               // lone surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toCodePage(c.text), c.stored) << c.text.toStdU16String().size();
        EXPECT_EQ(firstUnrepresentable(c.text), c.first) << c.stored;
    }
    EXPECT_FALSE(isRepresentable(QChar(0xDC00)));
    EXPECT_TRUE(isRepresentable(QChar(0x20AC)));
    // A printable character is shown in quotes with its number, a control character by its number
    // alone.
    EXPECT_EQ(describeCharacter(U'\u0141'), QStringLiteral("\u201C\u0141\u201D (U+0141)"));
    EXPECT_EQ(describeCharacter(0x0007), QStringLiteral("(U+0007)"));
}

TEST(CodePage, Utf8FromOtherProgramsIsClassifiedAndConverted) {
    const struct {
        std::string utf8;
        Utf8Shape shape;
        std::string text;
        // Offsets count bytes of the UTF-8 input, not characters: in the Ł, a, 日 case Ł fills
        // bytes 0 and 1 and 'a' byte 2, so 日 is at 3. In malformed input each bad byte gets its
        // own '?' and offset, and a leading byte order mark leaves no trace in the text.
        std::vector<std::size_t> unmappedOffsets;
    } cases[] = {
        {"plain", Utf8Shape::PlainAscii, "plain", {}},
        {"Bj\xC3\xB6rk \xE2\x82\xAC", Utf8Shape::MultiByte, bytes({'B', 'j', 0xF6, 'r', 'k', ' ', 0x80}), {}},
        {"\xEF\xBB\xBFSt\xC3\xA9phane", Utf8Shape::MultiByte, bytes({'S', 't', 0xE9, 'p', 'h', 'a', 'n', 'e'}), {}},
        {"\xC5\x81"
         "a\xE6\x97\xA5",
         Utf8Shape::MultiByte,
         "?a?",
         {0, 3}},                                                // Ł, 日
        {"Bj\xF6rk", Utf8Shape::NotUtf8, "Bj?rk", {2}},          // a 1252 file
        {"\xC0\xAF", Utf8Shape::NotUtf8, "??", {0, 1}},          // overlong
        {"\xED\xA0\x80", Utf8Shape::NotUtf8, "???", {0, 1, 2}},  // encoded surrogate
        {"ab\xC3", Utf8Shape::NotUtf8, "ab?", {2}},              // cut sequence
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ShapeOf(c.utf8), c.shape) << c.utf8;
        const Utf8Conversion converted = utf8ToCodePage(c.utf8);
        EXPECT_EQ(converted.text, c.text) << c.utf8;
        std::vector<std::size_t> offsets;
        for (const UnmappedCharacter& u : converted.unmapped) offsets.push_back(u.offset);
        EXPECT_EQ(offsets, c.unmappedOffsets) << c.utf8;
    }
    EXPECT_EQ(utf8ToCodePage("\xC5\x81").unmapped.front().character, U'\u0141');
    EXPECT_TRUE(startsWithUtf8ByteOrderMark("\xEF\xBB\xBFx"));
    EXPECT_FALSE(startsWithUtf8ByteOrderMark("\xEF\xBBx"));
}

// Upper case is not a fixed distance: 0xE9 goes down by 0x20 to 0xC9, 0x9A by 0x10 to 0x8A, and
// 0xFF goes to 0x9F because 0xDF is ß. The signs 0xF7 and 0xD7 lie 0x20 apart yet stay as they
// are. A base of 0 means no base letter, as for 0xFE, which still has an upper case.
TEST(CodePage, UpperCaseAndBaseLettersFoldAccentedLetters) {
    const struct {
        unsigned char byte;
        unsigned char upper;
        char base;
    } cases[] = {
        {'a', 'A', 'A'},   {'Z', 'Z', 'Z'},   {0xE9, 0xC9, 'E'}, {0xC9, 0xC9, 'E'}, {0xF6, 0xD6, 'O'},
        {0xF1, 0xD1, 'N'}, {0xE6, 0xC6, 'A'}, {0xE7, 0xC7, 'C'}, {0xF8, 0xD8, 'O'}, {0xFD, 0xDD, 'Y'},
        {0x9A, 0x8A, 'S'}, {0x9C, 0x8C, 'O'}, {0x9E, 0x8E, 'Z'}, {0xFF, 0x9F, 'Y'}, {0xDF, 0xDF, 'S'},
        {0xF7, 0xF7, 0},   {0xD7, 0xD7, 0},   {0xFE, 0xDE, 0},   {0xB5, 0xB5, 0},   {'1', '1', 0},
        {0x80, 0x80, 0},   {' ', ' ', 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<unsigned char>(upperOfCodePage(static_cast<char>(c.byte))), c.upper) << int(c.byte);
        EXPECT_EQ(baseLetterOfCodePage(static_cast<char>(c.byte)), c.base) << int(c.byte);
    }
    EXPECT_EQ(upperOfCodePage(bytes({'b', 'j', 0xF6, 'r', 'k'})), bytes({'B', 'J', 0xD6, 'R', 'K'}));
}

TEST(CodePage, CutsNeverSplitACharacter) {
    const std::string accented = codePageToUtf8(bytes({0xC9, 'm', 0xEF, 'l', 'e'}));  // Émïle
    // The limit counts characters: three of them take 2 + 1 + 2 = 5 bytes here.
    EXPECT_EQ(cutUtf8(accented, 3), "\xC3\x89m\xC3\xAF");
    EXPECT_EQ(cutUtf8(accented, 99), accented);
    EXPECT_EQ(cutUtf8("\xE2\x82\xAC"
                      "x",
                      1),
              "\xE2\x82\xAC");
    const QString pairs = QString::fromUcs4(U"\U0001F3B5\U0001F3B6z");
    // One character beyond the 16-bit range is two QString units, so a cut at 1 keeps both halves
    // of the pair.
    EXPECT_EQ(cutCharacters(pairs, 1), QString::fromUcs4(U"\U0001F3B5"));
    EXPECT_EQ(cutCharacters(pairs, 3), pairs);
    EXPECT_EQ(cutCodePage(bytes({0xC9, 'm', 0xEF}), 2), bytes({0xC9, 'm'}));
}

// The file folder label prints titles through "s45": 45 characters of
// accented text, each whole, as the label shows them.
TEST(CodePage, AFortyFiveCharacterCutOfAccentedTextKeepsWholeLetters) {
    std::string title;
    // Each round adds three bytes, 60 in total. The cut at 45 therefore falls after 15 whole
    // rounds and must end in "Émï".
    for (int i = 0; i < 20; ++i) title += bytes({0xC9, 'm', 0xEF, 'l', 'e'}).substr(0, 3);  // "Émï" x 20
    const std::string cut = formatValue("s45", Value{title});
    EXPECT_EQ(cut, title.substr(0, 45));
    const QString shown = fromCodePage(cut);
    EXPECT_EQ(shown.size(), 45);
    EXPECT_EQ(shown.right(3), QStringLiteral("\u00C9m\u00EF"));
    EXPECT_FALSE(shown.contains(QChar(0xFFFD)));
}

TEST(CodePage, OsPathsKeepTheirBytesAndShowInMessagesAsCodePage) {
    const std::string osPath = "/tmp/Bj\xC3\xB6rk/\xE6\x97\xA5.grv";
    EXPECT_EQ(toOsPath(fromOsPath(osPath)), osPath);
    // The message form loses what the code page lacks, here 日 as '?', so it cannot serve to open
    // the file again.
    EXPECT_EQ(pathToCodePage(osPath), "/tmp/Bj\xF6rk/?.grv");
}

}  // namespace
}  // namespace gl::platform

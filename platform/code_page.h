// The program's one text codec. Album text, sort texts, captions, find strings,
// filter texts and message texts are Windows-1252 bytes everywhere inside the
// program (one byte is one character, so a field of N bytes holds N
// characters). Text becomes Unicode only here: on its way to Qt (screen,
// preview, paper, PDF), to the terminal (UTF-8) and when a UTF-8 file is read.
//
// The five bytes Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) map to the
// control characters of the same number, as Windows itself maps them, so every
// byte survives a round trip through a QString unchanged.
//
// Paths are different: the operating system's file names are the user's bytes
// (UTF-8 on Linux) and are passed to the OS unchanged. Only when a path is
// shown inside a code-page text (a message) does it go through
// pathToCodePage.
#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gl::platform {

// --- single characters
// The Unicode character of one code-page byte.
char32_t unicodeOfCodePage(unsigned char byte);
// The code-page byte of a Unicode character, nullopt when the code page has none.
std::optional<unsigned char> codePageOfUnicode(char32_t character);
bool isRepresentable(char32_t character);
bool isRepresentable(QChar character);  // a lone surrogate half is not

// --- code page <-> QString
QString fromCodePage(std::string_view bytes);
// Characters the code page lacks become `replacement`; check first with
// firstUnrepresentable where that would lose something the user typed.
std::string toCodePage(QStringView text, char replacement = '?');
// The first character of `text` that the code page cannot hold.
std::optional<char32_t> firstUnrepresentable(QStringView text);
// A character as a user reads it in a message: "Ł" (U+0141).
QString describeCharacter(char32_t character);

// --- code page <-> UTF-8 (terminal output, files written by other programs)
std::string codePageToUtf8(std::string_view bytes);
// A Qt text (an error Qt reports, say) for the terminal.
std::string toUtf8(const QString& text);

enum class Utf8Shape {
    NotUtf8,     // some byte sequence is not valid UTF-8
    PlainAscii,  // valid, but every byte is below 0x80
    MultiByte,   // valid and holds at least one multi-byte sequence
};
Utf8Shape utf8ShapeOf(std::string_view bytes);
bool startsWithUtf8ByteOrderMark(std::string_view bytes);

// A character of a UTF-8 text that the code page cannot hold.
struct UnmappedCharacter {
    char32_t character = 0;
    std::size_t offset = 0;  // byte offset of its sequence in the UTF-8 input
};
struct Utf8Conversion {
    std::string text;  // code-page bytes; unmapped characters became '?'
    std::vector<UnmappedCharacter> unmapped;
};
// Converts valid UTF-8 (a leading byte-order mark is kept out of the result).
// Invalid sequences count as unmapped and become '?', one per byte.
Utf8Conversion utf8ToCodePage(std::string_view utf8);

// --- case and letters of the code page
// The upper-case form of a code-page character: a-z, the accented small
// letters à to þ (not ÷), š, œ, ž and ÿ; every other byte is returned as is.
char upperOfCodePage(char byte);
std::string upperOfCodePage(std::string_view text);
void upperInPlace(std::span<char> text);
// The same as a table indexed by byte, for searches that fold as they compare.
const std::array<char, 256>& codePageUpperTable();
// The plain letter A to Z a code-page character starts with, ignoring case and
// accents (é and É give 'E', æ gives 'A', ß gives 'S'); 0 for anything else.
char baseLetterOfCodePage(char byte);

// --- cutting without splitting a character
// At most `count` characters of a code-page text (bytes and characters agree).
std::string_view cutCodePage(std::string_view text, std::size_t count);
// At most `count` characters of a QString; a surrogate pair is never split.
QString cutCharacters(const QString& text, qsizetype count);
// At most `count` characters of a UTF-8 text, cut at a character boundary.
std::string_view cutUtf8(std::string_view utf8, std::size_t count);

// --- paths
// A path the OS gave (its own bytes) as a QString, and back.
QString fromOsPath(const std::string& path);
std::string toOsPath(const QString& path);
// A path as code-page text for a message; characters the code page lacks show as '?'.
std::string pathToCodePage(const std::string& osPath);

}  // namespace gl::platform

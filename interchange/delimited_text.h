// Delimited text as spreadsheet programs and collection sites write it: a
// header row, then one row per line, fields separated by comma, semicolon or
// tab, quoted with double quotes where needed ("" inside quotes is one
// quote; a quoted field may hold delimiters and line breaks), lines ended by
// CR LF, LF or CR. The text arrives as the file's bytes: UTF-8 (with or
// without a byte-order mark) is turned into the catalogue's code page, with
// the characters the code page lacks reported; anything else is read as
// code-page text already.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gl::interchange {

struct TextRow {
    std::vector<std::string> fields;  // code-page text
    std::size_t line = 0;             // line of the file the row starts on, from 1
};

// A character of the file the code page cannot hold; it became "?".
struct UnmappedText {
    char32_t character = 0;
    std::size_t line = 0;
};

enum class TextEncoding { CodePage, Utf8 };

struct DelimitedText {
    TextEncoding encoding = TextEncoding::CodePage;
    char delimiter = ',';
    std::vector<std::string> header;
    std::vector<TextRow> rows;
    std::size_t unmappedCount = 0;
    std::vector<UnmappedText> firstUnmapped;  // the first few, for the report
};

inline constexpr std::size_t kUnmappedShown = 5;

// The delimiter of a header line: whichever of comma, semicolon and tab
// stands most often outside quotes (comma when none does).
char detectDelimiter(std::string_view headerLine);

// Reads the whole file's bytes. `delimiter` 0 means detect it from the header.
DelimitedText readDelimitedText(std::string_view bytes, char delimiter = 0);

// One row as a line of the given delimiter, every field quoted, CR LF at the
// end; the text is UTF-8 for spreadsheet programs.
std::string delimitedUtf8Line(const std::vector<std::string>& codePageFields, char delimiter = ',');

}  // namespace gl::interchange

/*
 * Parses delimited text into a header and rows, and formats a single row the other way.
 * readDelimitedText settles the encoding first, then the delimiter, and then drains a RowSplitter,
 * so delimiter and rows are both found in the converted text. Malformed text raises no error: an
 * unclosed quote runs to the end of the text, and rows keep however many fields they have.
 */
#include "interchange/delimited_text.h"

#include <algorithm>
#include <array>

#include "platform/code_page.h"

namespace gl::interchange {

namespace {

// Splits code-page text into rows of fields.
class RowSplitter {
public:
    // Holds a view, so the text must outlive the splitter.
    RowSplitter(std::string_view text, char delimiter) : m_text(text), m_delimiter(delimiter) {}

    // The next row, or false at the end of the text.
    bool next(TextRow& row) {
        row.fields.clear();
        // A line break at the very end of the text starts no further row, while an empty line
        // gives a row with one empty field.
        if (m_pos >= m_text.size()) return false;
        row.line = m_line;
        std::string field;
        bool quoted = false;
        bool wasQuoted = false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (quoted) {
                if (c == '"' && m_pos < m_text.size() && m_text[m_pos] == '"') {
                    field += '"';
                    ++m_pos;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    countLine(c);
                    field += c;
                }
            } else if (c == '"' && (field.empty() || !wasQuoted)) {
                quoted = true;
                wasQuoted = true;
                // Text before an opening quote is kept, as spreadsheets keep it.
            } else if (c == m_delimiter) {
                row.fields.push_back(std::move(field));
                // A moved-from string has unspecified content, so it is cleared before reuse.
                field.clear();
                wasQuoted = false;
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n') ++m_pos;
                ++m_line;
                break;
            } else {
                field += c;
            }
        }
        row.fields.push_back(std::move(field));
        return true;
    }

private:
    // m_pos already stands behind c. The CR of a CR LF is left out because its LF will be counted,
    // so the pair makes one line.
    void countLine(char c) {
        if (c == '\n') ++m_line;
        if (c == '\r' && (m_pos >= m_text.size() || m_text[m_pos] != '\n')) ++m_line;
    }

    std::string_view m_text;
    char m_delimiter;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
};

// A row of bare delimiters is blank too.
bool blankRow(const TextRow& row) {
    return std::all_of(row.fields.begin(), row.fields.end(),
                       [](const std::string& f) { return f.find_first_not_of(" \t") == std::string::npos; });
}

// Line (from 1) of each byte offset, for the unmapped characters' report.
std::size_t lineOfOffset(std::string_view bytes, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(
                   bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(offset, bytes.size())), '\n'));
}

}  // namespace

char detectDelimiter(std::string_view headerLine) {
    std::array<std::size_t, 3> counts{};
    constexpr std::array<char, 3> kCandidates{',', ';', '\t'};
    bool quoted = false;
    for (const char c : headerLine) {
        // A doubled quote flips the state twice and so changes nothing. In "a,b";c;d the comma is
        // not counted and the semicolon wins with 2.
        if (c == '"') quoted = !quoted;
        if (c == '\r' || c == '\n') break;
        for (std::size_t i = 0; i < kCandidates.size(); ++i) counts[i] += !quoted && c == kCandidates[i];
    }
    // On a tie max_element gives the first, so comma goes before semicolon and semicolon before
    // tab.
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? ',' : kCandidates[static_cast<std::size_t>(most - counts.begin())];
}

DelimitedText readDelimitedText(std::string_view bytes, char delimiter) {
    DelimitedText out;
    // Declared outside the block below because text goes on viewing it until the rows are split.
    std::string converted;
    std::string_view text = bytes;
    const bool bom = platform::startsWithUtf8ByteOrderMark(bytes);
    if (bom || platform::utf8ShapeOf(bytes) == platform::Utf8Shape::MultiByte) {
        out.encoding = TextEncoding::Utf8;
        platform::Utf8Conversion conversion = platform::utf8ToCodePage(bytes);
        out.unmappedCount = conversion.unmapped.size();
        for (std::size_t i = 0; i < conversion.unmapped.size() && i < kUnmappedShown; ++i) {
            // The line is looked up in the bytes as they arrived, since conversion can change the
            // length of the text before the character.
            out.firstUnmapped.push_back(
                {conversion.unmapped[i].character, lineOfOffset(bytes, conversion.unmapped[i].offset)});
        }
        converted = std::move(conversion.text);
        text = converted;
    }
    out.delimiter = delimiter != 0 ? delimiter : detectDelimiter(text);
    RowSplitter splitter(text, out.delimiter);
    TextRow row;
    bool haveHeader = false;
    while (splitter.next(row)) {
        if (!haveHeader) {
            // Blank rows are dropped only ahead of the header; later ones are kept in rows.
            if (blankRow(row)) continue;
            out.header = row.fields;
            haveHeader = true;
            continue;
        }
        out.rows.push_back(row);
    }
    return out;
}

std::string delimitedUtf8Line(const std::vector<std::string>& codePageFields, char delimiter) {
    std::string line;
    for (std::size_t i = 0; i < codePageFields.size(); ++i) {
        if (i != 0) line += delimiter;
        line += '"';
        for (const char c : codePageFields[i]) {
            // Doubled here and undone by RowSplitter on reading: a"b is written as "a""b".
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return platform::codePageToUtf8(line) + "\r\n";
}

}  // namespace gl::interchange

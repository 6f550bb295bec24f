/*
 * Converts text between Windows-1252 bytes, Unicode, UTF-8 and QString, and also folds case, finds
 * base letters and cuts to a length. Code-page conversions work one character at a time through
 * unicodeOfCodePage and codePageOfUnicode, which read the same table in opposite directions. UTF-8
 * input is walked by decodeUtf8At, whose zero length tells utf8ShapeOf and utf8ToCodePage that a
 * sequence is invalid. Case folding and base letters share a second table built at compile time.
 * Both tables are constant and nothing else is kept between calls, so no call order is needed.
 */
#include "platform/code_page.h"

#include <QFile>
#include <array>

namespace gl::platform {

namespace {

// Bytes 0x80 to 0x9F; the rest of the code page equals the first 256 Unicode
// characters. Undefined bytes keep their own number (a C1 control character).
constexpr std::array<char32_t, 32> kHighBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded UTF-8 sequence: its character and length, or length 0 when the
// bytes at `at` do not start a valid, shortest-form sequence.
struct Utf8Step {
    char32_t character = 0;
    std::size_t length = 0;
};

// The caller must keep `at` below bytes.size(), since the lead byte is read unchecked. The lead
// gives the length and the top bits, and each following byte adds six more: E2 82 AC starts as 2,
// becomes 0x82, then 0x20AC, with length 3.
Utf8Step decodeUtf8At(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t character = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, character = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, character = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, character = lead & 0x07, smallest = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text is invalid; this test also keeps the loop below
    // from reading past the end.
    if (at + length > bytes.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) return {};
        character = (character << 6) | (next & 0x3F);
    }
    // `smallest` refuses longer spellings of a character that fits in fewer bytes: C1 81 would
    // decode to 0x41, which is below 0x80. Surrogate halves and values past the end of Unicode are
    // refused as well.
    if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return {};
    return {character, length};
}

// The lead byte takes the top bits and each later byte six more: 0xE9 is written as C3 (0xC0 | 3)
// and A9 (0x80 | 0x29).
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Calls `each(character)` for every character of a QString; a lone surrogate
// half is passed as the replacement character, which the code page lacks.
template <typename Each>
void forEachCharacter(QStringView text, Each each) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            each(QChar::surrogateToUcs4(unit, text[i + 1]));
            // Steps over the low half in addition to the loop's own step; otherwise it would be
            // passed again as a lone half.
            ++i;
        } else if (unit.isSurrogate()) {
            each(kReplacementCharacter);
        } else {
            each(static_cast<char32_t>(unit.unicode()));
        }
    }
}

}  // namespace

char32_t unicodeOfCodePage(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighBlock[byte - 0x80] : static_cast<char32_t>(byte);
}

std::optional<unsigned char> codePageOfUnicode(char32_t character) {
    // Characters 0x80 to 0x9F must not be taken over directly, because most bytes there stand for
    // something else. They go through the table: U+20AC gives 0x80, U+0081 gives 0x81, and U+0080
    // gives nothing.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<unsigned char>(character);
    for (std::size_t i = 0; i < kHighBlock.size(); ++i) {
        if (kHighBlock[i] == character) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

bool isRepresentable(char32_t character) { return codePageOfUnicode(character).has_value(); }

bool isRepresentable(QChar character) {
    return !character.isSurrogate() && isRepresentable(static_cast<char32_t>(character.unicode()));
}

QString fromCodePage(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char byte : bytes)
        out += QChar(static_cast<char16_t>(unicodeOfCodePage(static_cast<unsigned char>(byte))));
    return out;
}

std::string toCodePage(QStringView text, char replacement) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // One byte comes out per character, not per UTF-16 unit, so a surrogate pair becomes a single
    // replacement and the result can be shorter than the text.
    forEachCharacter(text, [&](char32_t c) {
        const std::optional<unsigned char> byte = codePageOfUnicode(c);
        out += byte ? static_cast<char>(*byte) : replacement;
    });
    return out;
}

std::optional<char32_t> firstUnrepresentable(QStringView text) {
    std::optional<char32_t> first;
    forEachCharacter(text, [&](char32_t c) {
        // The walk cannot stop early, so the test of `first` keeps later finds from overwriting
        // it. A lone surrogate half is reported as U+FFFD.
        if (!first && !isRepresentable(c)) first = c;
    });
    return first;
}

QString describeCharacter(char32_t character) {
    // Padded to at least four digits: 0x141 becomes 0141, while 0x1F600 keeps its five.
    const QString hex = QString::number(static_cast<uint>(character), 16).toUpper().rightJustified(4, u'0');
    const bool printable = character != kReplacementCharacter && QChar::isPrint(character);
    const QString code = QStringLiteral("(U+%1)").arg(hex);
    if (!printable) return code;
    return QStringLiteral("\u201C%1\u201D %2").arg(QString::fromUcs4(&character, 1), code);
}

std::string codePageToUtf8(std::string_view bytes) {
    std::string out;
    // Only a lower bound: a byte from 0x80 up becomes two or three UTF-8 bytes, and the string
    // grows as needed.
    out.reserve(bytes.size());
    for (const char byte : bytes) appendUtf8(out, unicodeOfCodePage(static_cast<unsigned char>(byte)));
    return out;
}

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

Utf8Shape utf8ShapeOf(std::string_view bytes) {
    bool multiByte = false;
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = decodeUtf8At(bytes, at);
        if (step.length == 0) return Utf8Shape::NotUtf8;
        multiByte = multiByte || step.length > 1;
        // The length is at least 1 here because zero has already returned, so the loop always
        // advances.
        at += step.length;
    }
    return multiByte ? Utf8Shape::MultiByte : Utf8Shape::PlainAscii;
}

bool startsWithUtf8ByteOrderMark(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF"); }

Utf8Conversion utf8ToCodePage(std::string_view utf8) {
    Utf8Conversion result;
    result.text.reserve(utf8.size());
    // Skipping by position rather than trimming the input keeps the reported offsets relative to
    // the whole text, mark included.
    std::size_t at = startsWithUtf8ByteOrderMark(utf8) ? 3 : 0;
    while (at < utf8.size()) {
        const Utf8Step step = decodeUtf8At(utf8, at);
        if (step.length == 0) {
            result.unmapped.push_back({kReplacementCharacter, at});
            result.text += '?';
            // Moves on by one byte only, so that a good character right after a broken one is
            // kept: C3 41 gives "?A". A valid U+FFFD in the input is also listed as unmapped, but
            // takes one '?' for its three bytes.
            ++at;
            continue;
        }
        const std::optional<unsigned char> byte = codePageOfUnicode(step.character);
        if (!byte) result.unmapped.push_back({step.character, at});
        result.text += byte ? static_cast<char>(*byte) : '?';
        at += step.length;
    }
    return result;
}

namespace {

constexpr unsigned char upperOfByte(unsigned char b) {
    if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 0x20);
    // Small and capital letters lie 0x20 apart here. F7 (÷) is left out because it would turn into
    // D7 (×), and the range stops before FF because 0x20 below it is DF (ß), not its capital.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<unsigned char>(b - 0x20);
    switch (b) {
    case 0x9A: return 0x8A;  // š Š
    case 0x9C: return 0x8C;  // œ Œ
    case 0x9E: return 0x8E;  // ž Ž
    case 0xFF: return 0x9F;  // ÿ Ÿ
    default: return b;
    }
}

// A table, because find upper-cases every byte of every album.
constexpr std::array<char, 256> kUpper = [] {
    std::array<char, 256> table{};
    // The counter is an int because an unsigned char would wrap to 0 before reaching 256 and the
    // loop would not end.
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<char>(upperOfByte(static_cast<unsigned char>(i)));
    return table;
}();

}  // namespace

// The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative index.
char upperOfCodePage(char byte) { return kUpper[static_cast<unsigned char>(byte)]; }

const std::array<char, 256>& codePageUpperTable() { return kUpper; }

void upperInPlace(std::span<char> text) {
    for (char& c : text) c = kUpper[static_cast<unsigned char>(c)];
}

std::string upperOfCodePage(std::string_view text) {
    std::string out(text);
    upperInPlace(out);
    return out;
}

char baseLetterOfCodePage(char byte) {
    // Folding first means that only capitals need a base letter: é (E9) becomes É (C9), which is
    // entry 9 of the table, 'E'.
    const auto upper = static_cast<unsigned char>(upperOfCodePage(byte));
    if (upper >= 'A' && upper <= 'Z') return static_cast<char>(upper);
    // Upper-case letters C0 to DE, in code order: ÀÁÂÃÄÅÆ Ç ÈÉÊË ÌÍÎÏ Ð Ñ ÒÓÔÕÖ × Ø ÙÚÛÜ Ý Þ
    static constexpr char kLatinBase[] = "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUY\0";
    // The string holds one entry for each code from C0 to DE, so its order and length must not
    // change. The zeros at × and Þ are the "no letter" result.
    if (upper >= 0xC0 && upper <= 0xDE) return kLatinBase[upper - 0xC0];
    switch (upper) {
    case 0x8A: return 'S';  // Š
    case 0x8C: return 'O';  // Œ
    case 0x8E: return 'Z';  // Ž
    case 0x9F: return 'Y';  // Ÿ
    case 0xDF: return 'S';  // ß
    default: return 0;
    }
}

// A count beyond the end returns the whole text. The view points into the caller's bytes, which
// must outlive it.
std::string_view cutCodePage(std::string_view text, std::size_t count) { return text.substr(0, count); }

// Counts a surrogate pair as one character of two units and a lone half as one character. A count
// of zero or less gives an empty string.
QString cutCharacters(const QString& text, qsizetype count) {
    qsizetype units = 0;
    for (qsizetype characters = 0; characters < count && units < text.size(); ++characters) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

// Takes one byte, then the continuation bytes (80 to BF) behind it: with C3 A9 61 and a count of
// 1, the result is C3 A9. The text is not validated, and the result is a view into it.
std::string_view cutUtf8(std::string_view utf8, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t characters = 0; characters < count && at < utf8.size(); ++characters) {
        ++at;
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
    }
    return utf8.substr(0, at);
}

QString fromOsPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string toOsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// For display only: once a character has become '?', the result no longer names the file.
std::string pathToCodePage(const std::string& osPath) { return toCodePage(fromOsPath(osPath)); }

}  // namespace gl::platform

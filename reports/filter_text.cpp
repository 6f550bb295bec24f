/*
 * Turns a filter text into a flat list of comparisons and tests that list against whatever the
 * bound records and variables hold at the time of each test. Compiling resolves every name to a
 * pointer into FilterNames, so holds() does no name lookup and sees new record contents without
 * recompiling. All names must therefore be added before the first compile: a later addition can
 * move the stored sources and leave compiled operands pointing at freed memory. Album fields are
 * read straight from the record's bytes, with kAlbumFields giving place and type.
 */
#include "reports/filter_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/code_page.h"

namespace gl::reports {
namespace {

using catalog::AlbumFieldType;
using catalog::kAlbumFields;

// UPPER folds the code page's accented letters too.
char upperLetter(char c) { return platform::upperOfCodePage(c); }

// Unlike compareTexts this pads nothing, so names of different length never match, even when they
// differ only by trailing blanks.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperLetter(a[i]) != upperLetter(b[i])) return false;
    }
    return true;
}

// field must be a real index into kAlbumFields. The -1 of a text variable would become a huge
// index, so evaluate deals with those sources before it asks.
bool isNumericField(int field) {
    const AlbumFieldType type = kAlbumFields[static_cast<std::size_t>(field)].type;
    return type == AlbumFieldType::Decimal || type == AlbumFieldType::Byte || type == AlbumFieldType::Long;
}

}  // namespace

// Money is stored as hundredths, so a stored 1250 comes back as 12.5. A field of a type without a
// case here gives 0.
double albumNumber(const catalog::AlbumRecord& record, int field) {
    const catalog::AlbumField& f = kAlbumFields[static_cast<std::size_t>(field)];
    const std::uint8_t* at = record.bytes().data() + f.offset;
    switch (f.type) {
    case AlbumFieldType::Decimal: {
        catalog::Decimal d;
        // The four bytes are copied out rather than read through a cast pointer, which works at
        // whatever offset the field has in the record.
        std::memcpy(d.bytes.data(), at, 4);
        return static_cast<double>(d.hundredths()) / 100.0;
    }
    case AlbumFieldType::Byte: return *at;
    case AlbumFieldType::Long: {
        catalog::Long l;
        std::memcpy(l.bytes.data(), at, 4);
        return l.get();
    }
    default: return 0;
    }
}

namespace {

// Returns the full fixed width of the field, padding included, as a view into the record itself.
// It changes when the next record is read into the buffer, so it serves only for the comparison at
// hand.
std::string_view fieldText(const catalog::AlbumRecord& record, int field) {
    const catalog::AlbumField& f = kAlbumFields[static_cast<std::size_t>(field)];
    return std::string_view(reinterpret_cast<const char*>(record.bytes().data()) + f.offset, f.size);
}

// A text read as a number: leading blanks, an optional sign, digits and an
// optional fraction; anything else (the empty text included) reads as 0.
double readNumber(std::string_view text) {
    // Reading stops at the first character that does not fit and ignores the rest: "12.5 kg"
    // collects "12.5" and gives 12.5, while "abc" collects nothing, leaves any false and gives 0.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string digits;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
    bool any = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        digits += text[i++];
        any = true;
    }
    if (i < text.size() && text[i] == '.') {
        digits += text[i++];
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            digits += text[i++];
            any = true;
        }
    }
    return any ? std::strtod(digits.c_str(), nullptr) : 0.0;
}

// Byte order on character codes, the shorter text padded with blanks; each
// side optionally upper-cased on the fly.
int compareTexts(std::string_view a, bool upperA, std::string_view b, bool upperB) {
    const std::size_t length = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < length; ++i) {
        char x = i < a.size() ? a[i] : ' ';
        char y = i < b.size() ? b[i] : ' ';
        if (upperA) x = upperLetter(x);
        if (upperB) y = upperLetter(y);
        // Compared as unsigned values, so that accented letters with codes above 127 sort after
        // the plain ones. Where char is signed they would count as negative and sort first.
        const auto ux = static_cast<unsigned char>(x);
        const auto uy = static_cast<unsigned char>(y);
        if (ux != uy) return ux < uy ? -1 : 1;
    }
    return 0;
}

// What an operand gives for the record now in the buffer.
struct Evaluated {
    bool isNumber = false;
    double number = 0;
    // Views the operand, a bound variable, the record or owned below. Copying an Evaluated could
    // leave the copy viewing the first one's owned text, so it is filled in place and passed by
    // reference.
    std::string_view text;
    bool upper = false;
    std::string owned;  // a number's text under UPPER
};

// Expects a fresh out: isNumber is only ever set to true here, never back to false. Whether it is
// set decides if holds() compares as numbers or as text.
void evaluate(const FilterText::Operand& operand, Evaluated& out) {
    using Kind = FilterText::Operand::Kind;
    out.upper = operand.upper;
    switch (operand.kind) {
    case Kind::Number:
        // Under UPPER a literal counts as text exactly as it was written, so UPPER(5.0) and
        // UPPER(5) are different values although 5.0 and 5 are equal.
        if (operand.upper) {
            out.text = operand.text;
        } else {
            out.isNumber = true;
            out.number = operand.number;
        }
        return;
    case Kind::Text: out.text = operand.text; return;
    case Kind::Name: break;
    }
    // Only a Name operand gets here, and the parser sets source for each of those. The text
    // pointer is tested first because a text variable has no field index.
    const FilterNames::Source& source = *operand.source;
    if (source.text) {
        out.text = *source.text;
        return;
    }
    if (!isNumericField(source.field)) {
        out.text = fieldText(*source.record, source.field);
        return;
    }
    // A numeric field under UPPER becomes text such as "12.50", built anew for each evaluation and
    // kept in owned so that the view stays valid until the comparison is done.
    if (operand.upper) {
        out.owned = albumNumberText(*source.record, source.field);
        out.text = out.owned;
        return;
    }
    out.isNumber = true;
    out.number = albumNumber(*source.record, source.field);
}

// order is negative, zero or positive for left below, equal to or above right; only its sign
// counts.
bool relationHolds(FilterText::Relation relation, int order) {
    using Relation = FilterText::Relation;
    switch (relation) {
    case Relation::Equal: return order == 0;
    case Relation::NotEqual: return order != 0;
    case Relation::GreaterOrEqual: return order >= 0;
    case Relation::LessOrEqual: return order <= 0;
    case Relation::Greater: return order > 0;
    case Relation::Less: return order < 0;
    }
    return false;
}

// Recursive-descent parser over the filter text.
class Parser {
public:
    Parser(std::string_view text, const FilterNames& names) : m_text(text), m_names(names) {}

    // On failure out may already hold the comparisons that came before the error; compile throws
    // them away.
    bool parse(std::vector<FilterText::Comparison>& out) {
        skipBlanks();
        if (atEnd()) return true;  // an empty or blank text filters nothing
        do {
            FilterText::Comparison comparison;
            if (!parseComparison(comparison)) return false;
            out.push_back(std::move(comparison));
        } while (acceptWord("AND"));
        skipBlanks();
        if (!atEnd()) return fail("expected AND or the end of the text");
        return true;
    }
    const std::string& error() const { return m_error; }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
    void skipBlanks() {
        while (!atEnd() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
    }
    static bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_'; }

    // Returns false so that a parsing step can report and give up in one statement. Positions are
    // counted from 1 for the reader.
    bool fail(const std::string& what) {
        m_error = what + " at position " + std::to_string(m_at + 1) + " of \"" + std::string(m_text) + "\"";
        return false;
    }

    // A whole word (case ignored) followed by something that cannot continue it.
    bool acceptWord(std::string_view word) {
        skipBlanks();
        // m_at never moves past the end of the text, so the subtraction cannot wrap around.
        if (m_text.size() - m_at < word.size() || !sameName(m_text.substr(m_at, word.size()), word)) return false;
        const std::size_t after = m_at + word.size();
        // Keeps a longer name from being taken for the word: in "ANDY" the Y could continue a
        // name, so AND is not accepted and m_at stays put.
        if (after < m_text.size() && isNameChar(m_text[after])) return false;
        m_at = after;
        return true;
    }

    bool parseComparison(FilterText::Comparison& out) {
        if (!parseOperand(out.left)) return false;
        skipBlanks();
        if (!parseRelation(out.relation)) return false;
        return parseOperand(out.right);
    }

    // The two-character operators are tried before the single ones they begin with. Otherwise ">="
    // would be read as ">" and the "=" would be left over for the right operand to stumble on.
    bool parseRelation(FilterText::Relation& out) {
        using Relation = FilterText::Relation;
        const char c = peek();
        const char next = m_at + 1 < m_text.size() ? m_text[m_at + 1] : '\0';
        if (c == '=') {
            out = Relation::Equal;
            m_at += 1;
        } else if (c == '<' && next == '>') {
            out = Relation::NotEqual;
            m_at += 2;
        } else if (c == '>' && next == '=') {
            out = Relation::GreaterOrEqual;
            m_at += 2;
        } else if (c == '<' && next == '=') {
            out = Relation::LessOrEqual;
            m_at += 2;
        } else if (c == '>') {
            out = Relation::Greater;
            m_at += 1;
        } else if (c == '<') {
            out = Relation::Less;
            m_at += 1;
        } else {
            return fail("expected a comparison operator");
        }
        return true;
    }

    bool parseOperand(FilterText::Operand& out) {
        using Kind = FilterText::Operand::Kind;
        skipBlanks();
        const char c = peek();
        if (c == '\'') return parseQuoted(out);
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') return parseNumber(out);
        const std::size_t start = m_at;
        while (!atEnd() && isNameChar(m_text[m_at])) ++m_at;
        const std::string_view word = m_text.substr(start, m_at - start);
        if (word.empty()) return fail("expected a name, a number or a quoted text");
        skipBlanks();
        // UPPER is special only when an opening parenthesis follows, with or without blanks
        // between; without one it is looked up like any other name.
        if (sameName(word, "UPPER") && peek() == '(') {
            ++m_at;
            // The inner operand is parsed into the same out, and UPPER becomes a flag on it rather
            // than a node of its own. Nested UPPERs thus simply set the flag again.
            if (!parseOperand(out)) return false;
            skipBlanks();
            if (peek() != ')') return fail("expected )");
            ++m_at;
            out.upper = true;
            return true;
        }
        const FilterNames::Source* source = m_names.find(word);
        if (!source) {
            // Moves back to the start of the word so that the reported position points at the
            // unknown name and not behind it.
            m_at = start;
            return fail("unknown name " + std::string(word));
        }
        out.kind = Kind::Name;
        out.source = source;
        return true;
    }

    // A quote ends the text unless another follows at once: 'It''s' gives It's, and '' gives the
    // empty text.
    bool parseQuoted(FilterText::Operand& out) {
        ++m_at;  // opening quote
        std::string text;
        for (;;) {
            if (atEnd()) return fail("unterminated quoted text");
            const char c = m_text[m_at++];
            if (c != '\'') {
                text += c;
                continue;
            }
            if (peek() == '\'') {  // a doubled quote stands for one
                text += '\'';
                ++m_at;
                continue;
            }
            break;
        }
        out.kind = FilterText::Operand::Kind::Text;
        out.text = std::move(text);
        return true;
    }

    bool parseNumber(FilterText::Operand& out) {
        const std::size_t start = m_at;
        if (peek() == '-') ++m_at;
        bool digits = false;
        while (std::isdigit(static_cast<unsigned char>(peek()))) {
            ++m_at;
            digits = true;
        }
        if (peek() == '.') {
            ++m_at;
            while (std::isdigit(static_cast<unsigned char>(peek()))) {
                ++m_at;
                digits = true;
            }
        }
        // At least one digit is needed, and no name character may follow directly: "-.5" and "12."
        // pass, while "-", "." and "12AND" are refused.
        if (!digits || isNameChar(peek())) {
            m_at = start;
            return fail("malformed number");
        }
        out.kind = FilterText::Operand::Kind::Number;
        // The spelling is kept beside the value because UPPER compares the number as written.
        out.text = std::string(m_text.substr(start, m_at - start));
        out.number = std::strtod(out.text.c_str(), nullptr);
        return true;
    }

    std::string_view m_text;
    const FilterNames& m_names;
    std::size_t m_at = 0;
    std::string m_error;
};

}  // namespace

// Stores the record's address, not its contents. With the prefix MOV the field Deleted becomes
// known as "MOV:Deleted".
void FilterNames::addRecord(std::string_view prefix, const catalog::AlbumRecord& record) {
    for (std::size_t i = 0; i < kAlbumFields.size(); ++i) {
        Source source;
        source.name = std::string(prefix) + ":" + std::string(kAlbumFields[i].name);
        source.record = &record;
        source.field = static_cast<int>(i);
        m_sources.push_back(std::move(source));
    }
}

void FilterNames::addText(std::string_view name, const std::string& variable) {
    Source source;
    source.name = std::string(name);
    source.text = &variable;
    m_sources.push_back(std::move(source));
}

// When a name was added twice the first one wins. The pointer stays good only until another name
// is added.
const FilterNames::Source* FilterNames::find(std::string_view name) const {
    for (const Source& source : m_sources) {
        if (sameName(source.name, name)) return &source;
    }
    return nullptr;
}

FilterText FilterText::compile(std::string_view text, const FilterNames& names, std::string* error) {
    FilterText filter;
    Parser parser(text, names);
    if (!parser.parse(filter.m_comparisons)) {
        if (error) *error = parser.error();
        // Returning a new object drops any comparisons parsed before the error; half a filter
        // would silently select by only part of the text.
        return FilterText();
    }
    if (error) error->clear();
    return filter;
}

// The comparisons are joined by AND, so the first that fails settles the answer, and an empty list
// lets every record pass.
bool FilterText::holds() const {
    for (const Comparison& comparison : m_comparisons) {
        Evaluated left;
        Evaluated right;
        evaluate(comparison.left, left);
        evaluate(comparison.right, right);
        int order = 0;
        // One number is enough to make the comparison numeric. On a numeric field a test such as
        // <> '' therefore reads '' as 0 and asks whether the amount is other than zero.
        if (left.isNumber || right.isNumber) {
            const double a = left.isNumber ? left.number : readNumber(left.text);
            const double b = right.isNumber ? right.number : readNumber(right.text);
            order = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            order = compareTexts(left.text, left.upper, right.text, right.upper);
        }
        if (!relationHolds(comparison.relation, order)) return false;
    }
    return true;
}

std::string albumNumberText(const catalog::AlbumRecord& record, int field) {
    // A type that is not Decimal is printed as a whole number; a text field would come out as "0".
    if (kAlbumFields[static_cast<std::size_t>(field)].type != AlbumFieldType::Decimal) {
        return std::to_string(static_cast<long long>(albumNumber(record, field)));
    }
    catalog::Decimal d;
    std::memcpy(d.bytes.data(), record.bytes().data() + kAlbumFields[static_cast<std::size_t>(field)].offset, 4);
    const std::int64_t hundredths = d.hundredths();
    // The sign is taken off and printed separately: -50 hundredths divides to 0 units, which would
    // lose the minus, whereas this gives "-0.50". Working in whole hundredths also avoids
    // rounding.
    const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", hundredths < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
    return buffer;
}

}  // namespace gl::reports

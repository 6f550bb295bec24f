// Filter texts of report views: a small expression language over the album
// record's fields and a few named globals, parsed once when a view is given
// its filter and evaluated for every record the view reads.
//
//   expression := comparison { "AND" comparison }
//   comparison := operand operator operand        operator: = <> >= <= < >
//   operand    := name | "UPPER(" operand ")" | number | 'text'
//
// Names ("MOV:Title", "RangeLow") and the words AND and UPPER are matched
// without regard to letter case. Two texts compare byte by byte with the
// shorter padded with blanks, so trailing blanks never matter and '' equals a
// blank field; when either side is a number both compare as numbers (a text
// is read as a number, '' as 0). UPPER turns a to z into A to Z, and turns a
// number into its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/album_record.h"

namespace gl::reports {

// The names a filter may use, each bound to where its value lives now: a
// field of a record buffer or a text variable. The bound objects must outlive
// every filter compiled against these names.
class FilterNames {
public:
    // Makes every field of record known as prefix + ":" + field name.
    void addRecord(std::string_view prefix, const catalog::AlbumRecord& record);
    // Makes a text variable known under name.
    void addText(std::string_view name, const std::string& variable);

    struct Source {
        std::string name;  // as made known
        const catalog::AlbumRecord* record = nullptr;
        int field = -1;  // index into kAlbumFields when record is set
        const std::string* text = nullptr;
    };
    // The source of a name, ignoring case; nullptr when it is not known.
    const Source* find(std::string_view name) const;

private:
    std::vector<Source> m_sources;
};

class FilterText {
public:
    // An empty filter: every record passes.
    FilterText() = default;

    // Parses text against names. On failure returns the empty filter and sets
    // *error to what could not be understood; on success *error is cleared.
    static FilterText compile(std::string_view text, const FilterNames& names, std::string* error);

    // Whether the filter holds for the current values of its names.
    bool holds() const;
    bool empty() const { return m_comparisons.empty(); }

    enum class Relation : std::uint8_t { Equal, NotEqual, GreaterOrEqual, LessOrEqual, Greater, Less };
    struct Operand {
        enum class Kind : std::uint8_t { Name, Number, Text };
        Kind kind = Kind::Text;
        const FilterNames::Source* source = nullptr;  // Name
        bool upper = false;                           // under UPPER
        double number = 0;                            // Number
        std::string text;                             // Text, and a Number's text under UPPER
    };
    struct Comparison {
        Operand left;
        Relation relation = Relation::Equal;
        Operand right;
    };

private:
    std::vector<Comparison> m_comparisons;
};

// The value of a numeric album field (money in units, not hundredths).
double albumNumber(const catalog::AlbumRecord& record, int field);

// The plain text of a numeric album field as UPPER and the custom report's
// range list show it: whole numbers without decimals, money with two
// ("12.50", "-3.00").
std::string albumNumberText(const catalog::AlbumRecord& record, int field);

}  // namespace gl::reports

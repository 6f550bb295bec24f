// Display pictures of entry fields, texts and report fields: how a value is
// shown and how typed text is read back.
//   "sN"      text of N characters (longer text is cut)
//   "nN[.D]"  number in N positions with D decimals, right-aligned, grouped
//             with commas when that fits (else plain digits); "$" after the n adds a dollar sign, a trailing
//             "B" shows zero as blanks; "N" and "n" are the same
//   "d2"      date serial shown as mm/dd/yyyy (0 shows blank)
// A leading "@" is accepted and ignored. A value that does not fit its
// positions shows as N "#" characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace gl::platform {

// What a bound variable holds, as far as pictures are concerned.
using Value = std::variant<std::string, double>;

struct EntryPicture {
    enum class Kind { Text, Number, Date };
    Kind kind = Kind::Text;
    int width = 0;
    int decimals = 0;
    bool dollar = false;
    bool blankWhenZero = false;
};

// nullopt for a picture text this layer does not know.
std::optional<EntryPicture> parsePicture(std::string_view text);

// The text the picture shows for a value. Numbers in a text picture and texts
// in a number picture are converted first.
std::string formatValue(const EntryPicture& picture, const Value& value);
std::string formatValue(std::string_view picture, const Value& value);

// Reads typed text back through the picture into value: false (value
// unchanged) when the picture rejects it (not a number, not a valid date).
// Blank text gives 0 for numbers and dates.
bool parseEntry(const EntryPicture& picture, std::string_view typed, Value& value);

// Day numbers where 1 January 1801 is 4. 0 for an impossible date.
std::int32_t dateSerial(int year, int month, int day);
struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};
// nullopt for serials before 1 January 1801.
std::optional<CivilDate> civilDate(std::int32_t serial);

}  // namespace gl::platform

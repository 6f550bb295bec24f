/*
 * Turns a picture text into an EntryPicture, which then drives both showing a stored value and
 * reading typed text back. parsePicture comes first; formatValue and parseEntry branch on the
 * picture's kind, and the string overload of formatValue chains parsing and showing. Numbers and
 * dates share the double alternative of Value, a date being its day serial. Rejection travels back
 * as nullopt or false, and nothing is remembered between calls.
 */
#include "platform/entry_picture.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/os/date_serial.h"

namespace gl::platform {

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The whole text must be one integer: from_chars accepts "12x" by stopping at the x, so the end is
// compared too. out may already hold 12 when this returns false.
bool readInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Never fails: text that is not a number from end to end counts as 0.
double asNumber(const Value& value) {
    if (const double* number = std::get_if<double>(&value)) return *number;
    const std::string text = trimmed(std::get<std::string>(value));
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? number : 0.0;
}

std::string asText(const Value& value) {
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    char buffer[64];
    // Fifteen significant digits hide the binary tail of a double, so 0.1 shows as "0.1".
    std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(value));
    return buffer;
}

// Takes bare digits without a sign. A comma goes before a digit when the digits left are a
// multiple of three: in "1250" three are left at i = 1, giving "1,250".
std::string groupThousands(const std::string& digits) {
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[static_cast<std::size_t>(i)];
    }
    return out;
}

// Works on the number scaled to an integer, so it is rounded once and the point is placed by
// position: 1250.5 with 2 decimals becomes "125050", then "1250" and "50".
std::string formatNumber(const EntryPicture& picture, double number) {
    const double scale = std::pow(10.0, picture.decimals);
    const double rounded = std::round(std::fabs(number) * scale);
    // Tested after rounding, so 0.004 with 2 decimals also shows as blanks.
    if (rounded == 0 && picture.blankWhenZero) return std::string(static_cast<std::size_t>(picture.width), ' ');
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
    std::string digits = buffer;
    // Pads with zeros until one digit stands before the point: 0.05 with 2 decimals gives "5",
    // then "005", shown as "0.05".
    if (static_cast<int>(digits.size()) <= picture.decimals) {
        digits.insert(0, static_cast<std::size_t>(picture.decimals + 1) - digits.size(), '0');
    }
    const std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(picture.decimals));
    // Grouped when it fits, else plain digits, else the overflow marks.
    for (const bool grouped : {true, false}) {
        std::string text = grouped ? groupThousands(whole) : whole;
        if (picture.decimals > 0) text += "." + digits.substr(whole.size());
        if (picture.dollar) text.insert(0, "$");
        // Goes in last, so the sign precedes the dollar sign. A number rounded to zero gets none,
        // which avoids "-0.00".
        if (rounded != 0 && number < 0) text.insert(0, "-");
        // With width 7, 1250.5 at 2 decimals fails as "1,250.50" (8 characters) and is shown by
        // the second pass as "1250.50".
        if (static_cast<int>(text.size()) <= picture.width) {
            return std::string(static_cast<std::size_t>(picture.width) - text.size(), ' ') + text;
        }
    }
    return std::string(static_cast<std::size_t>(picture.width), '#');
}

// Any fraction of the serial is dropped. Serials below 4 have no date and show as blanks over the
// full width.
std::string formatDate(const EntryPicture& picture, double number) {
    const auto serial = static_cast<std::int32_t>(number);
    const auto date = serial > 0 ? civilDate(serial) : std::nullopt;
    if (!date) return std::string(static_cast<std::size_t>(picture.width), ' ');
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", date->month, date->day, date->year);
    return buffer;
}

// A comma with one or two digits after it and no full stop anywhere is a
// decimal comma ("12,50" is 12.50); any other comma groups thousands, as the
// numbers are shown ("1,250.00").
bool decimalComma(std::string_view text) {
    const auto comma = text.find_last_of(',');
    if (comma == std::string_view::npos || text.find('.') != std::string_view::npos) return false;
    // First and last comma must be the same one, so "1,250,50" is taken as grouped.
    if (text.find(',') != comma) return false;
    const std::string_view after = text.substr(comma + 1);
    const auto end = after.find_last_not_of(" \t");
    const std::string_view digits = end == std::string_view::npos ? std::string_view() : after.substr(0, end + 1);
    // "1,250" has three digits after the comma and reads as 1250; "12," has none and reads as 12.
    return !digits.empty() && digits.size() <= 2 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts what formatNumber shows by skipping dollar signs, blanks and grouping commas wherever
// they stand; what is left must be one number to its last character.
std::optional<double> parseNumber(const EntryPicture& picture, std::string_view typed) {
    const bool commaIsPoint = decimalComma(typed);
    std::string digits;
    for (char c : typed) {
        if (c == ',' && commaIsPoint) c = '.';
        if (c == ',' || c == '$' || c == ' ' || c == '\t') continue;
        digits += c;
    }
    // Reached by blank text and also by a lone "$".
    if (digits.empty()) return 0.0;
    double number = 0;
    // The fixed format takes no exponent, so "1e5" stops at the e and is rejected.
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number, std::chars_format::fixed);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const double scale = std::pow(10.0, picture.decimals);
    // Rounded to the picture's decimals so that the stored value agrees with the shown one: 12.346
    // with 2 decimals is stored as 12.35.
    return std::round(number * scale) / scale;
}

// Order is month, day, year. Blanks are trimmed only around the whole text, and a third slash
// lands in the year part, which readInt then refuses.
std::optional<double> parseDate(std::string_view typed) {
    const std::string text = trimmed(typed);
    if (text.empty()) return 0.0;
    const auto slash1 = text.find('/');
    const auto slash2 = slash1 == std::string::npos ? std::string::npos : text.find('/', slash1 + 1);
    if (slash2 == std::string::npos) return std::nullopt;
    int month = 0, day = 0, year = 0;
    if (!readInt(std::string_view(text).substr(0, slash1), month) ||
        !readInt(std::string_view(text).substr(slash1 + 1, slash2 - slash1 - 1), day) ||
        !readInt(std::string_view(text).substr(slash2 + 1), year)) {
        return std::nullopt;
    }
    // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950.
    if (year < 100) year += year < 50 ? 2000 : 1900;
    const std::int32_t serial = dateSerial(year, month, day);
    // 0 is also what blank text yields, so an impossible date such as 2/30/2024 must be refused
    // here or it would be stored as no date.
    if (serial == 0) return std::nullopt;
    return static_cast<double>(serial);
}

}  // namespace

// Dates before the first stored day (1 January 1801, serial 4) are not dates
// an entry accepts.
std::int32_t dateSerial(int year, int month, int day) {
    // checkedDateSerial accepts years from 1 on and would return serials below 4, even negative
    // ones.
    if (year < 1801) return 0;
    return os::checkedDateSerial(year, month, day).value_or(0);
}

std::optional<CivilDate> civilDate(std::int32_t serial) {
    // The same lower limit as dateSerial; serial 3 would otherwise come out as 31 December 1800.
    if (serial < 4) return std::nullopt;
    const os::CivilDate date = os::civilDate(serial);
    return CivilDate{date.year, date.month, date.day};
}

// Peels the text from both ends until width and decimals remain: "@n$10.2B" loses "@", "n", "$"
// and "B", leaving "10.2" for width 10 and 2 decimals.
std::optional<EntryPicture> parsePicture(std::string_view text) {
    if (!text.empty() && text.front() == '@') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    EntryPicture picture;
    const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
    text.remove_prefix(1);
    if (kind == 's') {
        if (!readInt(text, picture.width) || picture.width <= 0) return std::nullopt;
        return picture;
    }
    if (kind == 'd') {
        int style = 0;
        if (!readInt(text, style) || style != 2) return std::nullopt;
        picture.kind = EntryPicture::Kind::Date;
        // The length of mm/dd/yyyy, which formatDate also uses for a blank date.
        picture.width = 10;
        return picture;
    }
    if (kind != 'n') return std::nullopt;
    picture.kind = EntryPicture::Kind::Number;
    if (!text.empty() && text.front() == '$') {
        picture.dollar = true;
        text.remove_prefix(1);
    }
    if (!text.empty() && (text.back() == 'B' || text.back() == 'b')) {
        picture.blankWhenZero = true;
        text.remove_suffix(1);
    }
    const auto dot = text.find('.');
    // Without a dot, substr takes the whole rest as width and decimals stay 0.
    if (!readInt(text.substr(0, dot), picture.width) || picture.width <= 0) return std::nullopt;
    if (dot != std::string_view::npos && !readInt(text.substr(dot + 1), picture.decimals)) return std::nullopt;
    // Keeps room for at least one position besides the decimals: "n5.4" passes, "n5.5" does not.
    // formatNumber relies on decimals not being negative.
    if (picture.decimals < 0 || picture.decimals >= picture.width) return std::nullopt;
    return picture;
}

std::string formatValue(const EntryPicture& picture, const Value& value) {
    switch (picture.kind) {
    case EntryPicture::Kind::Number: return formatNumber(picture, asNumber(value));
    case EntryPicture::Kind::Date: return formatDate(picture, asNumber(value));
    case EntryPicture::Kind::Text: break;
    }
    std::string text = asText(value);
    // Long text is cut, but short text is not padded, unlike numbers.
    if (static_cast<int>(text.size()) > picture.width) text.resize(static_cast<std::size_t>(picture.width));
    return text;
}

std::string formatValue(std::string_view picture, const Value& value) {
    const auto parsed = parsePicture(picture);
    return parsed ? formatValue(*parsed, value) : asText(value);
}

// A number or date entry stores a double even if value held a string before. Text entries cannot
// be rejected, just cut to the width.
bool parseEntry(const EntryPicture& picture, std::string_view typed, Value& value) {
    if (picture.kind != EntryPicture::Kind::Text) {
        const auto number = picture.kind == EntryPicture::Kind::Number ? parseNumber(picture, typed) : parseDate(typed);
        if (number) value = *number;
        return number.has_value();
    }
    std::string text(typed);
    if (static_cast<int>(text.size()) > picture.width) text.resize(static_cast<std::size_t>(picture.width));
    value = std::move(text);
    return true;
}

}  // namespace gl::platform

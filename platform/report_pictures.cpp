/*
 * Turns a report field's value into printable text, choosing the form by the picture's first
 * letter. formatPicture is the entry point: it drops a leading '@', then cuts text, formats a date
 * serial, or parses the picture into a NumericPicture for formatNumber. Since a field's type need
 * not match its picture, asNumber reads text as a number and the 's' branch writes numbers as
 * text. Nothing is kept between calls.
 */
#include "platform/report_pictures.h"

#include <QString>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gl::platform {

namespace {

std::string trimRight(std::string text) {
    const auto end = text.find_last_not_of(' ');
    // npos means the text is empty or only blanks; erasing from 0 then leaves an empty string.
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Picture "nN", "N$9.2B", "n-6": numeric with optional '$', optional '-',
// digits of width, optional ".D" decimals, optional trailing 'B'.
struct NumericPicture {
    bool dollar = false;
    int decimals = 0;
    bool blankWhenZero = false;
};

// Reads the picture left to right and succeeds only if nothing is left over. The '-' and the width
// digits are passed over without being kept, so the width neither pads nor cuts. "N$9.2B" gives
// dollar, 2 decimals and blankWhenZero. After false, out may be partly filled and must not be
// used.
bool parseNumericPicture(const std::string& picture, NumericPicture& out) {
    std::size_t i = 1;
    while (i < picture.size() && (picture[i] == '$' || picture[i] == '-')) {
        if (picture[i] == '$') out.dollar = true;
        ++i;
    }
    while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i]))) ++i;
    if (i < picture.size() && picture[i] == '.') {
        ++i;
        int decimals = 0;
        while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i]))) {
            decimals = decimals * 10 + (picture[i] - '0');
            ++i;
        }
        out.decimals = decimals;
    }
    if (i < picture.size() && (picture[i] == 'B' || picture[i] == 'b')) {
        out.blankWhenZero = true;
        ++i;
    }
    return i == picture.size();
}

std::string formatNumber(double number, const NumericPicture& pic) {
    const double scale = std::pow(10.0, pic.decimals);
    // Rounding once, before the split, lets a carry reach the whole part: 1.999 with 2 decimals
    // becomes 200, then 2 and 0, printed as 2.00.
    const long long scaled = std::llround(std::fabs(number) * scale);
    if (scaled == 0 && pic.blankWhenZero) return {};
    const long long whole = scaled / static_cast<long long>(scale);
    const long long fraction = scaled % static_cast<long long>(scale);

    std::string digits = std::to_string(whole);
    std::string grouped;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets
        // them before k = 1 and k = 4.
        if (k > 0 && (digits.size() - k) % 3 == 0) grouped += ',';
        grouped += digits[k];
    }
    // The rounded value decides too, so -0.004 with 2 decimals prints 0.00 without a minus.
    std::string text = (number < 0 && scaled != 0) ? "-" : "";
    if (pic.dollar) text += '$';
    text += grouped;
    if (pic.decimals > 0) {
        std::string frac = std::to_string(fraction);
        // to_string drops leading zeros: for 5.07 the fraction is 7 and needs one '0' in front.
        text += '.' + std::string(static_cast<std::size_t>(pic.decimals) - frac.size(), '0') + frac;
    }
    return text;
}

}  // namespace

double FieldValue::asNumber() const {
    if (isNumber) return number;
    const std::string trimmed = trimRight(text);
    char* end = nullptr;
    const double parsed = std::strtod(trimmed.c_str(), &end);
    return end == trimmed.c_str() ? 0.0 : parsed;
}

std::string formatDateSerial(long serial) {
    if (serial <= 0) return {};
    using namespace std::chrono;
    // Serial 4 adds no days and gives 01/01/1801; serial 35 adds 31 and gives 02/01/1801.
    const sys_days day = sys_days{year{1801} / January / 1} + days{serial - 4};
    const year_month_day ymd{day};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04d", static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()));
    return buffer;
}

std::string formatPicture(const std::string& pictureText, const FieldValue& value) {
    const std::string picture = (!pictureText.empty() && pictureText[0] == '@') ? pictureText.substr(1) : pictureText;
    if (picture.empty()) return value.isNumber ? formatNumber(value.number, {}) : trimRight(value.text);

    const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(picture[0])));
    if (kind == 's') {
        const int length = std::atoi(picture.c_str() + 1);
        const std::string text = value.isNumber ? formatNumber(value.number, {}) : value.text;
        // Cut by characters, not bytes, so a multi-byte character is never split.
        const QString cut = QString::fromStdString(text).left(length);
        // Trimming follows the cut because the cut itself can end on blanks: "AB   C" through s4
        // gives "AB".
        return trimRight(cut.toStdString());
    }
    if (kind == 'd') return formatDateSerial(std::lround(value.asNumber()));
    NumericPicture numeric;
    if (kind == 'n' && parseNumericPicture(picture, numeric)) return formatNumber(value.asNumber(), numeric);
    return trimRight(value.text);
}

}  // namespace gl::platform

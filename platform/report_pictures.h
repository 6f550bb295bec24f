// Display pictures for report fields: how a field value becomes the text a
// band control prints. "sN" cuts text to N characters, "N$9.2B" writes a
// number with a dollar sign, comma grouping and 2 decimals (blank when zero),
// "nN" a whole number, "d2" a date serial as mm/dd/yyyy.
#pragma once

#include <string>

namespace gl::platform {

// A field value as the report procedure hands it over: text fields carry
// their text, numeric fields (money, date serials, counts) their number.
struct FieldValue {
    std::string text;
    double number = 0;
    bool isNumber = false;

    static FieldValue ofText(std::string text) { return {std::move(text), 0, false}; }
    static FieldValue ofNumber(double number) { return {{}, number, true}; }
    // The number held, or the text read as a decimal number (blank or unreadable = 0).
    double asNumber() const;
};

// Text of value through picture (a leading '@' is allowed and ignored). An
// unknown picture shows the value's text unchanged. Trailing blanks of text
// fields are dropped: fixed-width fields are blank-padded and the padding
// would push right-aligned text off its place.
std::string formatPicture(const std::string& picture, const FieldValue& value);

// The date "d2" shows: the date serial where 1 January 1801 is 4, as
// mm/dd/yyyy; 0 or less is blank.
std::string formatDateSerial(long serial);

}  // namespace gl::platform

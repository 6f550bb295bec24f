/*
 * Converts between the record's stored forms and the numbers an entry field works with: hundredths
 * for money, a string of digits for the date.
 */
#include "ui/main_window_bindings.h"

#include <charconv>

namespace gl::ui {

namespace {

// A value that holds no number counts as 0, which empties a date.
double numberOf(const platform::Value& value) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    return 0.0;
}

}  // namespace

platform::Binding bindMoney(catalog::Decimal& field) {
    // Rounding matters: 19.99 * 100 gives slightly less than 1999, and cutting it would lose a
    // cent.
    return platform::Binding{
        [&field] { return platform::Value{static_cast<double>(field.hundredths()) / 100.0}; },
        [&field](const platform::Value& value) { field.setHundredths(std::llround(numberOf(value) * 100.0)); }};
}

platform::Binding bindDateDigits(catalog::Text<20>& field) {
    return platform::Binding{[&field] {
                                 const std::string digits = field.str();
                                 // Stays 0 when the text is empty or starts with no number.
                                 long serial = 0;
                                 std::from_chars(digits.data(), digits.data() + digits.size(), serial);
                                 return platform::Value{static_cast<double>(serial)};
                             },
                             [&field](const platform::Value& value) {
                                 const long serial = std::lround(numberOf(value));
                                 field.set(serial > 0 ? std::to_string(serial) : std::string());
                             }};
}

}  // namespace gl::ui

// Bindings of the album record's fixed-width fields to entry fields: text of
// N characters (cut when stored), money with two places, and the lend date,
// which the record keeps as a date serial written in digits.
#pragma once

#include <cmath>
#include <string>

#include "catalog/fixed_fields.h"
#include "platform/window_definition.h"

namespace gl::ui {

template <std::size_t N>
platform::Binding bindFixedText(catalog::Text<N>& field) {
    return platform::Binding{[&field] { return platform::Value{field.str()}; },
                             [&field](const platform::Value& value) {
                                 if (const auto* text = std::get_if<std::string>(&value)) {
                                     field.set(*text);
                                 } else {
                                     field.set(platform::formatValue("s" + std::to_string(N), value));
                                 }
                             }};
}

platform::Binding bindMoney(catalog::Decimal& field);
platform::Binding bindDateDigits(catalog::Text<20>& field);

}  // namespace gl::ui

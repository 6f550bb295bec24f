// Comparison of texts in memory: byte by byte on character codes, the shorter
// text padded with blanks, letter case significant. The browse lists keep
// their order with it.
#pragma once

#include <string_view>

namespace gl::catalog {

int compareText(std::string_view a, std::string_view b);

// The text without its leading and trailing blanks.
std::string_view trimBlanks(std::string_view text);

}  // namespace gl::catalog

// Comparison of texts in memory: byte by byte on character codes, the shorter
// text padded with blanks, letter case significant. The browse lists keep
// their order with it.
#pragma once

#include <string_view>

namespace gl::catalog {

int compareText(std::string_view a, std::string_view b);

}  // namespace gl::catalog

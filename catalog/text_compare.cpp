#include "catalog/text_compare.h"

#include <cstring>

namespace gl::catalog {

int compareText(std::string_view a, std::string_view b) {
    // The common length compares as bytes; what one text has beyond it
    // compares against the blanks that pad the other.
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    if (common > 0) {
        if (const int order = std::memcmp(a.data(), b.data(), common); order != 0) return order < 0 ? -1 : 1;
    }
    const bool aLonger = a.size() > common;
    for (const char c : (aLonger ? a : b).substr(common)) {
        if (c == ' ') continue;
        const bool below = static_cast<unsigned char>(c) < static_cast<unsigned char>(' ');
        return below == aLonger ? -1 : 1;
    }
    return 0;
}

std::string_view trimBlanks(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ') ++begin;
    std::size_t end = text.size();
    while (end > begin && text[end - 1] == ' ') --end;
    return text.substr(begin, end - begin);
}

}  // namespace gl::catalog

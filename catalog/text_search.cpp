#include "catalog/text_search.h"

#include <array>
#include <cstdint>

namespace gl::catalog {

namespace {

// One entry per Windows-1252 byte.
constexpr std::array<char, 256> makeFoldTable() {
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<char>(b);
    for (int b = 'A'; b <= 'Z'; ++b) table[static_cast<std::size_t>(b)] = static_cast<char>(b - 'A' + 'a');
    // Accented capitals of the code page, each with its small letter 0x20 higher.
    struct Accented {
        int first;
        int last;
        char plain;
    };
    constexpr Accented kAccented[] = {
        {0xC0, 0xC5, 'a'}, {0xC7, 0xC7, 'c'}, {0xC8, 0xCB, 'e'}, {0xCC, 0xCF, 'i'}, {0xD0, 0xD0, 'd'},
        {0xD1, 0xD1, 'n'}, {0xD2, 0xD6, 'o'}, {0xD8, 0xD8, 'o'}, {0xD9, 0xDC, 'u'}, {0xDD, 0xDD, 'y'},
    };
    for (const Accented& letter : kAccented) {
        for (int b = letter.first; b <= letter.last; ++b) {
            table[static_cast<std::size_t>(b)] = letter.plain;
            table[static_cast<std::size_t>(b + 0x20)] = letter.plain;
        }
    }
    // The rest: ÿ Ÿ Š š Ž ž ƒ, and three letters that only lose their case.
    table[0xFF] = 'y';
    table[0x9F] = 'y';
    table[0x8A] = 's';
    table[0x9A] = 's';
    table[0x8E] = 'z';
    table[0x9E] = 'z';
    table[0x83] = 'f';
    table[0xC6] = static_cast<char>(0xE6);  // Æ -> æ
    table[0x8C] = static_cast<char>(0x9C);  // Œ -> œ
    table[0xDE] = static_cast<char>(0xFE);  // Þ -> þ
    return table;
}

constexpr std::array<char, 256> kFold = makeFoldTable();

char fold(char c) { return kFold[static_cast<std::uint8_t>(c)]; }

}  // namespace

std::string searchFold(std::string_view text) {
    std::string folded(text.size(), ' ');
    for (std::size_t i = 0; i < text.size(); ++i) folded[i] = fold(text[i]);
    return folded;
}

bool foldedContains(std::string_view text, std::string_view foldedNeedle) {
    if (foldedNeedle.empty()) return true;
    if (foldedNeedle.size() > text.size()) return false;
    const char first = foldedNeedle.front();
    const std::size_t last = text.size() - foldedNeedle.size();
    for (std::size_t at = 0; at <= last; ++at) {
        if (fold(text[at]) != first) continue;
        std::size_t i = 1;
        while (i < foldedNeedle.size() && fold(text[at + i]) == foldedNeedle[i]) ++i;
        if (i == foldedNeedle.size()) return true;
    }
    return false;
}

}  // namespace gl::catalog

#include "catalog/text_search.h"

#include <array>
#include <cstdint>

#include "platform/code_page.h"

namespace gl::catalog {

namespace {

// One entry per Windows-1252 byte: a letter becomes its plain small letter
// (the code page's own base letters: é and É give e, æ gives a), anything
// else its upper-case form, which is itself for every byte but a letter.
std::array<char, 256> makeFoldTable() {
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const char base = platform::baseLetterOfCodePage(byte);
        table[static_cast<std::size_t>(b)] =
            base != 0 ? static_cast<char>(base - 'A' + 'a') : platform::upperOfCodePage(byte);
    }
    return table;
}

const std::array<char, 256> kFold = makeFoldTable();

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

// Search-as-you-type matching: case and the code page's accents ignored,
// everything else compared as it is.
#include "catalog/text_search.h"

#include <gtest/gtest.h>

namespace gl::catalog {
namespace {

TEST(TextSearchTest, ContainsIgnoringCaseAndAccents) {
    struct Case {
        std::string text;  // Windows-1252
        std::string typed;
        bool found;
    };
    const Case cases[] = {
        {"Caf\xE9 Noir (Lena Ort)", "cafe", true},
        {"Ace of Spades (Mot\xF6rhead)", "MOTORHEAD", true},
        {"\xC9t\xE9 (\xC5sa \xD8stberg)", "ete (asa ost", true},
        {"\x8Aostakovi\x9A (Orchestra)", "sostakovis", true},
        {"Blue Train (John Coalman)", "ca", false},
        {"Blue Train", "", true},
        {"Blue", "Blue Train", false},
        {"Price 5\xD7"
         "3",
         "5x3", false},  // the multiplication sign is no letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldedContains(c.text, searchFold(c.typed)), c.found) << c.text << " / " << c.typed;
    }
}

}  // namespace
}  // namespace gl::catalog

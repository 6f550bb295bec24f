// Search-as-you-type over album text: a text matches when it contains the
// typed text, letter case and the accents of the code page ignored
// ("cafe" finds "Café", "MOTORHEAD" finds "Motörhead"). Album text is
// Windows-1252; both sides are folded byte by byte through one table built
// from the code page's base letters, so a search over 100,000 list rows
// allocates nothing.
#pragma once

#include <string>
#include <string_view>

namespace gl::catalog {

// Lower case without accents: A-Z and the accented letters of the code page
// become their plain lower-case letter; other bytes stay.
std::string searchFold(std::string_view text);

// True when the folded text contains foldedNeedle (already searchFold-ed);
// an empty needle is contained in every text.
bool foldedContains(std::string_view text, std::string_view foldedNeedle);

}  // namespace gl::catalog

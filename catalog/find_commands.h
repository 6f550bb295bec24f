// Find: collects every live album whose stored bytes contain the find text
// (the whole record is searched as one text, so the derived sort texts, the
// notes, the song list and the picture path count, and a match may span two
// fields) under a temporary tab after the category tabs; and the find
// highlight that marks the text in the entry form while that tab exists.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "catalog/browse_context.h"

namespace gl::catalog {

inline constexpr const char* kNoMatchText = "No Matching Albums Were Found";
inline constexpr const char* kNoMatchTitle = "Find Matching Album Entries";

// Letters made capitals as the code page has them (a to z and the accented
// small letters), every other byte kept.
void upperCase(std::span<char> text);
std::string upperCased(std::string_view text);

// Position (from 1) of `needle` in `haystack`, 0 when absent or empty.
std::size_t findText(std::string_view haystack, std::string_view needle);

// As findText, each byte of `haystack` compared as `fold` maps it; `needle`
// is already folded.
std::size_t findFolded(std::string_view haystack, std::string_view needle, const std::array<char, 256>& fold);

// True when the record contains the find text: `needle` is already in the
// form searched (upper-cased when letter case is ignored).
bool recordMatches(const AlbumRecord& record, std::string_view needle, bool ignoreCase);

// Fills TABQUEUE with every live album of the catalogue (the header record
// skipped) that contains FINDSTRING (already upper-cased when IGNORECASE is
// set), in ascending order of TAB:SORTKEY, equal ones in record order. The
// records are searched as the scan of the file hands them over: the record
// buffer (MOV) keeps the album it holds.
void collectFindMatches(storage::FileOps& ops, storage::FileDeclaration& catalogue, ProgramState& state);

// Caption of the find tab: Has "text".
std::string findTabCaption(const ProgramState& state);

// The Find command; `GETFINDSTRING` runs the find window, which edits
// FINDSTRING and IGNORECASE.
void findAlbums(MainContext& context, const std::function<void()>& GETFINDSTRING);

// Marks the find text in the entry fields of the album shown (record buffer).
void FINDHIGHLIGHT(ProgramState& state, MainView& view);

}  // namespace gl::catalog

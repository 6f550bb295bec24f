#include "catalog/find_commands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalog/edit_commands.h"
#include "catalog/browse_lists.h"
#include "catalog/browse_selection.h"
#include "catalog/edit_support.h"
#include "catalog/text_compare.h"
#include "platform/code_page.h"
#include "platform/desktop.h"

namespace gl::catalog {

namespace {

// Entry fields the find highlight marks (the main window's form).
enum HighlightField : int {
    kRatingField = 605,
    kLocationField = 607,
    kMediaField = 611,
    kValueField = 613,
    kLabelField = 615,
    kCopyDateField = 617,
    kEngineerField = 619,
    kCustom1Field = 621,
    kProducerField = 623,
    kCustom2Field = 625,
    kConditionField = 627,
    kLentToField = 631,
};

std::string_view recordText(const AlbumRecord& record) {
    return std::string_view(reinterpret_cast<const char*>(record.bytes().data()), AlbumRecord::kSize);
}

// A value written as a plain number: no sign of money, no grouping, no
// trailing zero decimals.
std::string plainNumber(std::int64_t hundredths) {
    std::string text = hundredths < 0 ? "-" : "";
    const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    text += std::to_string(magnitude / 100);
    const std::int64_t cents = magnitude % 100;
    if (cents != 0) {
        text += '.';
        text += static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0) text += static_cast<char>('0' + cents % 10);
    }
    return text;
}

}  // namespace

// The code page's own upper case, so accented letters match too (ö finds Ö).
void upperCase(std::span<char> text) { platform::upperInPlace(text); }

std::string upperCased(std::string_view text) { return platform::upperOfCodePage(text); }

std::size_t findText(std::string_view haystack, std::string_view needle) {
    if (needle.empty() || needle.size() > haystack.size()) return 0;
    const void* at = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(at) - haystack.data()) + 1;
}

namespace {

// The bytes that fold to `folded`.
struct FoldVariants {
    std::array<unsigned char, 4> bytes{};
    int count = 0;  // more than 4: too many to test side by side
};

FoldVariants variantsOf(char folded, const std::array<char, 256>& fold) {
    FoldVariants v;
    for (int b = 0; b < 256; ++b) {
        if (fold[static_cast<std::size_t>(b)] != folded) continue;
        if (v.count < 4) v.bytes[static_cast<std::size_t>(v.count)] = static_cast<unsigned char>(b);
        ++v.count;
    }
    return v;
}

bool equalFolded(const char* text, std::string_view needle, const std::array<char, 256>& fold) {
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (fold[static_cast<unsigned char>(text[i])] != needle[i]) return false;
    }
    return true;
}

#if defined(__SSE2__)
// Finds the bytes that fold to one byte, 16 side by side. Two variants that
// differ in one bit (a letter and its capital) are one comparison with that
// bit set on both sides.
class FoldMatcher {
public:
    explicit FoldMatcher(const FoldVariants& v) : m_count(v.count) {
        unsigned char mask = 0;
        if (v.count == 2) {
            const unsigned char differ = v.bytes[0] ^ v.bytes[1];
            if ((differ & (differ - 1)) == 0) {
                mask = differ;
                m_count = 1;
            }
        }
        m_mask = _mm_set1_epi8(static_cast<char>(mask));
        for (int i = 0; i < m_count; ++i) {
            m_values[i] = _mm_set1_epi8(static_cast<char>(v.bytes[static_cast<std::size_t>(i)] | mask));
        }
    }
    // Marks the bytes of the 16 at `at` that fold to the byte.
    unsigned operator()(const char* at) const {
        const __m128i block = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), m_mask);
        __m128i hits = _mm_cmpeq_epi8(block, m_values[0]);
        for (int i = 1; i < m_count; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, m_values[i]));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }

private:
    int m_count;
    __m128i m_mask;
    __m128i m_values[4];
};
#endif

// A folded needle ready to be searched for in many texts: the bytes that
// fold to its first and its last byte are worked out once.
class FoldedFinder {
public:
    FoldedFinder(std::string_view needle, const std::array<char, 256>& fold) : m_needle(needle), m_fold(fold) {
#if defined(__SSE2__)
        if (needle.empty()) return;
        const FoldVariants firstVariants = variantsOf(needle.front(), fold);
        const FoldVariants endingVariants = variantsOf(needle.back(), fold);
        if (firstVariants.count >= 1 && firstVariants.count <= 4 && endingVariants.count >= 1 &&
            endingVariants.count <= 4) {
            m_first.emplace(firstVariants);
            m_ending.emplace(endingVariants);
        }
#endif
    }

    // Position (from 1) of the needle in `haystack`, 0 when absent or empty.
    std::size_t find(std::string_view haystack) const {
        const std::string_view needle = m_needle;
        if (needle.empty() || needle.size() > haystack.size()) return 0;
        const std::size_t lastStart = haystack.size() - needle.size();
        std::size_t at = 0;
#if defined(__SSE2__)
        // Thirty-two starts at a time: a start is worth comparing only where
        // both the first and the last byte of the needle fold to theirs.
        if (m_first) {
            const FoldMatcher& first = *m_first;
            const FoldMatcher& ending = *m_ending;
            const std::size_t last = needle.size() - 1;
            for (; at + 32 <= lastStart + 1; at += 32) {
                const char* const block = haystack.data() + at;
                std::uint32_t candidates =
                    (first(block) | first(block + 16) << 16) & (ending(block + last) | ending(block + last + 16) << 16);
                while (candidates != 0) {
                    const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(candidates));
                    if (equalFolded(haystack.data() + start, needle, m_fold)) return start + 1;
                    candidates &= candidates - 1;
                }
            }
        }
#endif
        for (; at <= lastStart; ++at) {
            if (equalFolded(haystack.data() + at, needle, m_fold)) return at + 1;
        }
        return 0;
    }

private:
    std::string_view m_needle;
    const std::array<char, 256>& m_fold;
#if defined(__SSE2__)
    std::optional<FoldMatcher> m_first, m_ending;
#endif
};

// Every byte as it is: the table the search with letter case kept folds by.
constexpr std::array<char, 256> kSameBytes = [] {
    std::array<char, 256> same{};
    for (std::size_t b = 0; b < same.size(); ++b) same[b] = static_cast<char>(b);
    return same;
}();

// The find text as every record is searched for it. Letter case is ignored
// by comparing through the code page's folding table, so the record is
// searched where it lies, neither copied nor changed; with letter case kept
// the table leaves every byte as it is, and the thirty-two starts tested at
// a time outrun memmem on records of text.
class RecordSearch {
public:
    RecordSearch(std::string_view needle, bool ignoreCase)
        : m_finder(needle, ignoreCase ? platform::codePageUpperTable() : kSameBytes) {}
    bool matches(std::string_view text) const { return m_finder.find(text) != 0; }

private:
    FoldedFinder m_finder;
};

}  // namespace

std::size_t findFolded(std::string_view haystack, std::string_view needle, const std::array<char, 256>& fold) {
    return FoldedFinder(needle, fold).find(haystack);
}

namespace {

bool isBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The find tab's entry of a found album: sorted by its title-first text, or
// by its artist-first text when that is blank.
TabEntry findEntry(std::int32_t pointer, std::string_view record) {
    const std::string_view titleKey = record.substr(offsetof(AlbumRecord, TITLEKEY), sizeof(AlbumRecord::TITLEKEY));
    const std::string_view artistKey = record.substr(offsetof(AlbumRecord, ARTISTKEY), sizeof(AlbumRecord::ARTISTKEY));
    TabEntry entry = blankTabEntry();
    entry.POINTER = pointer;
    if (!isBlank(titleKey)) {
        entry.SORTKEY.set(titleKey);
        entry.KEYTYPE = 1;
    } else {
        entry.SORTKEY.set(artistKey);
        entry.KEYTYPE = 2;
    }
    return entry;
}

}  // namespace

bool recordMatches(const AlbumRecord& record, std::string_view needle, bool ignoreCase) {
    return RecordSearch(needle, ignoreCase).matches(recordText(record));
}

void collectFindMatches(storage::FileOps& ops, storage::FileDeclaration& catalogue, ProgramState& s) {
    const std::string needle = s.FINDSTRING.str();
    const RecordSearch search(needle, s.IGNORECASE != 0);
    s.TABQUEUE.FREE();
    // Every record is searched where the scan hands it over, in the order
    // the file gives them fastest, not copied into the record buffer first.
    // The header record is the one with the lowest number. A file that
    // cannot be read to its end finds what was found before the failure.
    std::vector<TabEntry> found;
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    (void)ops.scanRecords(catalogue, storage::ScanOrder::Any,
                          [&](std::int32_t pointer, std::span<const std::uint8_t> bytes) {
                              lowest = std::min(lowest, pointer);
                              const std::string_view record(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                              if (record.size() < AlbumRecord::kSize || bytes[offsetof(AlbumRecord, DELETED)] != 0) {
                                  return true;
                              }
                              if (!search.matches(record.substr(0, AlbumRecord::kSize))) return true;
                              found.push_back(findEntry(pointer, record));
                              return true;
                          });
    std::erase_if(found, [lowest](const TabEntry& entry) { return entry.POINTER == lowest; });
    // Ascending TAB:SORTKEY, equal texts in record order: as a sorted
    // insertion in record order would place them.
    std::sort(found.begin(), found.end(), [](const TabEntry& a, const TabEntry& b) {
        const int order = compareText(a.SORTKEY.raw(), b.SORTKEY.raw());
        return order != 0 ? order < 0 : a.POINTER < b.POINTER;
    });
    BlockList<TabEntry> list;
    for (const TabEntry& entry : found) list.push_back(entry);
    s.TABQUEUE.assign(std::move(list));
}

std::string findTabCaption(const ProgramState& s) { return "Has \"" + s.FINDSTRING.str() + "\""; }

void findAlbums(MainContext& c, const std::function<void()>& GETFINDSTRING) {
    ProgramState& s = c.state;
    MainView& view = c.view;
    GETFINDSTRING();
    if (s.FINDSTRING.blank()) return;
    const std::string caption = findTabCaption(s);
    if (s.IGNORECASE) s.FINDSTRING.set(upperCased(s.FINDSTRING.raw()));
    collectFindMatches(c.ops, c.SHELFWRIGHT, s);

    if (s.TABQUEUE.empty()) {
        view.desktop().messageBox(kNoMatchText, kNoMatchTitle, platform::MessageIcon::None, platform::kButtonOk,
                                  platform::kButtonOk);
        if (s.PENDINGFIND != 0) {
            // The sheet's handler shows the tab that is selected now.
            c.removeTab(s.PENDINGFIND);
            s.PENDINGFIND = 0;
            view.post(platform::EventKind::NewSelection, kSheet);
            return;
        }
        if (isAllTab(s)) {
            showList(c, false, sortColumn(s));
        } else {
            showList(c, true, sortColumn(s));
            BUILDTABQUEUE(c);
        }
        return;
    }

    if (s.PENDINGFIND != 0) c.removeTab(s.PENDINGFIND);
    const int findTab = static_cast<int>(s.CATEGORYQUEUE.RECORDS()) + (kAllTab + 1);
    view.addTab(findTab, caption);
    s.FINDTABTEXT = caption;
    enableCommand(view, kSaveButton, kMenuSave, false);
    enableCommand(view, kUndoButton, kMenuUndo, false);
    // The found albums are shown, not edited (the form is read-only while the
    // find tab is there): a new album starts from another tab.
    enableCommand(view, kNewButton, kMenuNew, false);
    enableCommand(view, kDuplicateButton, kMenuDuplicate, false);
    s.CURRENTTAB = s.PENDINGFIND = static_cast<std::int16_t>(findTab);
    c.selectTab(findTab);
    s.CURRENTTEXT.set(caption);
    showList(c, true, ActColumn::SORTKEY);
    c.showRowsAgain();
    c.selectRow(1);
    DISPLAYSELECTION(c);
}

void FINDHIGHLIGHT(ProgramState& s, MainView& view) {
    s.CHG = s.MOV;
    if (s.IGNORECASE) upperCase(std::span<char>(reinterpret_cast<char*>(s.CHG.bytes().data()), AlbumRecord::kSize));
    const std::string needle = s.FINDSTRING.str();
    const AlbumRecord& r = s.CHG;
    const std::pair<int, std::string_view> fields[] = {
        {kArtistField, r.ARTIST.raw()},     {kLocationField, r.LOCATION.raw()},   {kMediaField, r.MEDIA.raw()},
        {kProducerField, r.PRODUCER.raw()}, {kConditionField, r.CONDITION.raw()}, {kValueField, {}},
        {kLabelField, r.LABEL.raw()},       {kCopyDateField, r.COPYDATE.raw()},   {kLentToField, r.LENTTO.raw()},
        {kRatingField, r.RATING.raw()},     {kEngineerField, r.ENGINEER.raw()},   {kCustom1Field, r.CUSTOM1.raw()},
        {kCustom2Field, r.CUSTOM2.raw()},
    };
    const std::string value = plainNumber(r.VALUE.hundredths());
    for (const auto& [field, text] : fields) {
        const std::size_t at = findText(field == kValueField ? std::string_view(value) : text, needle);
        if (at != 0) view.highlight(field, static_cast<int>(at), static_cast<int>(needle.size()));
    }
}

}  // namespace gl::catalog

/*
 * Prepares the custom report, in which the user picks the sort field, a value range and the items
 * to print. buildCustomQueue reads the albums and collects the distinct values of the sort field,
 * while CUSTOMREPORT2 turns the options into a variant and runs it. Both find the sort field by
 * matching CUSTOMKEY with the captions in state.FIELD. The kItems table ties the rest together: an
 * item's place in it is its band number in the layout, in the variant's band list and in the tick
 * lookup.
 */
#include "reports/custom_report.h"

#include <cstring>

#include "catalog/catalogue_declaration.h"
#include "catalog/text_compare.h"
#include "platform/code_page.h"
#include "reports/filter_text.h"

namespace gl::reports {
namespace {

using platform::Band;
using platform::MilRect;
using platform::ReportControl;
constexpr int kAuto = platform::kAutoSize;

// In the order CUSTOMKEY is compared with their captions.
const CustomSortField kSortFields[] = {
    {1, "TITLE", catalog::TITLEKEYKEY, "Title"},           {3, "ARTIST", catalog::ARTISTKEYKEY, "artist"},
    {4, "LOCATION", catalog::LOCATIONKEY, "location"},     {5, "MEDIA", catalog::MEDIAKEY, "Media"},
    {2, "CATEGORY", catalog::CATEGORYKEY, "Category"},     {6, "RATING", catalog::RATINGKEY, "rating"},
    {15, "LENTTO", catalog::LENTTOKEY, "lentto"},          {9, "LABEL", catalog::LABELKEY, "Label"},
    {13, "CONDITION", catalog::CONDITIONKEY, "Condition"}, {12, "PRODUCER", catalog::PRODUCERKEY, "Producer"},
    {7, "LENGTH", catalog::LENGTHKEY, "Length"},           {8, "VALUE", catalog::VALUEKEY, "Value"},
    {10, "COPYDATE", catalog::COPYDATEKEY, "CopyDate"},    {11, "ENGINEER", catalog::ENGINEERKEY, "Engineer"},
    {17, "CUSTOM1", catalog::CUSTOM1KEY, "Custom1"},       {18, "CUSTOM2", catalog::CUSTOM2KEY, "Custom2"},
};

// One printable item: its tick, the caption slot (0: a fixed text) and field.
struct CustomItem {
    // A pointer to member, so one table serves both to set a tick by caption and to test it when
    // bands are chosen.
    std::uint8_t ReportOptions::*tick;
    int slot;
    const char* caption;  // when slot is 0
    const char* field;
    // Left empty for multi-line items, since itemBand passes no picture for them.
    const char* picture;
    bool multiLine;
};

// The bands of an album in their fixed order.
const CustomItem kItems[] = {
    {&ReportOptions::PRINTTITLE, 1, nullptr, "TITLE", "s100", false},
    {&ReportOptions::PRINTSTAR1, 3, nullptr, "ARTIST", "s100", false},
    {&ReportOptions::PRINTSTAR2, 4, nullptr, "LOCATION", "s80", false},
    {&ReportOptions::PRINTSTAR3, 5, nullptr, "MEDIA", "s80", false},
    {&ReportOptions::PRINTCATEGORY, 2, nullptr, "CATEGORY", "s80", false},
    {&ReportOptions::PRINTDIRECTOR, 13, nullptr, "CONDITION", "s80", false},
    {&ReportOptions::PRINTPRODUCER, 12, nullptr, "PRODUCER", "s50", false},
    {&ReportOptions::PRINTRATING, 15, nullptr, "LENTTO", "s50", false},
    {&ReportOptions::PRINTREVIEW, 6, nullptr, "RATING", "s50", false},
    {&ReportOptions::PRINTCONDITION, 11, nullptr, "ENGINEER", "s50", false},
    {&ReportOptions::PRINTVALUE, 8, nullptr, "VALUE", kMoneyPicture, false},
    {&ReportOptions::PRINTLENGTH, 7, nullptr, "LENGTH", "s50", false},
    {&ReportOptions::PRINTLOCATION, 9, nullptr, "LABEL", "s50", false},
    {&ReportOptions::PRINTDATE, 10, nullptr, "COPYDATE", "s50", false},
    {&ReportOptions::PRINTCUSTOM1, 17, nullptr, "CUSTOM1", "s50", false},
    {&ReportOptions::PRINTCUSTOM2, 18, nullptr, "CUSTOM2", "s50", false},
    {&ReportOptions::PRINTBIGREVIEW, 0, "Notes:", "CONTENTS", "", true},
    {&ReportOptions::PRINTCAST, 0, "Songs:", "SONGS", "", true},
};
// One past the last item: the 18 entries of kItems take bands 1 to 18, so the separator is 19 and
// moves by itself when an item is added.
constexpr int kSeparatorBand = static_cast<int>(std::size(kItems)) + 1;

std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

Band itemBand(int number, const CustomItem& item, const Captions& captions) {
    Band band;
    band.number = number;
    band.rect = {0, 0, kAuto, kAuto};
    const std::string caption = item.slot ? printedCaption(captions, item.slot) : item.caption;
    band.controls.push_back(ReportControl::constant({100, 63, 2656, 167}, caption, arial(8, kBold)));
    const std::string field = albumField(item.field);
    if (item.multiLine) {
        band.controls.push_back(ReportControl::multiLine({400, 263, 5063, kAuto}, field, arial(8, kItalic)));
    } else {
        const FontStyle style = item.slot == 1 ? kBoldItalic : kRegular;
        band.controls.push_back(ReportControl::fieldText({1500, 63, 2656, 167}, field, item.picture, arial(8, style)));
    }
    return band;
}

platform::ReportLayout customLayout(const Captions& captions) {
    platform::ReportLayout layout;
    layout.orientation = platform::Orientation::Portrait;
    layout.detailArea = {1000, 1000, 6000, 8000};
    Band header;
    header.rect = {1000, 300, 6000, kAuto};
    header.controls.push_back(ReportControl::constant({0, 0, 6000, kAuto}, "Groove Ledger - Custom Report",
                                                      arial(16, {true, false, {0, 0, 128}}), platform::Align::Center));
    layout.header = std::move(header);
    layout.footer = pageFooter({1000, 10005, 6000, 167}, 8, 9);
    // Borrows the picture of kItems[0], which relies on TITLE staying the first entry.
    layout.continuedTitle =
        ReportControl::fieldText({100, 63, kAuto, 167}, albumField("TITLE"), kItems[0].picture, arial(8, kBoldItalic));
    int number = 1;
    // Numbers bands from 1 in table order, ticked or not. customReportVariant counts the same way,
    // so the two loops must stay in step or a tick would print another item's band.
    for (const CustomItem& item : kItems) layout.details.push_back(itemBand(number++, item, captions));
    Band separator;
    separator.number = kSeparatorBand;
    separator.rect = {0, 0, kAuto, kAuto};
    separator.controls.push_back(ReportControl::line({94, 9, 5792, 0}, kBlack));
    layout.details.push_back(std::move(separator));
    return layout;
}

}  // namespace

// Matches the key with the current captions, ignoring trailing blanks but not case. If two
// captions are equal, the earlier entry of kSortFields wins. The pointer leads into that static
// table and is not the caller's to free; nullptr means no caption matched.
const CustomSortField* customSortField(const std::string& CUSTOMKEY, const Captions& captions) {
    const std::string chosen = withoutTrailingBlanks(CUSTOMKEY);
    for (const CustomSortField& sort : kSortFields) {
        if (withoutTrailingBlanks(captions[static_cast<std::size_t>(sort.slot)]) == chosen) return &sort;
    }
    return nullptr;
}

// Takes the album from state.MOV, so it must run while that record is still loaded. Deleted
// albums, an unmatched sort key and blank values add nothing.
void INSERTCUSTOMQUEUE(catalog::ProgramState& state, const ReportOptions& options) {
    if (state.MOV.DELETED != 0) return;
    const CustomSortField* sort = customSortField(options.CUSTOMKEY, state.FIELD);
    if (!sort) return;
    // The index is used unchecked below, so each field name in kSortFields has to exist in
    // kAlbumFields.
    const int field = catalog::albumFieldIndex(sort->field);
    const catalog::AlbumField& shape = catalog::kAlbumFields[static_cast<std::size_t>(field)];
    std::string value;
    if (shape.type == catalog::AlbumFieldType::String) {
        // Copies the full fixed width, as the record bytes carry no terminator to stop at.
        value.assign(reinterpret_cast<const char*>(state.MOV.bytes().data()) + shape.offset, shape.size);
    } else {
        value = albumNumberText(state.MOV, field);
    }
    state.CUSTOMQUEUE.current.QUEUEKEY.set(value);
    if (state.CUSTOMQUEUE.current.QUEUEKEY.blank()) return;
    state.CUSTOMQUEUE.ADD();
}

void sortCustomQueue(catalog::Queue<catalog::CustomEntry>& queue) {
    // Sorting once after reading gives the order that inserting each value
    // after its equals would, without the cost of inserting into the middle.
    queue.SORT([](const catalog::CustomEntry& a, const catalog::CustomEntry& b) {
        return catalog::compareText(a.QUEUEKEY.raw(), b.QUEUEKEY.raw()) < 0;
    });
    // Positions count from 1. The index moves on only when two neighbours differ, so a run of
    // equals shrinks to one: with A, A, A, B, position 2 is deleted twice before the index
    // advances to B. An empty queue skips the loop.
    std::size_t at = 1;
    while (at < queue.RECORDS()) {
        if (catalog::compareText(queue.at(at).QUEUEKEY.raw(), queue.at(at + 1).QUEUEKEY.raw()) == 0) {
            // DELETE takes no position, so GET must first select the entry to remove.
            queue.GET(at + 1);
            queue.DELETE();
        } else {
            ++at;
        }
    }
}

void buildCustomQueue(ReportContext& context) {
    catalog::ProgramState& state = context.state;
    storage::FileOps& ops = context.catalogue.ops;
    storage::FileDeclaration& file = context.catalogue.SHELFWRIGHT;
    state.CUSTOMQUEUE.FREE();
    if (!(file.state & storage::kOpen)) context.host.CHECKOPEN(file);
    // Reading goes ahead even when the transaction cannot start; the flag only keeps COMMIT from
    // running without one.
    const bool inTransaction = ops.LOGOUT(1, {&file}) == 0;
    // The header record is passed over; a file that cannot be read from its
    // start gives an empty list, as an empty catalogue does.
    if (ops.SET(file) == 0 && ops.NEXT(file) == 0) {
        while (ops.NEXT(file) == 0) INSERTCUSTOMQUEUE(state, context.options);
    }
    // Has to follow the whole read, because repeats become neighbours only once everything is
    // sorted.
    sortCustomQueue(state.CUSTOMQUEUE);
    // Only read inside the transaction: there is nothing to commit that a
    // failure could lose.
    if (inTransaction) (void)ops.COMMIT();
}

// Ticks the first item whose caption equals the name, ignoring case and trailing blanks, and
// leaves other ticks as they were. Returns false, with options unchanged, when nothing matches.
bool tickCustomItem(ReportOptions& options, std::string_view name, const Captions& captions) {
    const std::string wanted = platform::upperOfCodePage(withoutTrailingBlanks(std::string(name)));
    for (const CustomItem& item : kItems) {
        // Fixed captions end in a colon that the name lacks: "Notes:" is cut from 6 characters to
        // 5, so "notes" finds it.
        const std::string caption = item.slot ? withoutTrailingBlanks(captions[static_cast<std::size_t>(item.slot)])
                                              : std::string(item.caption, std::strlen(item.caption) - 1);  // no colon
        if (platform::upperOfCodePage(caption) == wanted) {
            options.*item.tick = 1;
            return true;
        }
    }
    return false;
}

// Writes defaults into the caller's options when a range end is empty or blank, so they remain
// there after the call.
ReportVariant customReportVariant(ReportOptions& options, const Captions& captions) {
    if (options.RANGELOW.find_first_not_of(' ') == std::string::npos) options.RANGELOW = "0";
    if (options.RANGEHIGH.find_first_not_of(' ') == std::string::npos) options.RANGEHIGH = "zzzzzzzzzzzz";
    ReportVariant variant;
    variant.name = "CUSTOMREPORT2";
    variant.layout = customLayout(captions);
    variant.filter = "MOV:Deleted = 0";
    if (const CustomSortField* sort = customSortField(options.CUSTOMKEY, captions)) {
        const std::string name = std::string("MOV:") + sort->filterName;
        variant.key = sort->key;
        // For the artist field this adds UPPER(MOV:artist) >= UPPER(RangeLow) and the matching
        // upper bound, both ends included. Without a sort field the filter tests only the deleted
        // mark and the range has no effect.
        variant.filter += " AND UPPER(" + name + ") >= UPPER(RangeLow) AND UPPER(" + name + ") <= UPPER(RangeHigh)";
    }
    // These are pointers into options, which must therefore outlive the variant. The names must
    // match those spelled in the filter.
    variant.textNames = {{"RangeLow", &options.RANGELOW}, {"RangeHigh", &options.RANGEHIGH}};
    variant.albumBands.clear();
    int number = 1;
    for (const CustomItem& item : kItems) {
        // With only the title and the notes ticked the list becomes 1, 17 and then 19, the
        // separator, which is added whatever is ticked.
        if (options.*item.tick) variant.albumBands.push_back(number);
        ++number;
    }
    variant.albumBands.push_back(kSeparatorBand);
    return variant;
}

void CUSTOMREPORT2(ReportContext& context) {
    const ReportVariant variant = customReportVariant(context.options, context.state.FIELD);
    runReport(context, variant);
}

}  // namespace gl::reports

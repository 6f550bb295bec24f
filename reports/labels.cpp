/*
 * Builds the report variant for a label layout from one row of a constant table: the row is found
 * by procedure name, and its page setup, label size and fields become a single detail band. The
 * list of names, the menu texts and the variants all draw on the same table, so a new row is
 * enough to add a layout, and row order is menu order. No state is kept between calls.
 */
#include "reports/labels.h"

#include "catalog/catalogue_declaration.h"
#include "reports/report_style.h"

namespace gl::reports {
namespace {

using platform::MilRect;
constexpr int kAuto = platform::kAutoSize;

// One printed line of a label, placed relative to the label's own top left corner.
struct LabelField {
    const char* field;  // album field without prefix
    const char* picture;
    MilRect at;
    platform::Align align = platform::Align::Left;
};

// Measures are in thousandths of an inch: the 2" x 3.5" business card is 3500 wide and 2000 high.
struct LabelLayout {
    const char* procedure;
    const char* menuText;
    platform::Orientation orientation;
    MilRect detailArea;
    // The space one label takes up on the sheet, which can be more than the label itself: the
    // 2.63" address label stands in a band 2802 wide. Fields have to fit the label, not just the
    // band.
    int width;
    int height;
    int offsetX;
    int offsetY;
    int points;
    LabelField fields[3];  // field nullptr: unused
};

constexpr auto kPortrait = platform::Orientation::Portrait;

// The diskette label's title has no width of its own; it gets the width of
// the lines below it so that a long title stays on its label.
const LabelLayout kLabels[] = {
    {"AUDIOCASSETTE5198",
     "Print Audio Cassette (1.67\" x 3.5\")",
     kPortrait,
     {500, 500, 8500, 11000},
     4000,
     1667,
     0,
     0,
     9,
     {{"TITLE", "s45", {73, 135, 3323, 198}},
      {"ARTIST", "s80", {73, 396, 3313, 198}},
      {"LOCATION", "s80", {73, 1354, 3302, 198}}}},
    {"AVERY5160",
     "Print Address Labels (1\" x 2.63\")",
     kPortrait,
     {150, 500, 8500, 11000},
     2802,
     1000,
     0,
     0,
     9,
     {{"TITLE", "s45", {73, 135, 2458, 198}},
      {"ARTIST", "s80", {73, 365, 2490, 198}},
      {"LOCATION", "s80", {73, 698, 2490, 198}}}},
    {"BUSINESSCARDS5371",
     "Print Business Cards (2\" x 3.5\")",
     kPortrait,
     {750, 500, 8500, 11000},
     3500,
     2000,
     10,
     10,
     9,
     {{"TITLE", "s45", {219, 385, 3010, 198}},
      {"ARTIST", "s80", {219, 760, 3052, 198}},
      {"LOCATION", "s80", {219, 1563, 3010, 198}}}},
    {"DISKETTE5196",
     "Print Diskette Labels (2.75\" x 2.75\")",
     kPortrait,
     {130, 500, 8500, 11000},
     2750,
     3000,
     10,
     10,
     9,
     {{"TITLE", "s45", {125, 896, 2510, kAuto}},
      {"ARTIST", "s80", {125, 1406, 2510, 198}},
      {"LOCATION", "s80", {125, 2458, 2500, 198}}}},
    {"NOTECARD5315",
     "Print Note Cards (3.75\" x 5\")",
     platform::Orientation::Landscape,
     {250, 250, 8500, 11000},
     5500,
     4250,
     21,
     0,
     10,
     {{"TITLE", "s45", {302, 302, 3708, 177}},
      {"ARTIST", "s80", {302, 604, 4469, 208}},
      {"LOCATION", "s80", {302, 896, 4479, 208}}}},
    {"RETURNADDRESS5167",
     "Print Return Address Labels (.5\" x 1.75\")",
     kPortrait,
     {280, 500, 8500, 11000},
     2063,
     500,
     0,
     0,
     8,
     {{"TITLE", "s45", {73, 73, 1583, 177}}, {"ARTIST", "s80", {83, 281, 1573, 188}}, {nullptr, "", {}}}},
    {"FILEFOLDER5066",
     "Print File Folder Labels (.5\" x 3\")",
     kPortrait,
     {750, 670, 8500, 11000},
     4000,
     667,
     0,
     0,
     8,
     {{"TITLE", "s45", {198, 31, 2677, 177}},
      {"ARTIST", "s80", {208, 188, 2667, 188}},
      {"LENGTH", "s25", {781, 344, 2083, 188}, platform::Align::Right}}},
};

// The name must match exactly, letter case included. The result points into the constant table and
// stays valid for the whole run.
const LabelLayout* findLabel(std::string_view procedure) {
    for (const LabelLayout& label : kLabels)
        if (procedure == label.procedure) return &label;
    return nullptr;
}

// Each label is the one band of its report, so the band's width decides how many fit side by side
// and its height how far down the next row starts.
ReportVariant labelVariant(const LabelLayout& label) {
    ReportVariant variant;
    variant.name = label.procedure;
    variant.key = catalog::TITLEKEYKEY;
    variant.filter = "MOV:Deleted = 0";
    variant.layout.orientation = label.orientation;
    variant.layout.detailArea = label.detailArea;
    platform::Band band;
    band.number = 1;
    band.rect = {0, 0, label.width, label.height};
    band.offsetX = label.offsetX;
    band.offsetY = label.offsetY;
    for (const LabelField& field : label.fields) {
        // Has to come before the comparison with "TITLE", since a string_view must not be made
        // from a null pointer. The return address label uses this for its third line.
        if (!field.field) continue;
        // The title alone is set in bold italic; the other lines are regular at the same size.
        const FontStyle style = std::string_view(field.field) == "TITLE" ? kBoldItalic : kRegular;
        band.controls.push_back(platform::ReportControl::fieldText(field.at, albumField(field.field), field.picture,
                                                                   arial(label.points, style), field.align));
    }
    variant.layout.details.push_back(std::move(band));
    return variant;
}

}  // namespace

const std::vector<std::string>& labelLayoutNames() {
    // Filled on the first call and kept, so callers may hold on to the reference.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const LabelLayout& label : kLabels) out.emplace_back(label.procedure);
        return out;
    }();
    return names;
}

std::optional<ReportVariant> labelLayoutVariant(std::string_view procedure) {
    const LabelLayout* label = findLabel(procedure);
    if (!label) return std::nullopt;
    return labelVariant(*label);
}

std::string labelLayoutMenuText(std::string_view procedure) {
    const LabelLayout* label = findLabel(procedure);
    return label ? label->menuText : "";
}

}  // namespace gl::reports

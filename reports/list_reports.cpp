/*
 * Builds the list reports of the Reports menu and their menu texts. listReports() is the register
 * that ties each procedure name to its menu wording, caption slot and builder function; a request
 * looks the name up there and runs the builder with the captions of the moment, so a renamed
 * caption shows up in the next variant built. Thirteen short reports share one builder driven by
 * the rows of kShortReports, and the value report adds totals to its result. The title list, the
 * review report and the all-fields report have builders of their own on the same page frame.
 */
#include "reports/list_reports.h"

#include <functional>

#include "catalog/catalogue_declaration.h"

namespace gl::reports {
namespace {

using platform::Align;
using platform::Band;
using platform::MilRect;
using platform::ReportControl;
using platform::ReportLayout;
constexpr int kAuto = platform::kAutoSize;

// Used by the reports that show every album not deleted. The short reports carry filters of their
// own that also leave out albums with a blank sort field.
constexpr const char* kLiveFilter = "MOV:Deleted = 0";

// One printed field: the album field (without prefix), its picture, where it
// goes in the band, and its style.
struct Column {
    // Null marks a column that is not there, so it has to be tested before fieldControl turns the
    // column into a control.
    const char* field = nullptr;
    const char* picture = "";
    MilRect at;
    FontStyle style = kRegular;
    Align align = Align::Left;
};

// Places of row 2 of the two-row short reports (title and artist) and of
// their captions.
struct SecondRow {
    // titleX and artistX serve the captions in the header as well as the fields below them, which
    // keeps the two in line. titleWidth stops a long title short of the artist: 63 + 3146 ends at
    // 3209, before 3344.
    int titleX;
    int titleWidth;
    int artistX;
};
constexpr SecondRow kSecondRow{63, 3146, 3344};
// The category report starts a little further left, and its title ends at 52 + 3271 = 3323, before
// the artist at 3354.
constexpr SecondRow kCategorySecondRow{52, 3271, 3354};

// One row describes a whole short report. The title, the captions and the box are placed within
// the header band, left and right within the detail band.
struct ShortReport {
    const char* procedure;
    int slot;  // caption slot of the sort field
    catalog::AlbumKey key;
    // Drops deleted albums and those with nothing in the sort field. Against a numeric field '' is
    // read as 0, so there the same test leaves out amounts of zero.
    const char* filter;
    // Adds title and artist as a second row below the sort field. When it is false secondRow is
    // not used, but the row still has to fill it in.
    bool twoRow;
    const char* title;
    MilRect titleAt;
    // Only the position and width count; shortReport puts in the height.
    MilRect sortCaptionAt;
    MilRect box;           // behind the column captions
    Column left;           // the sort field
    Column right;          // field nullptr: none
    // Tested separately from right.field, so the two must agree: a slot without a field prints a
    // caption over nothing, a field without a slot prints without a caption.
    int rightCaptionSlot;  // 0: none
    MilRect leftCaptionAt;
    MilRect rightCaptionAt;
    SecondRow secondRow;
};

constexpr const char* kSortedBy = "GrooveLedger sorted by -";
constexpr const char* kSortedBySpaced = "GrooveLedger sorted by - ";
constexpr int kTitleHeight = 406;
constexpr int kSortCaptionHeight = 323;

// A width or height left out becomes kAuto. The all-fields report also relies on this to tell
// left-aligned captions from right-aligned ones.
constexpr MilRect at(int x, int y, int width = kAuto, int height = kAuto) { return {x, y, width, height}; }

// The box has to end inside the header: here 813 + 521 = 1334 against a header 1406 high. The
// one-row box ends at 802 + 260 = 1062 against 1063.
constexpr MilRect kTwoRowBox = at(21, 813, 5979, 521);
constexpr MilRect kTwoRowBoxAt10 = at(10, 813, 5979, 521);
constexpr MilRect kOneRowBox = at(21, 802, 5979, 260);
// Room for "-$99,999.99" in 9 point bold.
constexpr int kAmountWidth = 800;

// The thirteen short reports. Two-row captions: row 1 at y 865 (sort field)
// and 875 (right column), row 2 at y 1104; one-row captions inside the box.
const ShortReport kShortReports[] = {
    {"JUSTTITLEREPORT",
     1,
     catalog::TITLEKEYKEY,
     "MOV:Deleted = 0 AND MOV:TITLE <> ''",
     false,
     kSortedBy,
     at(1042, 281, kAuto, kTitleHeight),
     at(3792, 302),
     kOneRowBox,
     {"TITLE", "s45", at(52, 52, 3271, 208), kBold},
     {"ARTIST", "s35", at(3354, 52, 2688, 208)},
     3,
     at(52, 844),
     at(3354, 844),
     kSecondRow},
    {"JUSTARTISTREPORT",
     3,
     catalog::ARTISTKEYKEY,
     "MOV:Deleted = 0 AND MOV:ARTIST <> ''",
     false,
     kSortedBy,
     at(1042, 313, kAuto, kTitleHeight),
     at(3802, 333),
     at(10, 844, 5979, 260),
     {"ARTIST", "s35", at(52, 52, 2688, 208), kBold},
     {"TITLE", "s45", at(2740, 52, 3167, 208)},
     1,
     at(52, 875),
     at(2740, 875),
     kSecondRow},
    {"JUSTCATEGORYREPORT",
     2,
     catalog::CATEGORYKEY,
     "MOV:Deleted = 0 AND MOV:CATEGORY <> ''",
     true,
     kSortedBySpaced,
     at(1021, 323, 2781, kTitleHeight),
     at(3813, 354),
     kTwoRowBox,
     {"CATEGORY", "s30", at(52, 73, 2333, 198), kBold},
     {},
     0,
     at(52, 875),
     {},
     kCategorySecondRow},
    {"JUSTRATINGREPORT",
     6,
     catalog::RATINGKEY,
     "MOV:Deleted = 0 AND MOV:RATING <> ''",
     true,
     kSortedBy,
     at(1031, 271, kAuto, kTitleHeight),
     at(3781, 292),
     kTwoRowBox,
     {"RATING", "s30", at(63, 52, 2531, 208), kBold},
     {"CATEGORY", "s80", at(3344, 52, 2573, 208)},
     2,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    {"JUSTLOCATIONREPORT",
     4,
     catalog::LOCATIONKEY,
     "MOV:Deleted = 0 AND MOV:LOCATION <> ''",
     true,
     kSortedBy,
     at(1031, 302, kAuto, kTitleHeight),
     at(3792, 313),
     kTwoRowBox,
     {"LOCATION", "s80", at(63, 52, 3125, 208), kBold},
     {"CATEGORY", "s80", at(3344, 52, 2552, 208)},
     2,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    {"JUSTDATEREPORT",
     10,
     catalog::COPYDATEKEY,
     "MOV:Deleted = 0 AND MOV:COPYDATE <> ''",
     true,
     kSortedBy,
     at(625, 302, kAuto, kTitleHeight),
     at(3427, 313, 1948),
     kTwoRowBox,
     {"COPYDATE", "s50", at(63, 52, 3115, 208), kBold},
     {"CATEGORY", "s80", at(3344, 52, 2573, 208)},
     2,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    {"JUSTMEDIAREPORT",
     5,
     catalog::MEDIAKEY,
     "MOV:Deleted = 0 AND MOV:MEDIA <> ''",
     true,
     kSortedBy,
     at(1021, 240, kAuto, kTitleHeight),
     at(3771, 260),
     kTwoRowBox,
     {"MEDIA", "s80", at(63, 52, 3156, 208), kBold},
     {"CATEGORY", "s30", at(3344, 52, 2333, 208)},
     2,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    {"JUSTLABELREPORT",
     9,
     catalog::LABELKEY,
     "MOV:Deleted = 0 AND MOV:LABEL <> ''",
     true,
     kSortedBy,
     at(1021, 313, kAuto, kTitleHeight),
     at(3792, 333),
     kTwoRowBox,
     {"LABEL", "s35", at(63, 52, 3177, 208), kBold},
     {"CATEGORY", "s30", at(3344, 52, 2333, 208)},
     2,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    {"JUSTCUSTOM1REPORT",
     17,
     catalog::CUSTOM1KEY,
     "MOV:Deleted = 0 AND MOV:CUSTOM1 <> ''",
     true,
     kSortedBySpaced,
     at(1021, 271, kAuto, kTitleHeight),
     at(3781, 292),
     kTwoRowBox,
     {"CUSTOM1", "s35", at(63, 52, 2719, 208), kBold},
     {"CATEGORY", "s30", at(3344, 52, 2333, 208)},
     2,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    {"JUSTCUSTOM2REPORT",
     18,
     catalog::CUSTOM2KEY,
     "MOV:Deleted = 0 AND MOV:CUSTOM2 <> ''",
     true,
     kSortedBySpaced,
     at(1031, 344, kAuto, kTitleHeight),
     at(3781, 354),
     kTwoRowBoxAt10,
     {"CUSTOM2", "s35", at(63, 52, 2719, 208), kBold},
     {"CATEGORY", "s30", at(3344, 52, 2333, 208)},
     2,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    // The amounts are right-aligned in columns as wide as the widest amount, so
    // that they line up on the decimal point under their captions.
    {"JUSTVALUEREPORT",
     8,
     catalog::VALUEKEY,
     "MOV:Deleted = 0 AND MOV:VALUE <> ''",
     true,
     kSortedBy,
     at(1042, 323, kAuto, kTitleHeight),
     at(3781, 333),
     kTwoRowBox,
     {"VALUE", kMoneyPicture, at(63, 52, kAmountWidth, 208), kBold, Align::Right},
     {"BUYPRICE", kMoneyPicture, at(3344, 52, kAmountWidth, 208), kRegular, Align::Right},
     14,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    // The lent-to text is given the room up to the right column so that it cannot run into it.
    {"JUSTLENTTOREPORT",
     15,
     catalog::LENTTOKEY,
     "MOV:Deleted = 0 AND MOV:LENTTO <> ''",
     true,
     kSortedBy,
     at(1031, 271, kAuto, kTitleHeight),
     at(3792, 292),
     kTwoRowBoxAt10,
     {"LENTTO", "s50", at(63, 83, 3200, 208), kRegular},
     {"LENDDATE", "d2", at(3344, 83, kAuto, 208)},
     16,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
    {"JUSTLENDDATEREPORT",
     16,
     catalog::TITLEKEYKEY,
     "MOV:Deleted = 0 AND MOV:LENDDATE <> ''",
     true,
     kSortedBy,
     at(1021, 344, kAuto, kTitleHeight),
     at(3802, 365),
     kTwoRowBox,
     {"LENDDATE", "d2", at(73, 73, kAuto, 208), kRegular},
     {"LENTTO", "s50", at(3344, 83, 2531, 208)},
     15,
     at(63, 865),
     at(3344, 875),
     kSecondRow},
};

// Also used for the sort caption next to the title, so that the two read as one line,
// "GrooveLedger sorted by -" followed by the caption.
const platform::ReportFont kTitleFont = arial(16, {true, true, kReportTitleColour});
const platform::ReportFont kCaptionFont = arial(9, kBold);

// The size is a separate argument because a Column holds only the style; the title list alone asks
// for 10 points instead of 9.
ReportControl fieldControl(const Column& column, int points = 9) {
    return ReportControl::fieldText(column.at, albumField(column.field), column.picture, arial(points, column.style),
                                    column.align);
}

// The caption is looked up while the variant is being built and goes into the control as fixed
// text.
ReportControl captionControl(const Captions& captions, int slot, MilRect where,
                             const platform::ReportFont& font = kCaptionFont, Align align = Align::Left) {
    return ReportControl::constant(where, printedCaption(captions, slot), font, align);
}

// Portrait page, a header with the title, the sort caption and a box behind
// the column captions, and the page footer.
ReportLayout listLayout(const Captions& captions, int headerHeight, const char* title, MilRect titleAt, int sortSlot,
                        MilRect sortCaptionAt, MilRect boxAt) {
    // Callers add their column captions to the header and their detail bands afterwards, and may
    // replace the detail area or the footer.
    ReportLayout layout;
    layout.orientation = platform::Orientation::Portrait;
    // Ends at 2000 + 8000 = 10000, just above the footer at 10005. A builder whose header reaches
    // further down has to move the start itself.
    layout.detailArea = {1000, 2000, 6000, 8000};
    Band header;
    header.rect = {1000, 600, 6000, headerHeight};
    header.controls.push_back(ReportControl::constant(titleAt, title, kTitleFont));
    header.controls.push_back(captionControl(captions, sortSlot, sortCaptionAt, kTitleFont));
    // Added ahead of the column captions, which the callers append later, so that the filled box
    // comes first and the captions lie over it.
    header.controls.push_back(ReportControl::box(boxAt, kBlack, kCaptionBoxFill));
    // The header is always set here, which is why the builders can dereference layout.header
    // without testing it.
    layout.header = std::move(header);
    layout.footer = pageFooter({1000, 10005, 6000, 167}, 9, 10);
    return layout;
}

Band detailBand(int number, int height) {
    Band band;
    // Other settings refer to a band by this number, such as closingBand and albumBands, so it has
    // to be unique within a report.
    band.number = number;
    band.rect = {0, 0, kAuto, height};
    // Each band made here begins with the line that parts one album from the one above. The songs
    // band and the totals are built by hand and go without it.
    band.controls.push_back(bandTopLine());
    return band;
}

// Takes everything from the row except the caption texts. A one-row report shows the sort field
// and the right column; a two-row report puts title and artist beneath them.
ReportVariant shortReport(const ShortReport& row, const Captions& captions) {
    ReportVariant variant;
    variant.name = row.procedure;
    variant.key = row.key;
    variant.filter = row.filter;
    MilRect sortCaptionAt = row.sortCaptionAt;
    // The rows leave this height automatic, so it is set in one place to the same value for all
    // short reports.
    sortCaptionAt.height = kSortCaptionHeight;
    variant.layout =
        listLayout(captions, row.twoRow ? 1406 : 1063, row.title, row.titleAt, row.slot, sortCaptionAt, row.box);
    // Taken only after the layout has been assigned; assigning the layout again would leave this
    // reference dangling.
    Band& header = *variant.layout.header;
    header.controls.push_back(captionControl(captions, row.slot, row.leftCaptionAt));
    if (row.rightCaptionSlot)
        header.controls.push_back(captionControl(captions, row.rightCaptionSlot, row.rightCaptionAt));

    Band detail = detailBand(1, row.twoRow ? 469 : 240);
    detail.controls.push_back(fieldControl(row.left));
    // The category report has no right column, since its sort field is the category that most of
    // the two-row reports show there.
    if (row.right.field) detail.controls.push_back(fieldControl(row.right));
    if (row.twoRow) {
        const SecondRow& second = row.secondRow;
        // Slot 1 is the title's caption and slot 3 the artist's. Both sit at 1104, the second
        // caption row inside the box.
        header.controls.push_back(captionControl(captions, 1, at(second.titleX, 1104)));
        header.controls.push_back(captionControl(captions, 3, at(second.artistX, 1104)));
        detail.controls.push_back(fieldControl({"TITLE", "s45", at(second.titleX, 281, second.titleWidth, 208)}));
        detail.controls.push_back(fieldControl({"ARTIST", "s35", at(second.artistX, 281, 2688, 208)}));
    }
    variant.layout.details.push_back(std::move(detail));
    return variant;
}

// The value report's totals after the last album, and its lower footer.
void addValueTotals(ReportVariant& variant) {
    Band totals;
    // Albums use band 1, so the totals need a number of their own.
    totals.number = 2;
    totals.rect = {0, 0, kAuto, 510};
    const platform::ReportFont bold = arial(9, kBold);
    // The sums reach to the band's right edge with room for any total; their
    // captions end, right-aligned, just before them.
    totals.controls.push_back(
        ReportControl::constant(at(2000, 94, 2450, 208), "Total Value of Collection:", bold, Align::Right));
    // Starts at 4479 and ends at 4479 + 1500 = 5979, the right edge of the caption box. The
    // caption before it ends at 2000 + 2450 = 4450, which leaves a small gap.
    totals.controls.push_back(ReportControl::sum(at(4479, 94, 1500, 167), "MOV:VALUE", 1, kMoneyTotalPicture, bold));
    totals.controls.push_back(
        ReportControl::constant(at(2000, 271, 2450, 198), "Total Purchase Price of Collection:", bold, Align::Right));
    totals.controls.push_back(
        ReportControl::sum(at(4479, 271, 1500, 198), "MOV:BUYPRICE", 1, kMoneyTotalPicture, bold));
    variant.layout.details.push_back(std::move(totals));
    // Names the band above as the one to print after the last album. It has to match
    // totals.number, or the totals would not be taken as the closing band.
    variant.closingBand = 2;
    // Replaces the footer set by listLayout with one that starts at 10000 and is 198 high.
    variant.layout.footer = pageFooter({1000, 10000, 6000, 198}, 9, 10);
}

// The plainest of the lists: one title to a line across nearly the full width, so it needs neither
// a right column nor a second row.
ReportVariant titleList(const Captions& captions) {
    ReportVariant variant;
    variant.name = "PRINTTITLELIST";
    variant.key = catalog::TITLEKEYKEY;
    variant.filter = kLiveFilter;
    variant.layout = listLayout(captions, 833, kSortedBy, at(1021, 125, 2760, 323), 1, at(3792, 135, kAuto, 323),
                                at(10, 521, 5979, 271));
    // Passes its own font because the column is printed in 10 points, while captions otherwise use
    // the bold 9 point font.
    variant.layout.header->controls.push_back(captionControl(captions, 1, at(63, 563), arial(10)));
    Band detail = detailBand(1, 302);
    detail.controls.push_back(fieldControl({"TITLE", "s100", at(52, 63, 5865, 208), kBoldItalic}, 10));
    variant.layout.details.push_back(std::move(detail));
    return variant;
}

const platform::ReportFont kSubheadFont = arial(8, kBoldItalic);
const platform::ReportFont kNotesFont = arial(8, kItalic);

// Shows title and artist on one row like the short title report, with the album's description
// below them.
ReportVariant reviewReport(const Captions& captions) {
    ReportVariant variant;
    variant.name = "TITLEREVIEWREPORT";
    variant.key = catalog::TITLEKEYKEY;
    variant.filter = kLiveFilter;
    variant.layout = listLayout(captions, 1063, kSortedBy, at(990, 281, kAuto, 313), 1, at(3750, 302, kAuto, 323),
                                at(21, 802, 5979, 260));
    Band& header = *variant.layout.header;
    header.controls.push_back(captionControl(captions, 1, at(52, 844)));
    header.controls.push_back(captionControl(captions, 3, at(3354, 844)));
    Band detail = detailBand(1, 521);
    // Kept in a variable because it is used twice, in the detail band and as the continued title,
    // so both print alike.
    const Column title{"TITLE", "s45", at(52, 52, 3271, 208), kBold};
    variant.layout.continuedTitle = fieldControl(title);
    detail.controls.push_back(fieldControl(title));
    detail.controls.push_back(fieldControl({"ARTIST", "s35", at(3354, 52, 2635, 208)}));
    detail.controls.push_back(ReportControl::constant(at(219, 250), "Description:", kSubheadFont));
    // The height is left automatic so that the text takes the room it needs. It is the last and
    // lowest control of the band, so there is nothing beneath for it to run into.
    detail.controls.push_back(ReportControl::multiLine(at(208, 427, 5646), "MOV:CONTENTS", kNotesFont));
    variant.layout.details.push_back(std::move(detail));
    return variant;
}

// All-fields report: a caption in the header and its field in the detail band.
struct CaptionedField {
    int slot;
    // A width given here also means right alignment: VALUE has 1125 and is set right, TITLE has
    // none and is set left. The field's own alignment is stated separately in its Column.
    MilRect captionAt;
    Column field;
};
constexpr Align kRight = Align::Right;
// TITLE has to stay first, because allFieldsReport takes entry 0 as the continued title. Captions
// and fields in the right-hand column are placed to end together: for ENGINEER 5073 + 865 and 4844
// + 1094 both give 5938.
const CaptionedField kAllFields[] = {
    {1, at(63, 563), {"TITLE", "s45", at(63, 73, 2417, 208), kBold}},
    {3, at(2583, 563), {"ARTIST", "s80", at(2583, 73, 2146, 167)}},
    {8, at(4823, 563, 1125, 208), {"VALUE", kMoneyPicture, at(5188, 63, 750, 208), kRegular, kRight}},
    {2, at(63, 750), {"CATEGORY", "s80", at(63, 250, 2406, 208)}},
    {9, at(2583, 750), {"LABEL", "s35", at(2583, 250, 2135, 167)}},
    {11, at(5073, 760, 865, 188), {"ENGINEER", "s20", at(4844, 250, 1094, 167), kRegular, kRight}},
    {4, at(63, 938), {"LOCATION", "s80", at(63, 427, 2417, 198)}},
    {5, at(2583, 938), {"MEDIA", "s35", at(2583, 427, 1813, 198)}},
    {6, at(4854, 948, 1083, 198), {"RATING", "s30", at(4563, 417, 1375, 198), kRegular, kRight}},
    {13, at(63, 1135), {"CONDITION", "s80", at(63, 594, 2396, 198)}},
    {17, at(2583, 1135), {"CUSTOM1", "s35", at(2583, 594, 1823, 198)}},
    {12, at(4542, 1135, 1396, 198), {"PRODUCER", "s80", at(4500, 594, 1438, 198), kRegular, kRight}},
    {10, at(63, 1333), {"COPYDATE", "s50", at(63, 760, 2396, 198)}},
    {18, at(2583, 1333), {"CUSTOM2", "s35", at(2583, 771, 1844, 198)}},
    {14, at(4604, 1333, 1333, 198), {"BUYPRICE", kMoneyPicture, at(5156, 760, 781, 198), kRegular, kRight}},
    {7, at(5219, 1500, 719, 198), {"LENGTH", "s25", at(4552, 927, 1385, 198), kRegular, kRight}},
};

// Caption and field come from the same table entry, so the header mirrors the arrangement of the
// fields printed below it.
ReportVariant allFieldsReport(const Captions& captions) {
    ReportVariant variant;
    variant.name = "TITLEREPORT";
    variant.key = catalog::TITLEKEYKEY;
    variant.filter = kLiveFilter;
    variant.layout = listLayout(captions, 1750, kSortedBy, at(1021, 125, 2740, 333), 1, at(3781, 146, kAuto, 323),
                                at(10, 542, 5979, 1198));
    // This header runs from 600 to 600 + 1750 = 2350, past the usual start of 2000. The detail
    // area therefore begins at 2500 and is shortened to end at 9698, still above the footer.
    variant.layout.detailArea = {1000, 2500, 6000, 7198};
    // The reference stays good although detailArea was changed, since only the layout as a whole
    // must not be replaced after this.
    Band& header = *variant.layout.header;
    variant.layout.continuedTitle = fieldControl(kAllFields[0].field);
    // The notes grow downward; the songs go in a band of their own below
    // them, so that long notes push the songs down instead of running into
    // them. The album's two bands are kept together.
    Band fields = detailBand(1, 1250);
    for (const CaptionedField& item : kAllFields) {
        const Align align = item.captionAt.width == kAuto ? Align::Left : Align::Right;
        header.controls.push_back(captionControl(captions, item.slot, item.captionAt, kCaptionFont, align));
        fields.controls.push_back(fieldControl(item.field));
    }
    fields.controls.push_back(ReportControl::constant(at(219, 969), "Description:", kSubheadFont));
    fields.controls.push_back(ReportControl::multiLine(at(208, 1135, 5615), "MOV:CONTENTS", kNotesFont));
    Band songs;
    songs.number = 2;
    // Sizes and places of the songs are written as if measured from the top of the fields band,
    // less that band's 1250: the height becomes 333, and the songs text starts 229 below its
    // band's top.
    songs.rect = {0, 0, kAuto, 1583 - 1250};
    songs.controls.push_back(ReportControl::constant(at(208, 0), "Songs:", kSubheadFont));
    songs.controls.push_back(ReportControl::multiLine(at(219, 1479 - 1250, 5615), "MOV:SONGS", kNotesFont));
    variant.layout.details.push_back(std::move(fields));
    variant.layout.details.push_back(std::move(songs));
    // Lists the bands that make up one album, in printing order. The numbers must be those given
    // to fields and songs above.
    variant.albumBands = {1, 2};
    return variant;
}

// Decides only the wording of the menu entry; the report itself depends on build.
enum class MenuForm { Short, List, AllFields, Review };

struct ListReport {
    const char* procedure;
    MenuForm menu;
    // Used for the menu text alone. The printed captions take their slots from the builder, so for
    // a short report this has to repeat the slot of its row in kShortReports or menu and page
    // would name different fields.
    int slot;
    std::function<ReportVariant(const Captions&)> build;
};

// Falls back to the first row so that there is always something to refer to. Every name
// listReports() passes in has a row, so a new short report needs an entry in both tables.
const ShortReport& shortRow(std::string_view procedure) {
    for (const ShortReport& row : kShortReports)
        if (procedure == row.procedure) return row;
    return kShortReports[0];
}

// Keeps only the pointer to the name, so the argument has to outlive the builder; the string
// literals passed here do. The row is looked up each time a report is built.
std::function<ReportVariant(const Captions&)> shortBuilder(const char* procedure) {
    return [procedure](const Captions& captions) { return shortReport(shortRow(procedure), captions); };
}

// Reports menu order.
const std::vector<ListReport>& listReports() {
    // Created on the first call and never changed afterwards, so pointers to its entries, as
    // findReport returns them, stay valid.
    static const std::vector<ListReport> reports = {
        {"PRINTTITLELIST", MenuForm::List, 1, titleList},
        {"JUSTTITLEREPORT", MenuForm::Short, 1, shortBuilder("JUSTTITLEREPORT")},
        {"JUSTARTISTREPORT", MenuForm::Short, 3, shortBuilder("JUSTARTISTREPORT")},
        {"JUSTCATEGORYREPORT", MenuForm::Short, 2, shortBuilder("JUSTCATEGORYREPORT")},
        {"JUSTRATINGREPORT", MenuForm::Short, 6, shortBuilder("JUSTRATINGREPORT")},
        {"JUSTLOCATIONREPORT", MenuForm::Short, 4, shortBuilder("JUSTLOCATIONREPORT")},
        {"JUSTDATEREPORT", MenuForm::Short, 10, shortBuilder("JUSTDATEREPORT")},
        {"JUSTMEDIAREPORT", MenuForm::Short, 5, shortBuilder("JUSTMEDIAREPORT")},
        {"JUSTLABELREPORT", MenuForm::Short, 9, shortBuilder("JUSTLABELREPORT")},
        {"JUSTCUSTOM1REPORT", MenuForm::Short, 17, shortBuilder("JUSTCUSTOM1REPORT")},
        {"JUSTCUSTOM2REPORT", MenuForm::Short, 18, shortBuilder("JUSTCUSTOM2REPORT")},
        {"JUSTVALUEREPORT", MenuForm::Short, 8,
         [](const Captions& captions) {
             // Starts from the ordinary short report and extends it, so changes to shortReport
             // reach the value report too. The totals need the finished layout, hence the order.
             ReportVariant variant = shortReport(shortRow("JUSTVALUEREPORT"), captions);
             addValueTotals(variant);
             return variant;
         }},
        {"TITLEREPORT", MenuForm::AllFields, 1, allFieldsReport},
        {"TITLEREVIEWREPORT", MenuForm::Review, 1, reviewReport},
        {"JUSTLENTTOREPORT", MenuForm::Short, 15, shortBuilder("JUSTLENTTOREPORT")},
        {"JUSTLENDDATEREPORT", MenuForm::Short, 16, shortBuilder("JUSTLENDDATEREPORT")},
    };
    return reports;
}

// Names are compared exactly, letter case included; null tells the callers that the name belongs
// to no list report.
const ListReport* findReport(std::string_view procedure) {
    for (const ListReport& report : listReports())
        if (procedure == report.procedure) return &report;
    return nullptr;
}

}  // namespace

// Gives the names in menu order, as a list filled once and kept, so the reference can be held.
const std::vector<std::string>& listReportNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ListReport& report : listReports()) out.emplace_back(report.procedure);
        return out;
    }();
    return names;
}

std::optional<ReportVariant> listReportVariant(std::string_view procedure, const Captions& captions) {
    const ListReport* report = findReport(procedure);
    if (!report) return std::nullopt;
    // A new variant is built on every call and belongs to the caller, who can alter it without
    // affecting later ones.
    return report->build(captions);
}

// Uses the same register as the variants, so a name has a menu text exactly when it has a report;
// any other name gives an empty text.
std::string listReportMenuText(std::string_view procedure, const Captions& captions) {
    const ListReport* report = findReport(procedure);
    if (!report) return {};
    // The menu takes its caption through menuCaption, while the printed pages use printedCaption.
    // If slot 1 gives "Title", the short title report reads "Print Sorted by Title - Short
    // Report".
    const std::string caption = menuCaption(captions, report->slot);
    switch (report->menu) {
    case MenuForm::Short: return "Print Sorted by " + caption + " - Short Report";
    case MenuForm::List: return "Print " + caption + " List";
    case MenuForm::AllFields: return "Print Sorted by " + caption + " - All Fields Included";
    case MenuForm::Review: return "Print Sorted by " + caption + " - Review Included";
    }
    // Reached only if menu holds a value outside the four forms; a new form needs a case above, or
    // its menu entry will be blank.
    return {};
}

}  // namespace gl::reports

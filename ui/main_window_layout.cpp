/*
 * Describes the main window and arranges its controls. mainWindowDefinition lists menus and
 * controls at their designed coordinates and binds them to the program state; once the window is
 * built, either RESOLUTION or placeCoverInDesignedLayout moves the controls, and anchorMainLayout
 * then sets how they follow a resize. The entry form comes from one table, formFields, which the
 * definition, the scaled layout and expectedEntryText share, so a changed row reaches them
 * together.
 */
#include "ui/main_window_layout.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "platform/entry_picture.h"
#include "ui/main_window_bindings.h"

namespace gl::ui {

namespace {

using namespace gl::catalog;
using platform::Binding;
using platform::ControlDef;

// One row of the entry form: the caption of a slot and its field.
struct FormField {
    // Index into state.FC, where the caption's text is kept. Slots 1 to 18 occur once each, but
    // not in order: the table runs down the form line by line, left before right, so slot 6
    // follows slot 3.
    int slot;
    // One less than the field's number in every row; MainWindow::fieldRejected relies on this when
    // it reads the caption as field - 1.
    int caption;  // control showing FC<slot>
    int field;    // the entry or drop-down
    bool right;   // right column
    // Not used to place the caption, which stands at fieldY; RESOLUTION only compares it to find
    // the Condition row.
    int captionY;
    int fieldY;
    // Also decides how wide the caption is: a left one has 239 - 203 - 1 = 35 units, a right one
    // 355 - 317 - 1 = 37.
    int fieldX;
    int width;
    // Governs what may be typed, and through expectedEntryText also what the user is told when an
    // entry is refused.
    const char* picture;
    bool dropDown;
    // Takes the record as an argument, so the table itself is tied to no record;
    // mainWindowDefinition passes state.MOV.
    std::function<Binding(AlbumRecord&)> bind;
};

constexpr int kLeftCaptionX = 203;
constexpr int kRightCaptionX = 317;
constexpr int kLeftFieldX = 239;
constexpr int kRightFieldX = 355;
// Height of captions and fields alike, before scaling.
constexpr int kRowHeight = 12;
// The album list, with the filter box on its first line.
constexpr int kListX = 9;
constexpr int kListY = 21;
constexpr int kListWidth = 185;
// Stays 13 in the scaled layout too; the list below gives up exactly this much of its height.
constexpr int kFilterHeight = 13;
// The cover's box: at most 80 x 100 by the album's rules; also never down
// into the letter bar.
constexpr int kLetterBarY = 235;
// The row of Condition and Buy Price sits one unit lower in the scaled layout.
constexpr int kConditionRowCaptionY = 199;
constexpr int kScaledConditionRowFieldY = 198;

const std::array<FormField, 18>& formFields() {
    // Built at the first call and shared afterwards. A new row needs the array size raised, a free
    // slot in state.FC and a caption number just below its field's.
    static const std::array<FormField, 18> fields{{
        {1, 598, 599, false, 65, 63, kLeftFieldX, 150, "s100", false,
         [](AlbumRecord& r) { return bindFixedText(r.TITLE); }},
        {2, 600, 601, false, 82, 80, kLeftFieldX, 100, "s80", true,
         [](AlbumRecord& r) { return bindFixedText(r.CATEGORY); }},
        {3, 602, 603, false, 98, 96, kLeftFieldX, 70, "s80", true,
         [](AlbumRecord& r) { return bindFixedText(r.ARTIST); }},
        {6, 604, 605, true, 98, 96, kRightFieldX, 50, "s15", false,
         [](AlbumRecord& r) { return bindFixedText(r.RATING); }},
        {4, 606, 607, false, 115, 113, kLeftFieldX, 70, "s80", false,
         [](AlbumRecord& r) { return bindFixedText(r.LOCATION); }},
        {7, 608, 609, true, 115, 113, kRightFieldX, 50, "s25", false,
         [](AlbumRecord& r) { return bindFixedText(r.LENGTH); }},
        {5, 610, 611, false, 132, 130, kLeftFieldX, 70, "s80", false,
         [](AlbumRecord& r) { return bindFixedText(r.MEDIA); }},
        {8, 612, 613, true, 132, 130, kRightFieldX, 50, "N$9.2B", false,
         [](AlbumRecord& r) { return bindMoney(r.VALUE); }},
        {9, 614, 615, false, 149, 147, kLeftFieldX, 70, "s50", false,
         [](AlbumRecord& r) { return bindFixedText(r.LABEL); }},
        {10, 616, 617, true, 149, 147, 375, 30, "s50", false, [](AlbumRecord& r) { return bindFixedText(r.COPYDATE); }},
        {11, 618, 619, false, 166, 164, kLeftFieldX, 70, "s50", false,
         [](AlbumRecord& r) { return bindFixedText(r.ENGINEER); }},
        {17, 620, 621, true, 166, 164, kRightFieldX, 50, "s50", false,
         [](AlbumRecord& r) { return bindFixedText(r.CUSTOM1); }},
        {12, 622, 623, false, 183, 181, kLeftFieldX, 70, "s80", false,
         [](AlbumRecord& r) { return bindFixedText(r.PRODUCER); }},
        {18, 624, 625, true, 183, 181, kRightFieldX, 50, "s50", false,
         [](AlbumRecord& r) { return bindFixedText(r.CUSTOM2); }},
        {13, 626, 627, false, 199, 197, kLeftFieldX, 70, "s80", false,
         [](AlbumRecord& r) { return bindFixedText(r.CONDITION); }},
        {14, 628, 629, true, 199, 197, kRightFieldX, 50, "N$9.2B", false,
         [](AlbumRecord& r) { return bindMoney(r.BUYPRICE); }},
        {15, 630, 631, false, 216, 214, kLeftFieldX, 70, "s80", false,
         [](AlbumRecord& r) { return bindFixedText(r.LENTTO); }},
        {16, 632, 633, true, 216, 214, kRightFieldX, 50, "d2", false,
         [](AlbumRecord& r) { return bindDateDigits(r.LENDDATE); }},
    }};
    return fields;
}

// Tool buttons 574 ... 581 and the small texts under them.
struct ToolButton {
    // Goes to withPicture or withIcon according to the next member, so the two must agree.
    const char* image;
    bool picture;  // a picture rather than an icon
    const char* tip;
    const char* label;
    // Both label positions are in unscaled units; scaledLabelX is multiplied by kScale when used.
    // They differ by a unit or two for some buttons, such as 330 and 332 for FIND.
    int labelX;
    int scaledLabelX;
};

// The order is fixed by the control numbers: entry i describes button kNewButton + i and label
// kFirstButtonText + i, from left to right.
const std::array<ToolButton, 8> kToolButtons{{
    {"jnotes.ICO", false, "Add New Album", "ADD", 207, 207},
    {"acopy.ICO", false, "Create Duplicate Album", "COPY", 230, 230},
    {"cancel.ICO", false, "Delete Album", "DELETE", 255, 254},
    {"save.ICO", false, "Save Album Contents", "SAVE", 280, 281},
    {"undo.ICO", false, "Undo Last Operation", "UNDO", 305, 305},
    {"gFind.ICO", false, "Find Matching Album", "FIND", 330, 332},
    {"write.ico", false, "Comment on Album", "NOTES", 354, 355},
    {"cleff.gif", true, "Song List", "SONGS", 380, 379},
}};

// Width of a caption: up to its field.
int captionSpan(const FormField& f) { return f.fieldX - (f.right ? kRightCaptionX : kLeftCaptionX) - 1; }

// A caption wider than its span may grow leftwards into the free space: the
// left column's up to the form's frame, the right column's up to the end of
// the left column's field.
constexpr int kFormPanelX = 199;
// The title and category fields are wider (150 and 100), but no right-hand field shares their
// line, so 70 holds wherever a right caption could meet a left field.
constexpr int kLeftFieldWidth = 70;
int captionLeftmost(const FormField& f, double factor) {
    // Start and width are rounded separately, as RESOLUTION rounds them when it places the field,
    // so the limit falls just past the field's real edge. With factor 1.0 a right caption may
    // reach back to 239 + 70 + 1 = 310, a left one to 200.
    const auto at = [factor](int base) { return static_cast<int>(std::lround(base * factor)); };
    return f.right ? at(kLeftFieldX) + at(kLeftFieldWidth) + 1 : at(kFormPanelX) + 1;
}

// Expects 1 to 26. Letter 1 has a file name of its own, LA.ICO; 2 gives B.ICO and 26 gives Z.ICO.
std::string letterIcon(int letter) {
    return letter == 1 ? std::string("LA.ICO") : std::string(1, static_cast<char>('A' + letter - 1)) + ".ICO";
}

// Items appear in the order they are added, each under the menu named as its parent, so moving a
// line moves the item on screen.
void addMenus(std::vector<ControlDef>& c) {
    using platform::menu;
    using platform::menuItem;
    using platform::menuSeparator;
    c.push_back(menu(kMenuFile, "&File"));
    // leavesShownAlbum in main_window.cpp tests kMenuNewFile to kMenuFromCsv as one range of
    // numbers; a command numbered inside it has the shown album left first.
    c.push_back(menuItem(kMenuNewFile, kMenuFile, "&New GrooveLedger File..."));
    // The usual shortcuts where the menu leaves them free.
    c.push_back(menuItem(kMenuOpenFile, kMenuFile, "&Open GrooveLedger File ...", "Ctrl O"));
    c.push_back(menuItem(kMenuSaveAs, kMenuFile, "&Save GrooveLedger File As ...", "Ctrl Shift S"));
    c.push_back(menuItem(kMenuRestoreBackup, kMenuFile, "&Restore from Backup...")
                    .withTip("Put one of the backups of this catalogue in its place"));
    c.push_back(menuSeparator(kMenuFile));
    c.push_back(menuItem(kMenuToCsv, kMenuFile, "Convert To .CSV (comma-delimited) File..."));
    c.push_back(menuItem(kMenuFromCsv, kMenuFile, "Convert From .CSV (comma-delimited) File..."));
    c.push_back(menuItem(kMenuImportSpreadsheet, kMenuFile, "Import from Spreadsheet..."));
    c.push_back(menuSeparator(kMenuFile));
    // The catalogues opened last stand between the two rules (hidden until used).
    for (int i = 0; i < kRecentCount; ++i) c.push_back(menuItem(kMenuFirstRecent + i, kMenuFile, "").asHidden());
    c.push_back(menuSeparator(kMenuFile));
    c.push_back(menuItem(kMenuExit, kMenuFile, "E&xit"));

    c.push_back(menu(kMenuAlbum, "&Album"));
    c.push_back(menuItem(kMenuNew, kMenuAlbum, "&New", "Ctrl N"));
    c.push_back(menuItem(kMenuDuplicate, kMenuAlbum, "Duplicate", "Ctrl M"));
    c.push_back(menuItem(kMenuDelete, kMenuAlbum, "&Delete", "Ctrl D"));
    // Save stays disabled until a field of the form is entered.
    c.push_back(menuItem(kMenuSave, kMenuAlbum, "&Save", "Ctrl S").asDisabled());
    // Enabled in the definition; MainWindow::start disables it together with its tool button.
    c.push_back(menuItem(kMenuUndo, kMenuAlbum, "&Undo", "Ctrl U"));
    // Ctrl+F gives the filter box the focus (the quick "do I own it?"); Find
    // keeps its menu item and its tool button.
    c.push_back(menuItem(kMenuFind, kMenuAlbum, "&Find"));
    c.push_back(menuSeparator(kMenuAlbum));
    c.push_back(menuItem(kMenuLoans, kMenuAlbum, "&Loans..."));
    // The mnemonics taken in this menu are N, D, S, U, F, L, E and P; a further item needs another
    // letter.
    c.push_back(menuItem(kMenuLend, kMenuAlbum, "L&end..."));
    c.push_back(menuItem(kMenuFindDuplicates, kMenuAlbum, "Find Du&plicates"));

    c.push_back(menu(kMenuGraphics, "&Graphics"));
    c.push_back(menuItem(kMenuViewGraphic, kMenuGraphics, "View Graphic", "Ctrl I"));
    c.push_back(menuSeparator(kMenuGraphics));
    c.push_back(menuItem(kMenuNewGraphic, kMenuGraphics, "New &Graphic", "Ctrl G"));
    c.push_back(
        menuItem(kMenuRemoveGraphic, kMenuGraphics, "&Remove Graphic").withTip("The album no longer shows a picture"));

    c.push_back(menu(kMenuLabels, "&Labels"));
    // The number is what links an item to its handler, so these must keep theirs when the texts
    // change. Commands from kMenuFirstLabel to kMenuLastReport also have the shown album left
    // before they run.
    c.push_back(menuItem(17, kMenuLabels, "Print Audio Cassette (1.67\" x 3.5\")"));
    c.push_back(menuSeparator(kMenuLabels));
    c.push_back(menuItem(18, kMenuLabels, "Print Address Labels (1\" x 2.63\")"));
    c.push_back(menuItem(19, kMenuLabels, "Print Business Cards (2\" x 3.5\")"));
    c.push_back(menuItem(20, kMenuLabels, "Print Diskette Labels (2.75\" x 2.75\")"));
    c.push_back(menuItem(21, kMenuLabels, "Print Note Cards (3.75\" x 5\")"));
    c.push_back(menuItem(22, kMenuLabels, "Print Return Address Labels (.5\" x 1.75\")"));
    c.push_back(menuItem(23, kMenuLabels, "Print File Folder Labels (.5\" x 3\")"));

    c.push_back(menu(kMenuReports, "&Reports"));
    c.push_back(menuItem(kMenuCustomReport, kMenuReports, "Custom Report"));
    c.push_back(menuSeparator(kMenuReports));
    c.push_back(menuItem(kMenuTitleList, kMenuReports, "Print Title List"));
    c.push_back(menuSeparator(kMenuReports));
    const std::array<const char*, 10> shortReports{"Title",          "Artist", "Category", "Rating",  "Location",
                                                   "CopyRight date", "Media",  "Label",    "Custom1", "Custom2"};
    // Numbers are handed out in the order of the array: Title gets kMenuFirstReport, Artist the
    // next, Custom2 the one nine higher. Reordering the names would put a text on another report's
    // command.
    int item = kMenuFirstReport;
    for (const char* field : shortReports) {
        c.push_back(menuItem(item++, kMenuReports, std::string("Print Sorted by ") + field + " - Short Report"));
    }
    c.push_back(menuSeparator(kMenuReports));
    c.push_back(menuItem(36, kMenuReports, "Print Sorted by Value - Short Report"));
    c.push_back(menuSeparator(kMenuReports));
    c.push_back(menuItem(37, kMenuReports, "Print Sorted by Title - All Fields Included"));
    c.push_back(menuItem(38, kMenuReports, "Print Sorted by Title - Review Included"));
    c.push_back(menuSeparator(kMenuReports));
    c.push_back(menuItem(39, kMenuReports, "Print Sorted by Lent To - Short Report"));
    c.push_back(menuItem(40, kMenuReports, "Print Sorted by Lent Date - Short Report"));
    c.push_back(menuSeparator(kMenuReports));
    c.push_back(menuItem(kMenuStatistics, kMenuReports, "Collection Statistics..."));

    c.push_back(menu(kMenuCustomFields, "&Custom Fields"));
    c.push_back(menuItem(kMenuCustomNames, kMenuCustomFields, "Set up Custom Field Names"));

    c.push_back(menu(kMenuHelp, "&Help"));
    c.push_back(platform::helpContentsItem(kMenuHelp, "How to Use GrooveLedger ..."));
    c.push_back(platform::helpSearchItem(kMenuHelp, "Search GrooveLedger Help..."));
    c.push_back(menuSeparator(kMenuHelp));
    c.push_back(menuItem(kMenuHomePage, kMenuHelp, "Go to Groove Ledger Home Page..."));
    c.push_back(menuSeparator(kMenuHelp));
    c.push_back(menuItem(kMenuMakerPage, kMenuHelp, "Go to Quillon Software..."));
    c.push_back(menuSeparator(kMenuHelp));
    c.push_back(menuItem(kMenuAbout, kMenuHelp, "About GrooveLedger ..."));
}

// Coordinates of the scaled layout: base value times the factor, rounded.
int scaled(double base) { return static_cast<int>(std::lround(base * kScale)); }

}  // namespace

// The form's bindings hold references into state.MOV, so the state must outlive the window built
// from this definition and must not move. MainWindow declares m_state before m_window, so the
// window is destroyed first.
platform::WindowDef mainWindowDefinition(ProgramState& state) {
    using namespace platform;
    WindowDef def;
    def.name = "PICTUREMARSHAL";
    def.font = FontSpec{"MS Sans Serif", 8};
    def.icon = "jnotes.ico";
    def.modal = false;
    def.resizable = true;
    def.statusParts = 1;  // help texts and what a command did
    def.width = kDesignedWidth;
    def.height = kDesignedHeight;
    auto& c = def.controls;
    addMenus(c);

    c.push_back(sheet(kSheet, 3, 3, 417, 249));
    // The only tab in the definition; others are added to the running window through
    // WindowMainView::addTab.
    c.push_back(tab(kAllTab, kSheet, "ALL"));

    c.push_back(optionGroup(kLetterGroup, 9, 14, 347, 22, bindNumber(state.LETTER)));
    // Buttons 13 units wide stand edge to edge: A at 9, B at 22, Z at 9 + 13 * 25 = 334.
    for (int letter = 1; letter <= 26; ++letter) {
        c.push_back(optionButton(kFirstLetter + letter - 1, kLetterGroup, 9 + 13 * (letter - 1), 235, 13, 13)
                        .withIcon(letterIcon(letter)));
    }
    for (int i = 0; i < 8; ++i) {
        const ToolButton& b = kToolButtons[static_cast<std::size_t>(i)];
        ControlDef tool = button(kNewButton + i, 205 + 25 * i, 20, 25, 25).withTip(b.tip);
        // Starts disabled like the Save menu item; MainWindow enables the two together once a form
        // field is entered.
        if (kNewButton + i == kSaveButton) tool.asDisabled();
        if (b.picture) {
            tool.withPicture(b.image);
        } else {
            tool.withIcon(b.image);
        }
        c.push_back(tool);
    }
    for (int i = 0; i < 8; ++i) {
        const ToolButton& b = kToolButtons[static_cast<std::size_t>(i)];
        c.push_back(text(kFirstButtonText + i, b.labelX, 45, b.label).withFont(FontSpec{"Ariel", 6}));
    }
    // The cover and its two buttons get no real place here: both layouts position them afterwards,
    // so one of the two must run before the window is usable.
    c.push_back(pictureBox(kCoverPicture, 0, 0, "noimage.gif"));
    c.push_back(button(kViewGraphicButton, 0, 0, -1, -1, "View Graphic").withTip("View Full Size Image"));
    c.push_back(button(kAddGraphicButton, 0, 0, -1, -1, "Add Graphic").withTip("Add Graphic"));
    // The empty binding keeps the filter text out of the program state; applyFilter in
    // main_window.cpp reads it from the control.
    c.push_back(entry(kFilterBox, kListX, kListY, kListWidth, kFilterHeight, "s100", Binding{})
                    .withText(kFilterPlaceholder)
                    .withShortcut("Ctrl F")
                    .withTip("Show only the albums whose title or artist contains this text")
                    .asFilterBox());
    // Filter box and list together take 192 units, from 21 to 213, just above the check box at
    // 217. Insert and Delete pressed in the list arrive as AlertKey events.
    c.push_back(listBox(kAlbumList, kListX, kListY + kFilterHeight, kListWidth, 192 - kFilterHeight)
                    .withIndent(2)
                    .withAlertKeys({kInsertKey, kDeleteKey}));
    c.push_back(panel(kFormPanel, 199, 58, 213, 173));
    // The user's choice of sorting by artist is held in LISTBYSTARS.
    c.push_back(checkBox(kSortByArtist, 9, 217, "Sort by Artist:", bindNumber(state.LISTBYSTARS)));
    c.push_back(text(kTotalCaption, 96, 217, "Total Albums:"));
    c.push_back(text(kTotalCount, 165, 219, "", 30, 10).withPicture("s10").bound(bindNumber(state.TOTALENTRIES)));

    for (const FormField& f : formFields()) {
        // Slot 10 is the exception in the right column: its field starts at 375, so its caption
        // has 375 - 317 - 1 = 57 units and takes the longer picture s16.
        const std::size_t slot = static_cast<std::size_t>(f.slot);
        // The caption stands on the field's line, so that both texts share
        // one baseline (the designed two units lower put it below the field's text).
        ControlDef caption =
            text(f.caption, f.right ? kRightCaptionX : kLeftCaptionX, f.fieldY, "", captionSpan(f), kRowHeight)
                .withPicture(f.slot == 10 ? "s16" : "s10")
                .bound(bindText(state.FC[slot]));
        // The designed limit; RESOLUTION replaces it with the one for kScale.
        caption.fitLeft = captionLeftmost(f, 1.0);
        c.push_back(caption);
        // From here on the field reads and writes state.MOV directly. The two drop-downs get their
        // choices later, from the MainWindow constructor.
        const Binding binding = f.bind(state.MOV);
        c.push_back(f.dropDown
                        ? combo(f.field, f.fieldX, f.fieldY, f.width, kRowHeight, f.picture, binding).asEditable()
                        : entry(f.field, f.fieldX, f.fieldY, f.width, kRowHeight, f.picture, binding));
    }
    return def;
}

// Looks the field up in the form table and words the hint by the kind of its picture. The result
// is empty for a number not in the table, a picture that does not parse, and plain text fields.
// Every kind other than text and date gets the amount wording, so a new kind in the table needs a
// case here.
std::string expectedEntryText(int field) {
    for (const FormField& f : formFields()) {
        if (f.field != field) continue;
        const auto picture = platform::parsePicture(f.picture);
        if (!picture || picture->kind == platform::EntryPicture::Kind::Text) return {};
        return picture->kind == platform::EntryPicture::Kind::Date ? "Type the date as mm/dd/yyyy."
                                                                   : "Type an amount such as 12.50.";
    }
    return {};
}

// The width is compared as a fraction: 429 units still give the designed layout, 430 the scaled
// one. MainWindow::start asks after setting the window's size, so the size chosen decides the
// layout.
bool wantsScaledLayout(int widthUnits) { return widthUnits / 429.0 > 1.0; }

QSize initialClientSize(QSize screenUnits) {
    // The result is one of two sizes, never something between. If either side of the screen falls
    // short, the designed size is used, as it is for the invalid size (-1, -1) that stands for no
    // screen.
    const QSize scaledSize(scaled(kDesignedWidth), scaled(kDesignedHeight));
    // Leave room for the frame and the menu bar.
    const QSize needed = scaledSize + QSize(8, 24);
    if (screenUnits.width() >= needed.width() && screenUnits.height() >= needed.height()) return scaledSize;
    return {kDesignedWidth, kDesignedHeight};
}

// Moves the controls of the built window to base coordinates times kScale. Some bases differ from
// the designed ones because the area below the list is arranged anew: the list ends at 21 + 150 =
// 171, then come the check box at 180, the totals at 195 and the picture buttons at 210.
void RESOLUTION(platform::Window& w) {
    w.setControlPosition(kSheet, scaled(3), scaled(3));
    w.setControlSize(kSheet, scaled(417), scaled(249));
    for (int letter = 1; letter <= 26; ++letter) {
        // Each position is rounded from its own base value rather than added to the one before, so
        // rounding errors do not build up across the 26 letters.
        w.setControlPosition(kFirstLetter + letter - 1, scaled(19 + 13 * (letter - 1)), scaled(235));
    }
    // The row's start is cut to a whole unit, but the step of 25 * kScale is kept exact until the
    // sum is rounded, so the gaps stay even to within one unit.
    const int toolX = static_cast<int>(205 * kScale);
    const int toolY = static_cast<int>(22 * kScale);
    for (int i = 0; i < 8; ++i) {
        w.setControlPosition(kNewButton + i, static_cast<int>(std::lround(toolX + 25 * kScale * i)), toolY);
    }
    for (int i = 0; i < 8; ++i) {
        // The labels have positions of their own and do not follow from the buttons' places;
        // moving the buttons means changing scaledLabelX too.
        w.setControlPosition(kFirstButtonText + i, scaled(kToolButtons[static_cast<std::size_t>(i)].scaledLabelX),
                             scaled(42));
    }
    w.setControlPosition(kCoverPicture, scaled(130), scaled(175));
    w.setControlPosition(kViewGraphicButton, scaled(15), scaled(210));
    w.setControlPosition(kAddGraphicButton, scaled(70), scaled(210));
    w.setControlPosition(kFilterBox, scaled(kListX), scaled(kListY));
    w.setControlSize(kFilterBox, scaled(kListWidth), kFilterHeight);
    // The filter box keeps its height of 13, so the list starts 13 units below the scaled top and
    // is 13 units shorter. The bottom edge thus stays at scaled(21) + scaled(150).
    w.setControlPosition(kAlbumList, scaled(kListX), scaled(kListY) + kFilterHeight);
    w.setControlSize(kAlbumList, scaled(kListWidth), scaled(150) - kFilterHeight);
    // The height runs from the cover's scaled top at 175 to the letter bar's at 235, less 2 units
    // of space. The width limit of 80 is not scaled.
    w.setPictureBounds(kCoverPicture, QSize(80, scaled(kLetterBarY) - scaled(175) - 2));
    w.setControlPosition(kFormPanel, scaled(199), scaled(58));
    w.setControlSize(kFormPanel, scaled(213), scaled(173));
    w.setControlPosition(kSortByArtist, scaled(15), scaled(180));
    w.setControlPosition(kTotalCaption, scaled(15), scaled(195));
    w.setControlPosition(kTotalCount, scaled(80), scaled(195));
    for (const FormField& f : formFields()) {
        // True for both fields on that line, slots 13 and 14, the only rows with captionY 199.
        // Changing that value in the table without the constant would silently drop the shift from
        // 197 to 198.
        const bool conditionRow = f.captionY == kConditionRowCaptionY;
        // Captions stand on their field's line and reach up to the field.
        const int captionX = scaled(f.right ? kRightCaptionX : kLeftCaptionX);
        const int fieldY = scaled(conditionRow ? kScaledConditionRowFieldY : f.fieldY);
        w.setControlPosition(f.caption, captionX, fieldY);
        // The width is taken between the two rounded positions, not scaled from the designed
        // width, so exactly one unit stays free before the field.
        w.setControlSize(f.caption, scaled(f.fieldX) - captionX - 1, scaled(kRowHeight));
        w.setTextFit(f.caption, captionLeftmost(f, kScale));
        w.setControlPosition(f.field, scaled(f.fieldX), fieldY);
        w.setControlSize(f.field, scaled(f.width), scaled(kRowHeight));
    }
}

// For the unscaled window: shortens the list from 179 units to 112 and puts the cover and its
// buttons into the space gained. The other controls stay where the definition put them.
void placeCoverInDesignedLayout(platform::Window& w) {
    constexpr int listHeight = 112;
    // 21 + 13 + 112 + 4 = 150. The buttons thus stand at 150 and 167, and the cover may be at most
    // 80 wide and 217 - 150 - 2 = 65 high.
    constexpr int belowList = kListY + kFilterHeight + listHeight + 4;
    w.setControlSize(kAlbumList, kListWidth, listHeight);
    w.setControlPosition(kViewGraphicButton, kListX, belowList);
    w.setControlPosition(kAddGraphicButton, kListX, belowList + 17);
    w.setControlPosition(kCoverPicture, 70, belowList);
    // Down to the sort check box at 217.
    w.setPictureBounds(kCoverPicture, QSize(80, 217 - belowList - 2));
}

// To be called once the chosen layout has placed the controls; MainWindow::start does so before it
// restores the saved window size. Extra width goes to the sheet, the list and the filter box,
// while the tool buttons and the form keep their size and move right.
void anchorMainLayout(platform::Window& w) {
    using platform::kFollowBottom;
    using platform::kFollowRight;
    using platform::kGrowHeight;
    using platform::kGrowWidth;
    w.setAnchors(kSheet, 0, kGrowWidth | kGrowHeight);
    w.setAnchors(kAlbumList, 0, kGrowWidth | kGrowHeight);
    w.setAnchors(kFilterBox, 0, kGrowWidth);
    w.setAnchors(kFirstLetter, kFirstLetter + 25, kFollowBottom);
    // Covers every control number between the two ends, as do the ranges below, so a control
    // numbered in between takes the same anchors.
    w.setAnchors(kCoverPicture, kAddGraphicButton, kFollowBottom);
    w.setAnchors(kSortByArtist, kTotalCount, kFollowBottom);
    w.setAnchors(kNewButton, kFirstButtonText + 7, kFollowRight);
    w.setAnchors(kFormPanel, 0, kFollowRight);
    // Starts one lower to take in the first field's caption. Captions and fields alternate from
    // 598 to 633, so a single range moves both.
    w.setAnchors(kFirstField - 1, kLastField, kFollowRight);
    w.fixLayoutSize();
}

}  // namespace gl::ui

/*
 * Turns a warning number, up to two texts and the current error state into a message box, then
 * acts on the answer. A fixed table gives each number its wording, icon, buttons and follow-up.
 * describeWarning picks the row and fills in its template without showing anything;
 * STANDARDWARNING shows the box and either returns a value or halts the program. The two
 * CHECKERROR functions bypass the table and show the engine's message directly, and only when the
 * error code is not 0.
 */
#include "messages/standard_warning.h"

#include <array>

namespace gl::messages {

namespace {

using platform::kButtonCancel;
using platform::kButtonNo;
using platform::kButtonOk;
using platform::kButtonRetry;
using platform::kButtonYes;
using platform::MessageIcon;
using Outcome = Warning::Outcome;

// Applied by errorDescription after the code has been appended, so the cut falls on the end of the
// whole string. A 148-character message with code 5 makes 152 characters and is cut to 150, which
// drops the "5)".
constexpr std::size_t kLongestDescription = 150;

// Which of a row's two templates applies.
enum class Choice {
    // Rows with this choice leave otherText and otherTitle null, so firstTemplateApplies has to
    // answer true for them; expand cannot take a null pattern.
    Only,           // one template
    // Used by row 15. Code 5 gives the text with the error and a probable cause, while 0 and 89
    // give the one about another station's change.
    ErrorNot0Or89,  // the first when the current error code is neither 0 nor 89
    // Used by row 29. The match is exact, so "down" or an empty text selects the wording for the
    // beginning of the file.
    Text1IsDown,    // the first when text 1 is "Down"
    // Used by row 31. Text 1 only selects the wording there and appears in neither template;
    // whatever is not "Put" gets the delete wording.
    Text1IsPut,     // the first when text 1 is "Put"
};

// One warning as constant data. The rows are filled in by position, so a field added or moved here
// means changing each row to match.
struct Row {
    // For the reader of the table only: describeWarning finds a row by its position, not by this
    // number. Row n must therefore stand at index n - 1, without gaps or reordering.
    std::int32_t id;
    const char* text;
    const char* title;
    // Decides between text with title and otherText with otherTitle. The two are switched
    // together, so a box never mixes one template with the other's title.
    Choice choice;
    // Must be set, along with otherTitle, in each row whose choice is not Only, because
    // describeWarning uses both pointers without testing them.
    const char* otherText;   // the second template, when there is a choice
    const char* otherTitle;  // its title
    MessageIcon icon;
    // Button bits joined with |, in the form MessageRequest takes them.
    int buttons;
    // One of the bits set in buttons. Row 32 names Cancel and row 23 names No, so the default
    // answer neither deletes a record nor cancels an update.
    int defaultButton;
    // What STANDARDWARNING does once the box is closed: hand back the button, hand back 0, halt,
    // or choose between a rebuild and a halt.
    Outcome outcome;
    // Set in the rows that can halt (1 to 5 and 22) and null in the others.
    const char* haltText;
};

constexpr MessageIcon kExclamation = MessageIcon::Exclamation;
constexpr MessageIcon kQuestion = MessageIcon::Question;

// {error}: the error description; {text1}, {text2}: the texts without their
// trailing blanks; {text1 in lower case}: text 1 so, in lower case.
constexpr std::array<Row, 38> kRows{{
    {1, "Error: ({error}) accessing {text1}.  Press OK to end this application.", "Invalid File", Choice::Only, nullptr,
     nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Ends, "Invalid File!"},
    {2, "{text1} key file is invalid.  Do you want to rebuild the key?", "Invalid Key", Choice::Only, nullptr, nullptr,
     kQuestion, kButtonYes | kButtonNo, kButtonYes, Outcome::RebuildOrEnd, "Invalid Key!"},
    {3, "Error: ({error}) repairing key for {text1}.  Press OK to end this application.", "Key Rebuild Error",
     Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Ends, "Error Rebuilding Key!"},
    {4, "Error: ({error}) creating {text1}.  Press OK to end this application.", "File Creation Error", Choice::Only,
     nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Ends, "File Creation Error!"},
    {5, "Error: ({error}) opening created file:{text1}.  Press OK to end this application.", "File Creation Error",
     Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Ends, "File Creation Error!"},
    {6, "The Procedure {text1} has not been defined.", "Procedure not defined", Choice::Only, nullptr, nullptr,
     kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {7, "Unable to read keyed record.  Error: {error}.  Insert Aborted", "", Choice::Only, nullptr, nullptr,
     kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {8, "The value of {text1} must be lower than {text2}.", "Range Error", Choice::Only, nullptr, nullptr, kExclamation,
     kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {9, "The value of {text1} must be higher than {text2}.", "Range Error", Choice::Only, nullptr, nullptr,
     kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {10, "The value of {text1} must be between {text2}.", "Range Error", Choice::Only, nullptr, nullptr, kExclamation,
     kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {11, "The value for {text1} must be found in the {text2} file.", "Field Contents Error", Choice::Only, nullptr,
     nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {12,
     "This record is referenced from the file {text1}.  Linking field(s) have been restricted from change and have "
     "been reset to original values.",
     "Referential Integrity Update Error", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk,
     Outcome::Pressed, nullptr},
    {13,
     "This record is referenced from the file {text1}.  This record cannot be deleted while these references exist.",
     "Referential Integrity Delete Error", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk,
     Outcome::Pressed, nullptr},
    {14, "An error was experienced during the update of record.  Error: {error}.", "Record Insert Error", Choice::Only,
     nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {15,
     "An error ({error}) was experienced when attempting to update a record from the file.  Probable Cause: "
     "{text1}.",
     "Update Operation Error", Choice::ErrorNot0Or89, "This record was changed by another station.",
     "Update Operation Error", kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {16, "An error was experienced changing this record.  Do you want to try to save again?", "Record Update Error",
     Choice::Only, nullptr, nullptr, kExclamation, kButtonYes | kButtonNo | kButtonCancel, kButtonCancel,
     Outcome::Pressed, nullptr},
    {17, "An error ({error}) was experienced when attempting to delete a record from the file {text1}.",
     "Delete Operation Error", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed,
     nullptr},
    {18, "An error was experienced deleting this record.  Do you want to try to save again?", "Record Update Error",
     Choice::Only, nullptr, nullptr, kExclamation, kButtonYes | kButtonNo | kButtonCancel, kButtonCancel,
     Outcome::Pressed, nullptr},
    {19,
     "This procedure was called to insert a record, however inserts are not allowed for this procedure.  Press OK "
     "to return to the calling procedure",
     "Invalid Request", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {20,
     "This procedure was called to change a record, however changes are not allowed for this procedure.  Press OK "
     "to return to the calling procedure",
     "Invalid Request", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {21,
     "This procedure was called to delete a record, however deletions are not allowed for this procedure.  Press OK "
     "to return to the calling procedure",
     "Invalid Request", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {22, "The File {text1} was not found, and creation of the file is not allowed.  Press OK to end this application.",
     "File Creation Not Allowed", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Ends,
     "File Creation Error!"},
    {23, "Are you sure you want to cancel?", "Update Cancelled", Choice::Only, nullptr, nullptr, kQuestion,
     kButtonYes | kButtonNo, kButtonNo, Outcome::Pressed, nullptr},
    {24, "Adding this record creates a duplicate entry for the key:{text1}", "Duplicate Key Error", Choice::Only,
     nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {25, "Attempts to automatically number this record have failed.  Error: {error}.", "Auto Increment Error",
     Choice::Only, nullptr, nullptr, kExclamation, kButtonRetry | kButtonCancel, kButtonCancel, Outcome::Pressed,
     nullptr},
    {26, "{text1} File Load Error.  Error: {error}.", "File Load Error", Choice::Only, nullptr, nullptr, kExclamation,
     kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {27, "Are you certain you want to stop loading {text1}?", "Cancel Request", Choice::Only, nullptr, nullptr,
     kQuestion, kButtonOk | kButtonCancel, kButtonCancel, Outcome::Pressed, nullptr},
    {28, "{text1} File Load Error.  The file you've requested contains no text.", "File Load Error", Choice::Only,
     nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {29, "The end of the viewed file was encountered.  Do you want to start again from the beginning?",
     "End of File Error", Choice::Text1IsDown,
     "The beginning of the viewed file was encountered.  Do you want to start again from the end of the file?",
     "Beginning of File Error", kQuestion, kButtonYes | kButtonNo, kButtonYes, Outcome::Pressed, nullptr},
    {30, "File ({text1}) could not be opened.  Error: {error}.", "File Access Error", Choice::Only, nullptr, nullptr,
     kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {31, "An error was experienced when making changes to the {text2} file.  Error: {error}", "Process PUT Error",
     Choice::Text1IsPut, "An error was experienced when deleting a record from the {text2} file.  Error: {error}",
     "Process DELETE Error", kExclamation, kButtonOk, kButtonOk, Outcome::Pressed, nullptr},
    {32, "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record.",
     "Confirm Delete", Choice::Only, nullptr, nullptr, kQuestion, kButtonOk | kButtonCancel, kButtonCancel,
     Outcome::Pressed, nullptr},
    {33, "Do you want to save the changes to this record?", "Update Cancelled", Choice::Only, nullptr, nullptr,
     kQuestion, kButtonYes | kButtonNo | kButtonCancel, kButtonNo, Outcome::Pressed, nullptr},
    {34,
     "Error: ({error}) attempting to frame the {text1 in lower case} transaction on {text2}.  {text1} transaction "
     "cancelled.",
     "Transaction Framing Error", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Zero,
     nullptr},
    {35, "Error: ({error}) attempting to access a record from the {text1} file.  Returning to previous window.",
     "Record Retrieval Error", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Zero,
     nullptr},
    {36, "Error: ({error}) attempting to open the current VIEW. Filter and Range Limits ignored.", "View Open Error",
     Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Zero, nullptr},
    {37, "This record has been added to the file. Do you want to add another record?", "Record Added", Choice::Only,
     nullptr, nullptr, kQuestion, kButtonYes | kButtonNo, kButtonYes, Outcome::Pressed, nullptr},
    {38,
     "This record was changed by another station. Those changes will now be displayed. Use the Ditto Button or "
     "Ctrl+' to recall your changes.",
     "Record Was Not Updated", Choice::Only, nullptr, nullptr, kExclamation, kButtonOk, kButtonOk, Outcome::Pressed,
     nullptr},
}};

// Removes spaces from the end only; leading and inner spaces stay, and so do tabs. Text that is
// empty or all spaces has no last character to find and gives an empty string. Padded texts thus
// compare equal to the plain words in firstTemplateApplies.
std::string withoutTrailingBlanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    // The index found is turned into a length by adding 1: for "Put  " it is 2, so three
    // characters are kept.
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// Changes the letters A to Z only, whatever the locale; other bytes, accented letters included,
// pass through. The argument is a copy, so the caller's text keeps its case.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The values for one call of expand, already trimmed by the caller. describeWarning fills them in
// by position, so the order of these fields matters: with text1 and text2 swapped, the code would
// still compile and the warnings would read wrongly.
struct Placeholders {
    std::string text1;
    std::string text1Lower;
    std::string text2;
    std::string error;
};

// Fills a template in one pass, so texts that look like placeholders stay as typed.
std::string expand(std::string_view pattern, const Placeholders& values) {
    // Pairs each placeholder with a pointer into values, so no text is copied for the table. The
    // order is free: each name includes its closing brace, so "{text1}" cannot match the start of
    // "{text1 in lower case}".
    const std::pair<std::string_view, const std::string*> names[] = {{"{text1 in lower case}", &values.text1Lower},
                                                                     {"{text1}", &values.text1},
                                                                     {"{text2}", &values.text2},
                                                                     {"{error}", &values.error}};
    std::string out;
    std::size_t at = 0;
    // For "{text1} key" with text1 "A.DAT", the match at 0 appends "A.DAT" and moves on by 7; the
    // rest is then copied one character at a time.
    while (at < pattern.size()) {
        bool replaced = false;
        for (const auto& [name, value] : names) {
            // substr shortens itself near the end of the pattern, so a name longer than what is
            // left simply fails to match.
            if (pattern.substr(at, name.size()) == name) {
                out += *value;
                // Skips the placeholder in the pattern, not the value in the output, so the
                // inserted text is never scanned.
                at += name.size();
                replaced = true;
                break;
            }
        }
        // A brace that begins no known name is copied as it stands. Each turn of the loop moves
        // forward by at least one character, so it ends.
        if (!replaced) out += pattern[at++];
    }
    return out;
}

// Expects text1 without its trailing blanks, since the comparisons are exact and case-sensitive.
// The code must be the one read on entry to describeWarning, so that choice and description speak
// of the same error.
bool firstTemplateApplies(const Row& row, int code, const std::string& text1) {
    switch (row.choice) {
    case Choice::Only: return true;
    case Choice::ErrorNot0Or89: return code != 0 && code != 89;
    case Choice::Text1IsDown: return text1 == "Down";
    case Choice::Text1IsPut: return text1 == "Put";
    }
    // Reached only if choice holds none of the four values; the first template is the one each row
    // has.
    return true;
}

}  // namespace

// Joins a trimmed message and its code as "message (code)". Trimming comes before joining, as
// blanks at the end of the message would otherwise stand in front of the bracket. With code 90, a
// system message "Disk full  " and code "112 " give "Disk full (112)", and the 90 itself is not
// shown.
std::string errorDescription(const storage::ErrorState& errors) {
    std::string description;
    if (errors.ERRORCODE() == 90) {
        description =
            withoutTrailingBlanks(errors.FILEERROR()) + " (" + withoutTrailingBlanks(errors.FILEERRORCODE()) + ")";
    } else {
        description = withoutTrailingBlanks(errors.ERROR()) + " (" + std::to_string(errors.ERRORCODE()) + ")";
    }
    // Takes characters off the end, so an overlong message loses its code before it loses any of
    // its own words.
    if (description.size() > kLongestDescription) description.resize(kLongestDescription);
    return description;
}

// Works out the box without showing it or halting, so the wording can be had on its own. On false,
// warning is left as the caller passed it; on true, all three of its members have been replaced.
bool describeWarning(const storage::ErrorState& errors, std::int32_t WARNINGID, std::string_view WARNINGTEXT1,
                     std::string_view WARNINGTEXT2, Warning& warning) {
    // The state found on entry decides the description and the choice of text.
    const int CURRENTERRORCODE = errors.ERRORCODE();
    const std::string ERRORTEXT = errorDescription(errors);
    // Both bounds are tested while the number is still signed. Without the lower one, 0 would
    // become -1 and then, as an unsigned index, a position far outside the table.
    if (WARNINGID < 1 || WARNINGID > static_cast<std::int32_t>(kRows.size())) return false;
    const Row& row = kRows[static_cast<std::size_t>(WARNINGID - 1)];
    const std::string text1 = withoutTrailingBlanks(WARNINGTEXT1);
    // Uses the trimmed text, so "Down" padded with blanks to a fixed width still selects the first
    // wording of row 29.
    const bool first = firstTemplateApplies(row, CURRENTERRORCODE, text1);
    // The description is trimmed a second time because the cut to 150 characters can leave a blank
    // at its end.
    const std::string text = expand(
        first ? row.text : row.otherText,
        Placeholders{text1, lowerCase(text1), withoutTrailingBlanks(WARNINGTEXT2), withoutTrailingBlanks(ERRORTEXT)});
    // Only the text has gone through expand. A placeholder written into a title would be shown
    // literally.
    warning.box =
        platform::MessageRequest{text, first ? row.title : row.otherTitle, row.icon, row.buttons, row.defaultButton};
    warning.outcome = row.outcome;
    // A std::string must not be built from a null pointer, so rows that cannot halt get an empty
    // text here.
    warning.haltText = row.haltText != nullptr ? row.haltText : "";
    return true;
}

// Describes, shows, then follows the row's outcome. The result 0 has two sources: a number outside
// the table, for which no box appears, and rows 34 to 36, whose box has only OK.
std::int32_t STANDARDWARNING(const WarningContext& context, std::int32_t WARNINGID, std::string_view WARNINGTEXT1,
                             std::string_view WARNINGTEXT2) {
    Warning warning;
    if (!describeWarning(context.errors, WARNINGID, WARNINGTEXT1, WARNINGTEXT2, warning)) return 0;
    // Nothing is halted until the warning has been answered, so the user reads the reason before
    // the program ends.
    const int pressed = context.desktop.messageBox(warning.box);
    switch (warning.outcome) {
    case Outcome::Pressed: return pressed;
    case Outcome::Zero: return 0;
    case Outcome::Ends: context.desktop.halt(warning.haltText); return pressed;
    case Outcome::RebuildOrEnd:
        // Only No halts. Any other result counts as consent and gives the fixed value 2, whatever
        // number the button has. The key is not rebuilt here; that is left to the caller.
        if (pressed == kButtonNo) {
            context.desktop.halt(warning.haltText);
            return pressed;
        }
        return 2;
    }
    // Reached only if outcome holds none of the four values.
    return pressed;
}

// Gives the caller no result: one that has to act on the failure must look at the error state
// itself or use the other CHECKERROR.
void CHECKERROR(const WarningContext& context, std::string_view CAPTION) {
    if (context.errors.ERRORCODE() == 0) return;
    // Ten blanks go in front of the message. The engine's message is used as it comes, without the
    // code, the trimming or the length limit of errorDescription.
    context.desktop.messageBox(platform::MessageRequest{std::string(10, ' ') + context.errors.ERROR(),
                                                        std::string(CAPTION), MessageIcon::Exclamation, kButtonOk,
                                                        kButtonOk});
}

std::int32_t CHECKERROR(const WarningContext& context) {
    // Kept before the box is shown, so the value returned is the one tested here even if the error
    // state changes while the box is open.
    const int code = context.errors.ERRORCODE();
    if (code == 0) return 0;
    context.desktop.messageBox(
        platform::MessageRequest{"Error: " + context.errors.ERROR(), "", MessageIcon::None, kButtonOk, kButtonOk});
    return code;
}

}  // namespace gl::messages

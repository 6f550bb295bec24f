// Keeping an album selected and shown, and the handlers of the sheet, the
// album list, its keys, the letter buttons and "Sort by Artist".
#pragma once

#include "catalog/browse_context.h"

namespace gl::catalog {

// Largest size of the cover picture, in dialog units.
inline constexpr int kCoverMaxWidth = 80;
inline constexpr int kCoverMaxHeight = 100;

// SELECTCURRENTENTRY: selects the first row whose sort text equals
// CURRENTSORTKEY (NEWSORTKEY when set), then refreshes the cover picture.
void SELECTCURRENTENTRY(MainContext& ctx);
// DISPLAYSELECTION: reads the album of the selected row and shows it in the
// form; Save is disabled until a field is entered.
void DISPLAYSELECTION(MainContext& ctx);
// The cover picture of the album in the record buffer ("noimage.gif" when it
// names none), at its own size limited to 80 x 100 units.
void showCoverPicture(MainContext& ctx);

// What leaving the album shown keeps.
enum class LeaveRule {
    SaveIfEntered,  // save when the user has been in the form (a row change)
    SaveIfChanged,  // save only when the form differs from the album as read
};
// Run before the form shows something else or the catalogue is closed (row,
// tab, letter, sort order, New, Duplicate, Find, reports, conversions, file
// commands, closing the program): a pending new album that is untitled or
// untouched goes; one the user filled in is kept as an album; edits are
// saved as a new version by the rule. False when a save failed: the form
// keeps the album and its edits, and the caller must not move on.
bool leaveShownAlbum(MainContext& ctx, LeaveRule rule = LeaveRule::SaveIfEntered);
// Selects again the row of the album shown and the tab it is shown under
// (after the user moved to another one that the album could not leave for).
void reselectShownAlbum(MainContext& ctx);

// Handlers of the main window's events.
void sheetNewSelection(MainContext& ctx);
void listNewSelection(MainContext& ctx);
void listAlertKey(MainContext& ctx, int key);  // Insert acts as New, Delete as Delete
void letterAccepted(MainContext& ctx);
void sortByArtistAccepted(MainContext& ctx);

}  // namespace gl::catalog

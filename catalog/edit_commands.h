// Editing the albums of the open catalogue: the placeholder of a new album,
// New, Duplicate, discarding a pending album, the versioned save and the
// Save and Delete commands. A stored album is never changed in place: a save
// flags the version that was read and adds the edited values as a new
// version, inside one transaction; Delete only flags. Every command pushes the
// undo entry that reverses it (undo_commands.h).
#pragma once

#include "catalog/browse_context.h"

namespace gl::catalog {

// Enables or disables a command's button and menu item together.
void enableCommand(MainView& view, int button, int menuItem, bool enabled);

// Adds the record buffer as a flagged placeholder, appends a blank row for it
// to the shown list, selects and shows it. False (nothing changed, the error
// reported) when the add fails.
bool ADDRECORD(MainContext& context);

// New: a blank placeholder (in the selected category), with an undo entry
// that returns to the album shown before.
void newAlbum(MainContext& context);
// Duplicate: a placeholder that copies the album shown.
void duplicateAlbum(MainContext& context);

// Removes a pending placeholder from the file and the lists.
void DELETEPENDINGADD(MainContext& context);

// Writes the record buffer as a new version of the album shown. True when the
// save reached the file; false when it was abandoned (rolled back, the album
// back in the list with the edited values still in the form, the error shown
// under "Can't Add Saved Record").
bool SAVERECORD(MainContext& context);

// The Save command. True when a new version was stored.
bool saveAlbum(MainContext& context);
// The Delete command: flags the album shown (no question; Undo reverses it).
void deleteAlbum(MainContext& context);

inline constexpr const char* kSaveFailedCaption = "Can't Add Saved Record";
inline constexpr const char* kAddFailedCaption = "Can't Add New Album";
inline constexpr const char* kDeleteFailedCaption = "Can't Delete Album";

}  // namespace gl::catalog

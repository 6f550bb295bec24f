// The undo list: one entry per add, save and delete, newest last, reversed
// one at a time by flipping the deleted flags the commands set.
//
// Ownership rule: the entries belong to the catalogue they were made in,
// identified by its path and the creation stamp of its header record. When
// the main window opens a catalogue (OPENSHELFWRIGHT, also after New, Open
// and Save As) it reports the identity through UNDOCATALOGUEOPENED; a
// different catalogue empties the list, so no entry can ever act on the
// albums of another file. Reopening the same catalogue (after a report)
// keeps the list. Record numbers are never reused within a file, so an
// entry whose records were purged since can only fail to find them: such an
// entry is dropped without changing anything.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/browse_context.h"

namespace gl::catalog {

// Which catalogue the undo list's entries were made in: its path and the
// creation stamp of its header record (a new catalogue at the same path has
// another stamp; a copy under another name has another path).
struct CatalogueIdentity {
    std::string path;
    std::int32_t createdDate = 0;
    std::int32_t createdTime = 0;
    bool operator==(const CatalogueIdentity&) const = default;
};

inline constexpr std::uint8_t kUndoAdd = 1;        // New or Duplicate
inline constexpr std::uint8_t kUndoDuplicate = 2;  // treated like 1, never recorded
inline constexpr std::uint8_t kUndoSave = 3;
inline constexpr std::uint8_t kUndoDelete = 4;

inline constexpr const char* kUndoPutCaption = "Can't Put Undo Save Record";
inline constexpr const char* kUndoOldCaption = "Can't Get Undo Old Record";

// Appends UNDOQUEUE's entry buffer and enables Undo.
void pushUndoEntry(MainContext& context);

// The Undo command: reverses the newest entry.
void undoLast(MainContext& context);

// Tells the undo list which catalogue is now open (SHELFWRIGHTFILE), given
// its header record, or null when it could not be opened or has none. When
// it is not the catalogue `owner` names, the list is emptied, Undo disabled
// and `owner` updated; returns true when entries were dropped.
bool UNDOCATALOGUEOPENED(MainContext& context, CatalogueIdentity& owner, const AlbumRecord* header);

}  // namespace gl::catalog

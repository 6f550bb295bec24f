// The undo list: one entry per add, save and delete, newest last, reversed
// one at a time by flipping the deleted flags the commands set.
//
// Ownership rule: the entries belong to the catalogue they were made in,
// identified by its path and the creation stamp of its header record
// (UNDOCATALOGUE, set by the first entry of an empty list). Undo checks the
// open catalogue against it first and empties the list when it differs, and
// the file commands (New, Open, Save As) check it after opening, so no entry
// ever acts on the albums of another file: a new catalogue at the same path
// has another header stamp, a copy has another path. Reopening the same
// catalogue (after a report) keeps the list. Record numbers are never reused
// within a file, so an entry whose records were purged since can only fail
// to find them: such an entry is dropped without changing anything.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/browse_context.h"

namespace gl::catalog {

inline constexpr std::uint8_t kUndoAdd = 1;        // New or Duplicate
inline constexpr std::uint8_t kUndoDuplicate = 2;  // treated like 1, never recorded
inline constexpr std::uint8_t kUndoSave = 3;
inline constexpr std::uint8_t kUndoDelete = 4;
inline constexpr std::uint8_t kUndoImport = 5;  // every album one import added, as one step

inline constexpr const char* kUndoPutCaption = "Can't Put Undo Save Record";
inline constexpr const char* kUndoOldCaption = "Can't Get Undo Old Record";
inline constexpr const char* kUndoDeleteCaption = "Can't Put Undo Delete Record";
inline constexpr const char* kUndoImportCaption = "Can't Undo Import";

// Pushes the undo entry of an import that added these albums.
void pushImportUndo(MainContext& context, std::vector<std::int32_t> added);

// Appends UNDOQUEUE's entry buffer and enables Undo.
void pushUndoEntry(MainContext& context);

// The Undo command: reverses the newest entry.
void undoLast(MainContext& context);

// The identity of the open catalogue: its path and the creation stamp of its
// header record ("" stamps when it has none). Reads the header record, then
// restores the record buffer and makes CURRENTPOINTER's record current again.
std::string catalogueIdentity(MainContext& context);

// Empties the undo list (and disables Undo) when the open catalogue is not
// the one its entries were made in; true when entries were dropped.
bool dropForeignUndoEntries(MainContext& context);

}  // namespace gl::catalog

// Opening the catalogue into the main window (OPENSHELFWRIGHT) and rereading
// it for a new sort order: both read the whole catalogue once in record
// order inside a transaction, purge flagged and untitled records for good,
// and rebuild the lists in O(n log n).
#pragma once

#include <string>

#include "catalog/browse_context.h"

namespace gl::catalog {

// OPENSHELFWRIGHT: (re)opens the catalogue named by SHELFWRIGHTFILE, records
// it in the settings file, purges it, fills the lists and tabs, selects
// "ALL" and the first row and shows it. A file that cannot be opened gives
// empty lists; what kept it closed is left in SHELFWRIGHTPROBLEM for
// offerAnotherCatalogue to say.
void OPENSHELFWRIGHT(MainContext& ctx);

// What the window's caption adds, and the question the program asks, when
// the catalogue is held by another program (SHELFWRIGHTINUSE).
inline constexpr const char* kInUseCaption = "in use by another program";
inline constexpr const char* kInUseTitle = "GrooveLedger File In Use";
std::string inUseText(const std::string& path);
// What the program says when the catalogue could not be opened
// (SHELFWRIGHTPROBLEM), with the same question.
inline constexpr const char* kNotOpenedTitle = "GrooveLedger File Not Opened";
std::string notOpenedText(const std::string& path, const std::string& problem);

// Rereads ALLQUEUE in the order LISTBYSTARS now names, purging as the open
// does; the pick lists stay as they are.
void REREADFORSORT(MainContext& ctx);

}  // namespace gl::catalog

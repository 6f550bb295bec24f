// The catalogue file commands of the File menu: New (an empty catalogue at a
// chosen path), Open (another catalogue) and Save As (a copy of the current
// catalogue, which then becomes the current one). Each ends by opening the
// chosen catalogue into the main window (OPENSHELFWRIGHT), which remembers
// it in the settings file. A file that already exists is replaced only after
// the user agrees, and Save As never copies a catalogue onto itself.
#pragma once

#include <string>

#include "catalog/browse_context.h"

namespace gl::catalog {

inline constexpr const char* kCatalogueFilter = "GrooveLedger|*.grv|ALL|*.*";
inline constexpr const char* kNewCatalogueTitle = "Create a New GrooveLedger File";
inline constexpr const char* kOpenCatalogueTitle = "Open a Different GrooveLedger File";
inline constexpr const char* kSaveCatalogueAsTitle = "Save GrooveLedger File As ...";

// The question asked before an existing file is replaced.
std::string replaceQuestion(const std::string& path);
// Said when a chosen path is longer than the catalogue's path text can hold
// (cutting it would name another file).
std::string pathTooLongText(const std::string& path);
inline constexpr const char* kSaveOntoItselfText = "A GrooveLedger file cannot be saved as itself.";

// True when both paths name one file (the same file through another
// spelling or link, or the same path when neither exists yet).
bool sameFile(const std::string& a, const std::string& b);

// The name with ".grv" added when it has no extension.
std::string withCatalogueExtension(const std::string& path);

// When the catalogue just opened is held by another program, or could not be
// opened: says so (and what is wrong with it) and offers to open another
// catalogue (Yes) or create a new one (No).
void offerAnotherCatalogue(MainContext& context);

void newCatalogue(MainContext& context);
void openCatalogue(MainContext& context);
// Open without the dialog (a recent catalogue of the File menu).
void openCatalogueAt(MainContext& context, const std::string& path);
void saveCatalogueAs(MainContext& context);

}  // namespace gl::catalog

// The catalogue file as the program declares it (SHELFWRIGHT over the record
// buffer MOV and the path SHELFWRIGHTFILE), creating an empty catalogue, and
// CHECKOPEN, the opening with recovery and warnings that the reports use.
#pragma once

#include <functional>
#include <string>

#include "catalog/browse_context.h"
#include "catalog/program_state.h"
#include "platform/desktop.h"
#include "storage/file_declaration.h"
#include "storage/file_kind.h"
#include "storage/file_ops.h"

namespace gl::catalog {

// The declaration of SHELFWRIGHT, served by `kind`.
storage::FileDeclaration makeShelfwright(ProgramState& state, storage::FileKind* kind);

// Creates an empty catalogue at SHELFWRIGHTFILE: create, open, add the
// header record (blank but for its two stamps, both now), close. Each step
// runs even after a failed one; failures are reported under "Can't Create
// File", "Can't Open New File" and "Can't Add First Record". Enables New and
// Duplicate afterwards. The catalogue is left closed.
void createEmptyCatalogue(MainContext& ctx);

// What CHECKOPEN needs of the standard warnings: the warning itself (text 1
// is the file's name; returns the button pressed) and the halt box.
struct CheckOpenWarnings {
    std::function<int(int warning, const std::string& text1)> STANDARDWARNING;
    std::function<void(const std::string& text)> halt;
};

// The standard warnings and the halt of the desktop, describing the error
// state of `errors` (the FileOps that CHECKOPEN works through).
CheckOpenWarnings standardWarnings(platform::Desktop& desktop, const storage::ErrorState& errors);

// CHECKOPEN: opens the file in the shared read-write mode when useSharedMode
// is set, else in OVERRIDEOPENMODE. A locked file (32) is sent "Recover=10"
// and opened once more; 0 and 52 count as opened; a missing file (2) is
// created when OVERRIDECREATE is 1 (unless suppressNotFound is set); 47 and
// 46 go through warnings 1 and 2 (with a key rebuild); anything left gives
// warning 30 and, when it is confirmed, the halt "Disk Error". The warnings
// that end the program do not come back here.
void CHECKOPEN(storage::FileOps& ops, storage::FileDeclaration& file, int OVERRIDECREATE, int suppressNotFound,
               int OVERRIDEOPENMODE, int useSharedMode, const CheckOpenWarnings& warnings);

}  // namespace gl::catalog

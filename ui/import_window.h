// File, "Import from Spreadsheet...": a Discogs export or any spreadsheet's
// delimited file added to the open catalogue. The window shows the first
// rows under a field choice per column (guessed from the headers; a Discogs
// export is recognised and mapped by its own columns), what the import would
// do (albums, albums already there, rows without a title, characters the
// catalogue cannot hold), and whether to skip the albums already there.
// Nothing is written before Import; the whole import is then one undo step.
#pragma once

#include "catalog/browse_context.h"
#include "platform/desktop.h"

namespace gl::ui {

inline constexpr const char* kImportTitle = "Import from Spreadsheet";

void IMPORTFROMSPREADSHEET(platform::Desktop& desktop, catalog::MainContext& ctx);

}  // namespace gl::ui

// Album, "Find Duplicates": the groups of listed albums that look the same
// (title and artist alike ignoring case, accents and a leading "The"), so a
// collector can clean up. Choosing an album and "Show" selects it in the main
// window.
#pragma once

#include "catalog/browse_context.h"
#include "platform/desktop.h"

namespace gl::ui {

inline constexpr const char* kDuplicatesTitle = "Find Duplicates";

void FINDDUPLICATES(platform::Desktop& desktop, catalog::MainContext& ctx);

}  // namespace gl::ui

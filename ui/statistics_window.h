// The collection at a glance (Reports, "Collection Statistics..."): the
// totals and one chart per tab (albums per category, media, decade of the
// copyright date and rating; value by category), each with its figures on
// hover and "Save as PNG...". The figures come from one pass over the open
// catalogue; the titles follow the field captions.
#pragma once

#include "catalog/browse_context.h"
#include "platform/desktop.h"

namespace gl::ui {

inline constexpr const char* kStatisticsTitle = "Collection Statistics";

// Gathers the figures and shows the window until the user closes it. A read
// that fails is reported under the window's title and shows no window.
void COLLECTIONSTATISTICS(platform::Desktop& desktop, catalog::MainContext& ctx);

}  // namespace gl::ui

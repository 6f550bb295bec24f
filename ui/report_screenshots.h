// Screenshot scenes of the report windows this folder builds besides the
// preview and the page range: the progress window during a run and the
// custom report options.
#pragma once

#include "platform/widgets/screenshots.h"

namespace gl::ui {

void addReportScreenshots(platform::ScreenshotCatalogue& catalogue);

}  // namespace gl::ui

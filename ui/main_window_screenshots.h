// Screenshot scenes of the main window and its start-up windows: "main"
// (the example catalogue at first start, in the scaled layout a wide screen
// gets), "main-designed" (the designed layout), "main-empty" (a new
// catalogue), "splash" and "about".
#pragma once

#include "platform/widgets/screenshots.h"

namespace gl::ui {

void addMainWindowScreenshots(platform::ScreenshotCatalogue& catalogue);

}  // namespace gl::ui

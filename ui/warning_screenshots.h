// Screenshot scenes of the standard warning boxes ("warning1" ... "warning38",
// "checkerror", "checkerror-local"), shown with sample texts and the error
// state of a failed open ("Access Denied (5)").
#pragma once

#include "platform/widgets/screenshots.h"

namespace gl::ui {

void addWarningScreenshots(platform::ScreenshotCatalogue& catalogue);

}  // namespace gl::ui

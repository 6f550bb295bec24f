// Screenshot scenes of the editing unit's windows: the find window, the notes
// and song pages, the picture window, Set Field Names, the new-file and
// how-to-add windows and the two conversion progress windows.
#pragma once

#include "platform/widgets/screenshots.h"

namespace gl::ui {

void addEditWindowScreenshots(platform::ScreenshotCatalogue& catalogue);

}  // namespace gl::ui

// Hooks the Labels and Reports menus into the main window: each item runs
// its label or report procedure (the custom report item its options window)
// with the desktop's report host, and the main window reopens the catalogue
// and rebuilds its lists afterwards. The print options live as long as the
// main window, so the custom report's ticks and sort choice are kept.
#pragma once

namespace gl::ui {

class MainWindow;

void installReportHandlers(MainWindow& mainWindow);

}  // namespace gl::ui

// Renders named windows offscreen to PNG files:
//   screenshots NAME --out FILE.png      one window
//   screenshots --list                   the names known
//   screenshots --all FOLDER             every window, as FOLDER/NAME.png
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Each layer with windows adds its scenes below with one call.
#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "messages/warning_screenshots.h"
#include "platform/dialog_units.h"
#include "platform/screenshots.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    gl::platform::installFontSubstitutions();
    gl::platform::ScreenshotCatalogue catalogue;
    gl::platform::addPlatformScreenshots(catalogue);
    gl::messages::addWarningScreenshots(catalogue);
    return gl::platform::runScreenshotCommand(catalogue, std::vector<std::string>(argv + 1, argv + argc));
}

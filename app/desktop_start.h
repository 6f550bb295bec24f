// The desktop program: started when grooveledger is given no argument, and
// the screenshot command (`grooveledger screenshot NAME --out FILE.png`,
// `--list`, `--all FOLDER`), which renders any of the program's windows
// offscreen from the one catalogue of scenes every layer adds to.
#pragma once

#include <string>
#include <vector>

#include "platform/widgets/screenshots.h"

namespace gl::app {

// Runs the main window procedure on the given catalogue, or (none given) on
// the catalogue of the last run (the example at first start); returns the
// exit status.
int runDesktop(int argc, char** argv, const std::string& catalogue);

// Every window's screenshot scenes.
void addAllScreenshots(platform::ScreenshotCatalogue& catalogue);

// `screenshot ...` with the arguments after the word; returns the exit status.
int runScreenshots(int argc, char** argv, const std::vector<std::string>& arguments);

}  // namespace gl::app

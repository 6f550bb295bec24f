// Renders named windows offscreen to PNG files, the same as
// "grooveledger screenshot":
//   screenshots NAME --out FILE.png      one window
//   screenshots --list                   the names known
//   screenshots --all FOLDER             every window, as FOLDER/NAME.png
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <string>
#include <vector>

#include "app/desktop_start.h"

int main(int argc, char** argv) {
    return gl::app::runScreenshots(argc, argv, std::vector<std::string>(argv + 1, argv + argc));
}

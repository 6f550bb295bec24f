// Where the program keeps its files. The working folder, in which
// "Example.grv" and "NewFile.grv" are looked for and created, is the user's
// data folder: $GL_WORK_DIR if set, else $XDG_DATA_HOME/grooveledger, else
// ~/.local/share/grooveledger. The settings folder is the settings service's
// ($GL_SETTINGS_DIR, else under $XDG_CONFIG_HOME). At first start the
// working folder receives a copy of the example catalogue shipped with the
// program.
#pragma once

#include <filesystem>

namespace gl::catalog {

struct StartupFolders {
    std::filesystem::path working;
    std::filesystem::path settings;
};

// The folders the environment names (not created).
StartupFolders startupFolders();

// The example catalogue shipped with the program: "Example.grv" in
// $GL_DATA_DIR, beside the program, or in the data folder beside or above
// it. Empty when there is none.
std::filesystem::path shippedExample();

// Copies the shipped example into the working folder unless a file of that
// name is already there; creates the folder. False when nothing is there
// afterwards.
bool provideExample(const std::filesystem::path& workingFolder, const std::filesystem::path& shipped);

}  // namespace gl::catalog

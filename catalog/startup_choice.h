// Which catalogue the program opens at start: the one the settings file
// names, or at first start (no name stored) the example catalogue in the
// working folder, or, when that cannot be opened, a new empty "NewFile.grv".
#pragma once

#include <filesystem>
#include <string>

#include "catalog/browse_context.h"
#include "catalog/startup_paths.h"
#include "platform/os/settings.h"

namespace gl::catalog {

// Sets SHELFWRIGHTFILE for the start. At first start the example is copied
// from `shipped` into the working folder if it is not there yet, and tried;
// true when "NewFile.grv" had to be created instead.
bool chooseStartCatalogue(MainContext& ctx, const StartupFolders& folders, const std::filesystem::path& shipped);

// The catalogue the settings file names for the start; empty at first start.
std::string storedStartCatalogue(const os::SettingsFiles& settings);

}  // namespace gl::catalog

// Where the desktop's windows keep what they remember between runs: the
// settings file, and in its [Windows] section each resizable window's size,
// position and maximised state under the window's own entry name ("Main",
// "Notes", "Songs").
#pragma once

#include <string>

#include "platform/os/settings.h"
#include "platform/widgets/window.h"

namespace gl::ui {

inline constexpr const char* kSettingsFile = "grooveledger.ini";

// Places the window as it was when last saved under that entry (nothing when
// none was saved); call before the window shows.
void restoreWindowPlace(platform::Window& window, const os::SettingsFiles& settings, const std::string& entry);
void saveWindowPlace(const platform::Window& window, const os::SettingsFiles& settings, const std::string& entry);

}  // namespace gl::ui

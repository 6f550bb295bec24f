/*
 * Reads and writes window places using one section and one file name for both directions, so a
 * place saved under an entry is found again under it.
 */
#include "ui/window_settings.h"

namespace gl::ui {

namespace {
constexpr const char* kWindowsSection = "Windows";
}  // namespace

void restoreWindowPlace(platform::Window& window, const os::SettingsFiles& settings, const std::string& entry) {
    window.restoreGeometry(settings.readEntry(kWindowsSection, entry, "", kSettingsFile));
}

void saveWindowPlace(const platform::Window& window, const os::SettingsFiles& settings, const std::string& entry) {
    settings.writeEntry(kWindowsSection, entry, window.savedGeometry(), kSettingsFile);
}

}  // namespace gl::ui

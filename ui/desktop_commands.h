// What the main window adds to its commands on a desktop: the recent
// catalogues of the File menu (the last six opened, kept in the settings
// file), Remove Graphic, the Undo item naming what it will undo, and the
// status-bar line saying what an export or import wrote where.
#pragma once

#include <string>
#include <vector>

#include "catalog/browse_context.h"
#include "interchange/conversion.h"
#include "platform/os/settings.h"
#include "platform/widgets/window.h"

namespace gl::ui {

class MainWindow;

// The recent catalogues, newest first, at most kRecentCount.
class RecentCatalogues {
public:
    explicit RecentCatalogues(const os::SettingsFiles& settings) : m_settings(settings) {}
    // Reads the list from the settings file.
    void load();
    // Puts the path first (once) and writes the list back.
    void opened(const std::string& path);
    const std::vector<std::string>& paths() const { return m_paths; }
    // The File menu's recent items show the list; unused ones are hidden.
    void showIn(platform::Window& window) const;

private:
    const os::SettingsFiles& m_settings;
    std::vector<std::string> m_paths;
};

// "Undo Save of 'Kind of Grey (Miles Davies)'", or "&Undo" with nothing to undo.
std::string undoItemText(const catalog::ProgramState& state);

// "60 albums written to /home/ann/Example.CSV"; empty when nothing was done.
std::string conversionMessage(const interchange::ConversionOutcome& outcome);

// Remove Graphic and the recent items; called by MainWindow::installHandlers.
void installDesktopCommands(MainWindow& window, RecentCatalogues& recent);

// After every event: the opened catalogue joins the recent list, the Undo
// item is renamed.
void refreshDesktopCommands(MainWindow& window, RecentCatalogues& recent);

}  // namespace gl::ui

// PICTUREMARSHAL, the main window procedure: the start-up steps, the event
// loop that dispatches every command through the dispatch table
// (main_window_dispatch.h), and the closing. MainWindow holds everything the
// main window's routines share (the MainContext they all take).
//
// To hook a unit's commands into the main window, add a call to its install
// function in MainWindow::installHandlers (main_window.cpp); see the note at
// the top of main_window_dispatch.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "catalog/browse_context.h"
#include "catalog/program_state.h"
#include "catalog/startup_paths.h"
#include "platform/catalogue_beacon.h"
#include "platform/desktop.h"
#include "platform/os/settings.h"
#include "platform/widgets/window.h"
#include "storage/file_kind.h"
#include "storage/file_ops.h"
#include "ui/backup_window.h"
#include "ui/desktop_commands.h"
#include "ui/main_view_window.h"
#include "ui/main_window_dispatch.h"

namespace gl::ui {

struct MainWindowSetup {
    storage::FileKind* catalogueKind = nullptr;  // serves SHELFWRIGHT; not owned
    catalog::StartupFolders folders;
    std::filesystem::path shippedExample;  // copied at first start; empty: none
    std::filesystem::path catalogue;       // opened instead of the last one; empty: the last one
    // The client size, in dialog units, the window opens with; absent: the
    // scaled size when the screen holds it, else the designed size.
    std::optional<QSize> clientSize;
    // The program answers a second program started on the catalogue it has
    // open by coming forward (platform/catalogue_beacon.h).
    bool answerSecondPrograms = false;
    // Backup copies of this many bytes or more show their progress.
    std::uint64_t backupProgressFrom = kBackupProgressFrom;
};

class MainWindow {
public:
    // Step 1 of the start-up: the window is built from its definition, not shown.
    MainWindow(platform::Desktop& desktop, MainWindowSetup setup);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Steps 2 to 12: help file, captions, splash, icon and layout, the
    // catalogue to open, OPENSHELFWRIGHT, focus on New, the new-file window.
    void start();
    // Waits for one event and handles it; false once the loop has ended.
    bool step();
    // Handles one event: the album shown is left first when the command
    // needs that, then the event's handler runs, then the form follows the
    // state (read-only while found albums are shown; Save on while the
    // cursor is in a field).
    void handle(const platform::Event& event);
    void runEventLoop();
    // Closes the catalogue and the window.
    void finish();

    platform::Window& window() { return *m_window; }
    platform::Desktop& desktop() { return m_desktop; }
    catalog::MainContext& context() { return *m_context; }
    catalog::ProgramState& state() { return m_state; }
    storage::FileOps& ops() { return m_ops; }
    storage::FileDeclaration& catalogue() { return m_shelfwright; }
    MainDispatch& dispatch() { return m_dispatch; }
    const os::SettingsFiles& settings() const { return m_settings; }
    bool scaledLayout() const { return m_scaled; }

private:
    void installHandlers();
    void installBrowseHandlers();
    // A field of the form gains the focus.
    void fieldGainsFocus();
    // A field's picture refused the text typed into it.
    void fieldRejected(int field);
    // The program ends (File, Exit or the close box): the album shown is
    // left as a row change would leave it; false when that failed.
    bool mayClose();
    void followState();
    // The beacon answers for the catalogue open now (none while none is).
    void answerForOpenCatalogue();


    platform::Desktop& m_desktop;
    MainWindowSetup m_setup;
    catalog::ProgramState m_state;
    storage::FileOps m_ops;
    os::SettingsFiles m_settings;
    storage::FileDeclaration m_shelfwright;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<WindowMainView> m_view;
    std::unique_ptr<catalog::MainContext> m_context;
    MainDispatch m_dispatch;
    RecentCatalogues m_recent{m_settings};
    std::unique_ptr<platform::CatalogueBeacon> m_beacon;
    bool m_scaled = false;
    bool m_formReadOnly = false;
};

// The main window procedure: start, event loop, close. Returns when the
// loop has ended (File, Exit, or the window closed).
void PICTUREMARSHAL(platform::Desktop& desktop, MainWindowSetup setup);

}  // namespace gl::ui

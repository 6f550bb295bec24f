/*
 * Keeps the desktop extras of the main window in step with the catalogue: the recent files, the
 * Undo caption, the folder for file dialogs and the export or import message. The handlers are
 * installed once, while the refresh runs after every event and so compares before it writes or
 * redraws. The recent list lives in memory, is read from the settings by load(), and is written
 * back whenever a different catalogue comes to the front.
 */
#include "ui/desktop_commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalog/edit_commands.h"
#include "catalog/file_commands.h"
#include "catalog/undo_commands.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"
#include "ui/window_settings.h"

namespace gl::ui {

using namespace gl::catalog;
using platform::Event;
using platform::EventKind;

namespace {

constexpr const char* kRecentSection = "RecentFiles";

// Entries count from 1 in the settings file, so index 0 is "File1".
std::string recentEntry(int i) { return "File" + std::to_string(i + 1); }

std::string actionWord(std::uint8_t action) {
    switch (action) {
    case kUndoAdd:
    case kUndoDuplicate: return "Add";
    case kUndoSave: return "Save";
    case kUndoDelete: return "Delete";
    default: return {};
    }
}

}  // namespace

void RecentCatalogues::load() {
    m_paths.clear();
    for (int i = 0; i < kRecentCount; ++i) {
        const std::string path = m_settings.readEntry(kRecentSection, recentEntry(i), "", kSettingsFile);
        // Blank and repeated entries are skipped and the first occurrence wins, which keeps the
        // order newest first. File1 = A, File2 blank, File3 = A, File4 = B loads as A, B.
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) m_paths.push_back(path);
    }
}

void RecentCatalogues::opened(const std::string& path) {
    // A path already in front changes nothing, so the settings file is not written again.
    if (path.empty() || (!m_paths.empty() && m_paths.front() == path)) return;
    // Removing the path before inserting it keeps it unique: A, B, C with C opened becomes C, A,
    // B. When a new path makes the list too long, the resize drops the oldest.
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > static_cast<std::size_t>(kRecentCount)) m_paths.resize(kRecentCount);
    for (int i = 0; i < kRecentCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Every slot is written, the unused ones as blanks, so that an old entry cannot come back
        // at the next load().
        m_settings.writeEntry(kRecentSection, recentEntry(i), index < m_paths.size() ? m_paths[index] : "",
                              kSettingsFile);
    }
}

void RecentCatalogues::showIn(platform::Window& window) const {
    for (int i = 0; i < kRecentCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const int item = kMenuFirstRecent + i;
        if (index < m_paths.size()) {
            // "&1 /home/ann/Music/Jazz.grv": the number is the access key.
            window.setText(item, "&" + std::to_string(i + 1) + " " + m_paths[index]);
            window.unhide(item);
        } else {
            window.hide(item);
        }
    }
}

std::string undoItemText(const ProgramState& state) {
    if (state.UNDOQUEUE.empty()) return "&Undo";
    // Queue positions count from 1, so the record count is the position of the newest entry.
    const UndoEntry& last = state.UNDOQUEUE.at(state.UNDOQUEUE.RECORDS());
    const std::string word = actionWord(last.ACTION);
    if (word.empty()) return "&Undo";
    return "&Undo " + word + " of '" + last.SORTKEY.str() + "'";
}

std::string conversionMessage(const interchange::ConversionOutcome& outcome) {
    if (outcome.result != interchange::ConversionResult::Done) return {};
    // The first record either way is the catalogue's header record, no album.
    const std::int32_t count = std::max(0, outcome.COUNT - 1);
    // A COUNT of 61 gives "60 albums" and 2 gives "1 album"; the max keeps a COUNT of 0 from
    // giving a negative number.
    const std::string albums = std::to_string(count) + (count == 1 ? " album" : " albums");
    return albums + " written to " + outcome.TARGETNAME;
}

// The handlers keep references to the context and the recent list, so both must outlive the
// dispatch table.
void installDesktopCommands(MainWindow& mw, RecentCatalogues& recent) {
    MainContext& ctx = mw.context();
    mw.dispatch().on(kMenuRemoveGraphic, EventKind::Accepted, [&ctx](const Event&) {
        // With no album shown or no picture set there is nothing to remove, and no save is made.
        if (ctx.state.CURRENTPOINTER == 0 || ctx.state.MOV.GRAPHICFILE.blank()) return;
        ctx.state.MOV.GRAPHICFILE.clear();
        static_cast<void>(SAVERECORD(ctx));  // a failed save was reported; the album keeps its picture
    });
    for (int i = 0; i < kRecentCount; ++i) {
        mw.dispatch().on(kMenuFirstRecent + i, EventKind::Accepted, [&ctx, &recent, i](const Event&) {
            const auto index = static_cast<std::size_t>(i);
            // The list is read when the item is chosen, not at installation, so the item opens
            // whatever path holds that place now.
            if (index < recent.paths().size()) openCatalogueAt(ctx, recent.paths()[index]);
        });
    }
}

void refreshDesktopCommands(MainWindow& mw, RecentCatalogues& recent) {
    platform::Window& w = mw.window();
    const std::string current = mw.state().SHELFWRIGHTFILE.str();
    // The menu and the settings are touched only when the current catalogue is not already in
    // front.
    if (recent.paths().empty() || recent.paths().front() != current) {
        recent.opened(current);
        recent.showIn(w);
    }
    // File dialogs open where this catalogue lies.
    std::error_code error;
    // The error_code form does not throw; if the path cannot be resolved, the document folder
    // stays as it was.
    const auto folder = std::filesystem::absolute(current, error).parent_path();
    if (!error) mw.desktop().setDocumentFolder(folder.string());
    const std::string undo = undoItemText(mw.state());
    // The caption is set only when it differs, which spares the menu an update after every event.
    if (w.text(kMenuUndo) != undo) w.setText(kMenuUndo, undo);
}

}  // namespace gl::ui

// The fixture of the editing, undo and find tests: a catalogue in memory, the
// view double in place of the main window, and the main window's own
// routines working on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/browse_context.h"
#include "catalog/browse_lists.h"
#include "catalog/browse_open.h"
#include "catalog/browse_selection.h"
#include "catalog/edit_commands.h"
#include "catalog/edit_support.h"
#include "catalog/find_commands.h"
#include "catalog/pick_lists.h"
#include "catalog/startup_catalogue.h"
#include "catalog/undo_commands.h"
#include "platform/scripted_answers.h"
#include "tests/catalog/edit_memory_disk.h"
#include "tests/support/main_view_double.h"
#include "tests/support/temp_dir.h"

namespace gl::catalog::testing {

// A catalogue "test.grv" holding its header record, opened into the window
// by the main window's own OPENSHELFWRIGHT.
class EditTest : public ::testing::Test {
protected:
    EditTest() {
        script.setReporter([this](const std::string& problem) { problems.push_back(problem); });
        s.SHELFWRIGHTFILE.set("test.grv");
        gl::testing::installNoWindows(ctx.routines);
        createCatalogue("test.grv");
        reopen();
    }

    // A new catalogue file with its header record, created at `stamp`.
    void createCatalogue(const std::string& path, std::int32_t stamp = 1) {
        MemoryTable& t = disk.tables[path];
        t = MemoryTable{};
        AlbumRecord header;
        header.clear();
        header.CREATEDDATE.set(80000);
        header.CREATEDTIME.set(stamp);
        t.records[t.nextNumber++].assign(header.bytes().begin(), header.bytes().end());
    }
    // Closes and opens SHELFWRIGHTFILE as the main window does.
    void reopen() {
        ops.CLOSE(shelf);
        OPENSHELFWRIGHT(ctx);
    }

    MemoryTable& table() { return disk.tables[s.SHELFWRIGHTFILE.str()]; }

    // Adds a live album directly to the file and the lists.
    std::int32_t addAlbum(const std::string& title, const std::string& artist = {}, const std::string& category = {}) {
        s.MOV.clear();
        s.MOV.TITLE.set(title);
        s.MOV.ARTIST.set(artist);
        s.MOV.CATEGORY.set(category);
        s.MOV.BUILDKEYS();
        ops.ADD(shelf);
        INSERTQUEUE(ctx);
        INSERTCATEGORY(ctx);
        INSERTARTIST(ctx);
        return ops.POINTER(shelf);
    }
    // Selects the row of the shown list and shows it, as a click would.
    void showRow(int row) {
        ctx.showRowsAgain();
        view.userSelectsRow(s, row);
        DISPLAYSELECTION(ctx);
    }
    // Selects the tab with that text as the user would.
    void showTab(const std::string& text) {
        for (int position = 1; view.tabAt(position) != 0; ++position) {
            if (view.tabText(view.tabAt(position)) != text) continue;
            view.userSelectsTab(s, view.tabAt(position));
            sheetNewSelection(ctx);
            return;
        }
        ADD_FAILURE() << "no tab " << text;
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int row = 1; row <= ctx.actList.count(); ++row) out.push_back(ctx.actList.text(row));
        return out;
    }
    std::vector<std::string> tabs() const { return view.tabTexts(); }
    int liveCount() {
        int n = 0;
        for (const auto& [number, bytes] : table().records) {
            if (number != 1 && bytes[1123] == 0) ++n;
        }
        return n;
    }
    // Captions of the error boxes shown so far.
    std::vector<std::string> errorCaptions() const {
        std::vector<std::string> out;
        for (const auto& box : script.messages()) out.push_back(box.title);
        return out;
    }
    // Answers the next find window.
    std::function<void()> findWindow(const std::string& text, bool ignoreCase) {
        return [this, text, ignoreCase] {
            s.FINDSTRING.set(text);
            s.IGNORECASE = ignoreCase ? 1 : 0;
        };
    }

    std::vector<std::string> problems;
    gl::testing::TempDir dir;
    os::SettingsFiles settings{dir.path()};
    platform::ScriptedAnswers script;
    platform::Desktop desktop{script};
    MemoryDisk disk;
    MemoryDiskKind kind{disk};
    ProgramState s;
    storage::FileOps ops;
    storage::FileDeclaration shelf = makeShelfwright(s, &kind);
    gl::testing::MainViewDouble view{desktop};
    MainContext ctx{s, ops, shelf, view, settings};
};

}  // namespace gl::catalog::testing

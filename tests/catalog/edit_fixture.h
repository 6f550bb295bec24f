// The fixture of the editing, undo and find tests: a catalogue in memory, a
// small main window with the controls the commands address, and the main
// window's own routines working on them.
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
#include "platform/test_driver.h"
#include "platform/window.h"
#include "tests/catalog/edit_memory_disk.h"
#include "tests/support/temp_dir.h"

namespace gl::catalog::testing {

template <std::size_t N>
platform::Binding bindField(Text<N>& field) {
    return platform::Binding{[&field] { return platform::Value{field.str()}; },
                             [&field](const platform::Value& v) {
                                 if (auto* t = std::get_if<std::string>(&v)) field.set(*t);
                             }};
}

// A catalogue "test.grv" holding its header record, opened into the window
// by the main window's own OPENSHELFWRIGHT.
class EditTest : public ::testing::Test {
protected:
    EditTest() {
        script.setReporter([this](const std::string& problem) { problems.push_back(problem); });
        s.SHELFWRIGHTFILE.set("test.grv");
        ctx.routines.FINDHIGHLIGHT = [](MainContext& c) { FINDHIGHLIGHT(c.state, c.window); };
        ctx.routines.DELETEPENDINGADD = [](MainContext& c) { DELETEPENDINGADD(c); };
        ctx.routines.SAVERECORD = [](MainContext& c) { return SAVERECORD(c); };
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
    std::int32_t addAlbum(const std::string& title, const std::string& artist = {},
                          const std::string& category = {}) {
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
        window->redraw(kAlbumList);
        window->selectRow(kAlbumList, row);
        DISPLAYSELECTION(ctx);
    }
    // Selects the tab with that text as the user would.
    void showTab(const std::string& text) {
        for (int position = 1; position <= window->tabCount(kSheet); ++position) {
            if (window->text(window->tabAt(kSheet, position)) != text) continue;
            window->selectTab(window->tabAt(kSheet, position));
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
    std::vector<std::string> tabs() const {
        std::vector<std::string> out;
        for (int position = 1; position <= window->tabCount(kSheet); ++position) {
            out.push_back(window->text(window->tabAt(kSheet, position)));
        }
        return out;
    }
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

    static std::unique_ptr<platform::Window> makeWindow(platform::Desktop& desktop, ProgramState& s) {
        using namespace platform;
        WindowDef def;
        def.name = "EDITTEST";
        def.modal = false;
        def.width = 420;
        def.height = 252;
        def.controls = {
            menu(kMenuAlbum, "&Album"),
            menuItem(kMenuNew, kMenuAlbum, "&New"),
            menuItem(kMenuDuplicate, kMenuAlbum, "Duplicate"),
            menuItem(kMenuDelete, kMenuAlbum, "&Delete"),
            menuItem(kMenuSave, kMenuAlbum, "&Save"),
            menuItem(kMenuUndo, kMenuAlbum, "&Undo"),
            menuItem(kMenuFind, kMenuAlbum, "&Find"),
            sheet(kSheet, 3, 3, 417, 249),
            tab(kAllTab, kSheet, "ALL"),
            button(kNewButton, 205, 20, 25, 25),
            button(kDuplicateButton, 230, 20, 25, 25),
            button(kDeleteButton, 255, 20, 25, 25),
            button(kSaveButton, 280, 20, 25, 25),
            button(kUndoButton, 305, 20, 25, 25),
            pictureBox(kCoverPicture, 0, 0, "noimage.gif"),
            listBox(kAlbumList, 9, 21, 185, 192),
            checkBox(kSortByArtist, 9, 217, "Sort by Artist:", bindNumber(s.LISTBYSTARS)),
            entry(kFirstField, 239, 63, 150, 12, "s100", bindField(s.MOV.TITLE)),
            entry(kArtistField, 239, 96, 70, 12, "s80", bindField(s.MOV.ARTIST)),
            entry(605, 355, 96, 50, 12, "s15", bindField(s.MOV.RATING)),
            entry(607, 239, 113, 70, 12, "s80", bindField(s.MOV.LOCATION)),
            entry(611, 239, 130, 70, 12, "s80", bindField(s.MOV.MEDIA)),
            entry(615, 239, 147, 70, 12, "s50", bindField(s.MOV.LABEL)),
        };
        return std::make_unique<Window>(desktop, std::move(def));
    }

    std::vector<std::string> problems;
    gl::testing::TempDir dir;
    os::SettingsFiles settings{dir.path()};
    platform::ScriptedInteraction script;
    platform::Desktop desktop{&script};
    MemoryDisk disk;
    MemoryDiskKind kind{disk};
    ProgramState s;
    storage::FileOps ops;
    storage::FileDeclaration shelf = makeShelfwright(s, &kind);
    std::unique_ptr<platform::Window> window = makeWindow(desktop, s);
    MainContext ctx{s, ops, shelf, *window, settings};
};

}  // namespace gl::catalog::testing

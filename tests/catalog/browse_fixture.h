// A main-window context over a small window holding the controls the browse
// routines address (sheet, list, picture, the commands they enable), a
// scripted desktop, and a catalogue: a real catalogue file in a temporary
// folder, or, for tests that script the engine's failures, an in-memory one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/browse_context.h"
#include "catalog/startup_catalogue.h"
#include "platform/os/os_file.h"
#include "storage/tps_kind.h"
#include "platform/test_driver.h"
#include "tests/catalog/memory_catalogue.h"
#include "tests/support/temp_dir.h"

namespace gl::testing {

struct Album {
    std::string title;
    std::string artist;
    std::string category;
    std::uint8_t deleted = 0;
};

inline catalog::AlbumRecord albumRecord(const Album& album) {
    catalog::AlbumRecord record;
    record.clear();
    record.TITLE.set(album.title);
    record.ARTIST.set(album.artist);
    record.CATEGORY.set(album.category);
    record.DELETED = album.deleted;
    record.BUILDKEYS();
    return record;
}

class BrowseFixture : public ::testing::Test {
protected:
    enum class Catalogue { File, Memory };

    explicit BrowseFixture(Catalogue catalogue = Catalogue::File)
        : inMemory(catalogue == Catalogue::Memory),
          catalogueName(inMemory ? std::string("albums.grv") : dir.file("albums.grv")),
          shelfwright(catalog::makeShelfwright(state, inMemory ? static_cast<storage::FileKind*>(&kind) : &tps)) {
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
        using namespace platform;
        WindowDef def;
        def.name = "BROWSE";
        def.width = 420;
        def.height = 252;
        def.modal = false;
        for (int item : {catalog::kMenuNew, catalog::kMenuDuplicate, catalog::kMenuSave, catalog::kMenuUndo}) {
            if (item == catalog::kMenuNew) def.controls.push_back(menu(catalog::kMenuAlbum, "&Album"));
            def.controls.push_back(menuItem(item, catalog::kMenuAlbum, "item"));
        }
        def.controls.push_back(sheet(catalog::kSheet, 3, 3, 417, 249));
        def.controls.push_back(tab(catalog::kAllTab, catalog::kSheet, "ALL"));
        for (int b = catalog::kNewButton; b <= catalog::kUndoButton; ++b) def.controls.push_back(button(b, 205, 20, 25, 25));
        def.controls.push_back(pictureBox(catalog::kCoverPicture, 0, 0, "noimage.gif"));
        def.controls.push_back(listBox(catalog::kAlbumList, 9, 21, 185, 192));
        def.controls.push_back(checkBox(catalog::kSortByArtist, 9, 217, "Sort by Artist:", bindNumber(state.LISTBYSTARS)));
        window = std::make_unique<Window>(desktop, std::move(def));
        state.SHELFWRIGHTFILE.set(catalogueName);
        ctx = std::make_unique<catalog::MainContext>(state, ops, shelfwright, *window, settings);
    }

    // A catalogue of a header record and these albums; their record numbers.
    std::vector<std::int32_t> makeCatalogue(const std::vector<Album>& albums) {
        std::vector<std::int32_t> pointers;
        catalog::AlbumRecord header;
        header.clear();
        if (inMemory) {
            kind.add(catalogueName, header);
            for (const Album& album : albums) pointers.push_back(kind.add(catalogueName, albumRecord(album)));
            return pointers;
        }
        catalog::ProgramState writer;
        writer.SHELFWRIGHTFILE.set(catalogueName);
        storage::FileDeclaration file = catalog::makeShelfwright(writer, &tps);
        storage::FileOps writing;
        writing.CREATE(file);
        writing.OPEN(file, storage::kProgramOpenMode);
        EXPECT_EQ(writing.ERRORCODE(), 0) << writing.ERROR();
        writer.MOV = header;
        writing.ADD(file);
        for (const Album& album : albums) {
            writer.MOV = albumRecord(album);
            writing.ADD(file);
            pointers.push_back(writing.POINTER(file));
        }
        writing.CLOSE(file);
        return pointers;
    }

    // Every record of the catalogue in record order (the catalogue is closed first).
    std::vector<catalog::AlbumRecord> records() {
        if (inMemory) return kind.records(catalogueName);
        if (shelfwright.state & storage::kOpen) ops.CLOSE(shelfwright);
        std::vector<catalog::AlbumRecord> out;
        catalog::ProgramState reader;
        reader.SHELFWRIGHTFILE.set(catalogueName);
        storage::FileDeclaration file = catalog::makeShelfwright(reader, &tps);
        storage::FileOps reading;
        reading.OPEN(file, storage::kProgramOpenMode);
        reading.SET(file);
        for (;;) {
            reading.NEXT(file);
            if (reading.ERRORCODE() != 0) break;
            out.push_back(reader.MOV);
        }
        reading.CLOSE(file);
        return out;
    }

    // The rows the list box shows.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int row = 1; row <= ctx->actList.count(); ++row) out.push_back(ctx->actList.text(row));
        return out;
    }
    // The texts of the sheet's tabs, in order.
    std::vector<std::string> tabs() const {
        std::vector<std::string> out;
        for (int position = 1; position <= window->tabCount(catalog::kSheet); ++position) {
            out.push_back(window->text(window->tabAt(catalog::kSheet, position)));
        }
        return out;
    }

    TempDir dir;
    const bool inMemory;
    const std::string catalogueName;
    os::SettingsFiles settings{dir.path()};
    platform::ScriptedInteraction script;
    platform::Desktop desktop{&script};
    catalog::ProgramState state;
    MemoryCatalogueKind kind;
    os::FileSystem files;
    storage::TpsFileKind tps{files};
    storage::FileOps ops;
    storage::FileDeclaration shelfwright;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<catalog::MainContext> ctx;
};

}  // namespace gl::testing

// A main-window context over the view double (no window), a scripted
// desktop, and a catalogue: a real catalogue file in a temporary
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
#include "platform/scripted_answers.h"
#include "tests/catalog/memory_catalogue.h"
#include "tests/support/main_view_double.h"
#include "tests/support/temp_dir.h"

namespace gl::testing {

// The few fields a test needs to describe an album. deleted comes last and defaults to 0, so a row
// of three texts is a live album and a fourth value of 1 flags it for the purge.
struct Album {
    std::string title;
    std::string artist;
    std::string category;
    std::uint8_t deleted = 0;
};

// The keys are derived from the title and artist, so BUILDKEYS has to run after both are set.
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

    // Members are initialized in the order they are declared, not as listed here: catalogueName
    // needs dir and inMemory, and shelfwright needs state and both file kinds. The cast gives the
    // two arms of the conditional one common pointer type.
    explicit BrowseFixture(Catalogue catalogue = Catalogue::File)
        : inMemory(catalogue == Catalogue::Memory),
          catalogueName(inMemory ? std::string("albums.grv") : dir.file("albums.grv")),
          shelfwright(catalog::makeShelfwright(state, inMemory ? static_cast<storage::FileKind*>(&kind) : &tps)) {
        // A problem the script reports fails the running test but does not stop it.
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
        state.SHELFWRIGHTFILE.set(catalogueName);
        ctx = std::make_unique<catalog::MainContext>(state, ops, shelfwright, view, settings);
        installNoWindows(ctx->routines);
    }

    // A catalogue of a header record and these albums; their record numbers.
    std::vector<std::int32_t> makeCatalogue(const std::vector<Album>& albums) {
        // The header's record number is left out, so pointers[i] belongs to albums[i].
        std::vector<std::int32_t> pointers;
        catalog::AlbumRecord header;
        header.clear();
        if (inMemory) {
            kind.add(catalogueName, header);
            for (const Album& album : albums) pointers.push_back(kind.add(catalogueName, albumRecord(album)));
            return pointers;
        }
        // The file is written through its own state and FileOps, so the fixture's record buffer
        // and error code stay untouched until the test opens the catalogue.
        catalog::ProgramState writer;
        writer.SHELFWRIGHTFILE.set(catalogueName);
        storage::FileDeclaration file = catalog::makeShelfwright(writer, &tps);
        storage::FileOps writing;
        writing.CREATE(file);
        writing.OPEN(file, storage::kProgramOpenMode);
        EXPECT_EQ(writing.ERRORCODE(), 0) << writing.ERROR();
        // ADD takes the record from writer.MOV, so that is filled before each call. The header
        // goes in first and is therefore the first record read back.
        writer.MOV = header;
        writing.ADD(file);
        for (const Album& album : albums) {
            writer.MOV = albumRecord(album);
            writing.ADD(file);
            // The record number is read right after its ADD, before the next one moves the
            // position.
            pointers.push_back(writing.POINTER(file));
        }
        writing.CLOSE(file);
        return pointers;
    }

    // Every record of the catalogue in record order (the catalogue is closed first).
    std::vector<catalog::AlbumRecord> records() {
        if (inMemory) return kind.records(catalogueName);
        // Afterwards the fixture's file is closed, so a test that goes on working with the
        // catalogue has to open it again.
        if (shelfwright.state & storage::kOpen) ops.CLOSE(shelfwright);
        std::vector<catalog::AlbumRecord> out;
        catalog::ProgramState reader;
        reader.SHELFWRIGHTFILE.set(catalogueName);
        storage::FileDeclaration file = catalog::makeShelfwright(reader, &tps);
        storage::FileOps reading;
        reading.OPEN(file, storage::kProgramOpenMode);
        // SET places the reader before the first record in record order, and each NEXT then loads
        // one into reader.MOV.
        reading.SET(file);
        for (;;) {
            reading.NEXT(file);
            // Reaching the end is reported as an error too, so any non-zero code ends the walk.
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
    std::vector<std::string> tabs() const { return view.tabTexts(); }

    // Declared first, so it is destroyed last and the folder outlasts the members that use files
    // in it.
    TempDir dir;
    const bool inMemory;
    const std::string catalogueName;
    os::SettingsFiles settings{dir.path()};
    platform::ScriptedAnswers script;
    platform::Desktop desktop{script};
    catalog::ProgramState state;
    MemoryCatalogueKind kind;
    os::FileSystem files;
    storage::TpsFileKind tps{files};
    storage::FileOps ops;
    storage::FileDeclaration shelfwright;
    MainViewDouble view{desktop};
    // Made in the constructor body once the catalogue name is set, and declared last so that it is
    // destroyed before the state, view and settings it was given.
    std::unique_ptr<catalog::MainContext> ctx;
};

}  // namespace gl::testing

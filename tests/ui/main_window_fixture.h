// A main window over real catalogue files in a temporary folder, with a
// scripted desktop (the splash closes by itself once the window is ready).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/startup_catalogue.h"
#include "platform/os/fault_plan.h"
#include "platform/os/os_file.h"
#include "platform/widgets/test_driver.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"
#include "ui/main_window.h"

namespace gl::testing {

struct TestAlbum {
    std::string title;
    std::string artist;
    std::string category;
    std::string lentTo = {};
    std::string lendDate = {};  // as stored: the date serial in digits
};

class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture() {
        script.setReporter([](const std::string& problem) { ADD_FAILURE() << problem; });
        folders = catalog::StartupFolders{dir.path() / "work", dir.path() / "settings"};
    }

    // Writes a catalogue of a header record and the albums.
    void writeCatalogue(const std::filesystem::path& path, const std::vector<TestAlbum>& albums) {
        std::filesystem::create_directories(path.parent_path());
        catalog::ProgramState state;
        state.SHELFWRIGHTFILE.set(path.string());
        storage::FileDeclaration file = catalog::makeShelfwright(state, &kind);
        storage::FileOps ops;
        ops.CREATE(file);
        ops.OPEN(file, storage::kProgramOpenMode);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        state.MOV.clear();
        ops.ADD(file);
        for (const TestAlbum& album : albums) {
            state.MOV.clear();
            state.MOV.TITLE.set(album.title);
            state.MOV.ARTIST.set(album.artist);
            state.MOV.CATEGORY.set(album.category);
            state.MOV.LENTTO.set(album.lentTo);
            state.MOV.LENDDATE.set(album.lendDate);
            state.MOV.BUILDKEYS();
            ops.ADD(file);
        }
        ops.CLOSE(file);
    }

    // Builds the main window and runs its start-up.
    void start(std::filesystem::path shipped = {}, std::optional<QSize> clientSize = QSize(424, 256)) {
        ui::MainWindowSetup setup;
        setup.catalogueKind = &kind;
        setup.folders = folders;
        setup.shippedExample = std::move(shipped);
        setup.clientSize = clientSize;
        setup.backupProgressFrom = backupProgressFrom;
        main = std::make_unique<ui::MainWindow>(desktop, std::move(setup));
        main->context().routines.NEWFILEOPENED = [this](catalog::MainContext&) { ++newFileWindows; };
        main->context().routines.PRESSADD = [this](catalog::MainContext&) { ++pressAddWindows; };
        main->start();
    }

    // Posts the event and runs the loop until it has been handled (the
    // window's own first events come before it).
    void deliver(const platform::Event& event) {
        main->window().post(event);
        while (const auto next = main->window().waitEvent()) {
            main->dispatch().dispatch(*next);
            if (*next == event) return;
        }
        ADD_FAILURE() << "the loop ended before the event was handled";
    }
    // The next event the loop delivers that is not about the window itself.
    std::optional<platform::Event> nextControlEvent() {
        while (const auto next = main->window().waitEvent()) {
            if (next->control != 0) return next;
        }
        return std::nullopt;
    }

    std::vector<std::string> rows() {
        std::vector<std::string> out;
        const auto& list = main->context().actList;
        for (int row = 1; row <= list.count(); ++row) out.push_back(list.text(row));
        return out;
    }

    TempDir dir;
    // Backup copies from this size on show their progress window.
    std::uint64_t backupProgressFrom = ui::kBackupProgressFrom;
    catalog::StartupFolders folders;
    platform::ScriptedInteraction script;
    platform::Desktop desktop{script};
    os::FaultPlan faults;  // none unless a test plans some
    os::FileSystem files{&faults};
    storage::TpsFileKind kind{files};
    std::unique_ptr<ui::MainWindow> main;
    int newFileWindows = 0;
    int pressAddWindows = 0;
};

}  // namespace gl::testing

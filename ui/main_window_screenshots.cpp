/*
 * Registers named screenshot scenes; a scene is a function that builds its window when it is run,
 * brings it to the state to be shown and passes the widget to the grab callback. Main window
 * scenes open a catalogue in a temporary folder, so nothing carries over from one scene to the
 * next. When such a scene has a command, the command opens a dialog, and the grab happens inside
 * that dialog's modal run. The progress windows are filled by hand with sample values, and the
 * splash and about windows are built from their definitions alone.
 */
#include "ui/main_window_screenshots.h"

#include <QDialog>
#include <QTemporaryDir>
#include <fstream>
#include <optional>

#include "catalog/startup_paths.h"
#include "platform/code_page.h"
#include "platform/os/date_serial.h"
#include "platform/os/os_file.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"
#include "storage/tps_kind.h"
#include "catalog/backups.h"
#include "ui/about.h"
#include "ui/backup_window.h"
#include "ui/duplicates_window.h"
#include "ui/import_window.h"
#include "ui/key_build_window.h"
#include "ui/loans_window.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"
#include "ui/splash.h"
#include "ui/statistics_window.h"

namespace gl::ui {

namespace {

using platform::Desktop;
using platform::ScreenshotCatalogue;
using platform::ScriptedInteraction;

// Gives null when the desktop's interaction is not a scripted one, so callers test the result
// before they use it.
ScriptedInteraction* scriptOf(Desktop& desktop) { return dynamic_cast<ScriptedInteraction*>(&desktop.interaction()); }

// The main window at its first start in fresh folders, with or without the
// shipped example, in the size given (or the one the screen calls for).
// A command of the main window on the example catalogue opens a dialog; the
// dialog is grabbed instead of the main window.
using MainCommand = std::function<void(Desktop&, MainWindow&)>;

// The scene holds copies of all three arguments, because it can run long after this call has
// returned.
ScreenshotCatalogue::Scene mainScene(bool withExample, std::optional<QSize> clientSize, MainCommand command = {}) {
    return [withExample, clientSize, command](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
        // Locals are destroyed in reverse order, so the folder, declared first, is deleted only
        // after the window and the file objects that work in it are gone.
        QTemporaryDir folder;
        if (!folder.isValid()) return;
        const std::filesystem::path root = platform::toOsPath(folder.path());
        os::FileSystem files;
        storage::TpsFileKind kind(files);
        MainWindowSetup setup;
        // The setup holds only a pointer; kind, and the files object it was built on, must outlive
        // the window and are therefore declared before it.
        setup.catalogueKind = &kind;
        setup.folders = catalog::StartupFolders{root / "work", root / "settings"};
        if (withExample) setup.shippedExample = catalog::shippedExample();
        setup.clientSize = clientSize;
        MainWindow window(desktop, std::move(setup));
        window.start();
        ScriptedInteraction* script = scriptOf(desktop);
        // Without a scripted interaction nothing would close the command's dialog, so the command
        // is then left out and the main window itself is grabbed.
        if (command && script) {
            // The handler must be in place before the command runs, because the command does not
            // return while its dialog is open. Rejecting the dialog after the grab is what lets
            // the command come back.
            script->driveModal([&grab](QDialog& dialog) {
                dialog.resize(dialog.size());
                grab(dialog);
                dialog.reject();
            });
            command(desktop, window);
        } else {
            grab(*window.window().widget());
        }
        // Both branches end here, while the temporary folder still exists.
        window.finish();
    };
}

// A window of its own loop, grabbed when it opens.
ScreenshotCatalogue::Scene windowScene(std::function<platform::WindowDef()> definition) {
    // The definition is built when the scene runs, not when it is registered.
    return [definition](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
        platform::Window window(desktop, definition());
        // Taking one event first lets the window open before it is grabbed; if the loop yields no
        // event, no picture is made.
        if (window.waitEvent()) grab(*window.widget());
    };
}

}  // namespace

void addMainWindowScreenshots(ScreenshotCatalogue& catalogue) {
    // Adding 0.5 before the cast rounds to the nearest unit: 424 * 1.55 = 657.2 gives 657, and 256
    // * 1.55 = 396.8 gives 397.
    const QSize scaled(static_cast<int>(kDesignedWidth * kScale + 0.5),
                       static_cast<int>(kDesignedHeight * kScale + 0.5));
    catalogue.add("main", "the main window on the example catalogue at first start, on a wide screen",
                  mainScene(true, scaled));
    // A width of 424 divided by 429 is below 1, so by the rule of wantsScaledLayout this size
    // stays with the designed layout.
    catalogue.add("main-designed", "the main window in the designed layout",
                  mainScene(true, QSize(kDesignedWidth, kDesignedHeight)));
    catalogue.add("main-empty", "the main window on a new, empty catalogue", mainScene(false, scaled));
    catalogue.add("statistics", "the collection statistics window on the example catalogue",
                  mainScene(true, scaled, [](Desktop& desktop, MainWindow& window) {
                      COLLECTIONSTATISTICS(desktop, window.context());
                  }));
    catalogue.add("loans", "the loans window on the example catalogue",
                  mainScene(true, scaled, [](Desktop& desktop, MainWindow& window) {
                      LOANSWINDOW(desktop, window.context(), os::nowStamp().date);
                  }));
    catalogue.add("lend", "the lend window on the album shown in the example catalogue",
                  mainScene(true, scaled, [](Desktop& desktop, MainWindow& window) {
                      LENDWINDOW(desktop, window.context(), os::nowStamp().date);
                  }));
    catalogue.add("duplicates", "the find duplicates window on the example catalogue",
                  mainScene(true, scaled,
                            [](Desktop& desktop, MainWindow& window) { FINDDUPLICATES(desktop, window.context()); }));
    catalogue.add("import", "the import from spreadsheet window on a small file, over the example catalogue",
                  mainScene(true, scaled, [](Desktop& desktop, MainWindow& window) {
                      // The folder lives until the end of this lambda, so the sheet is still there
                      // while the import reads it.
                      QTemporaryDir folder;
                      const std::string sheet = platform::toOsPath(folder.path()) + "/albums.csv";
                      // The unnamed stream is destroyed at the end of the statement, which writes
                      // out and closes the file before the import opens it. Semicolons separate
                      // the columns, so a price such as 12,50 stays one value. The accented
                      // letters are UTF-8 bytes; a hex escape swallows any hex digit after it, so
                      // a name with a letter from a to f there needs its string split.
                      std::ofstream(sheet, std::ios::binary)
                          << "Album;Band;Year;Genre;Shelf;Price Paid;Notes\n"
                             "Homog\xC3\xA9nic;Bj\xC3\xB6rk;1997;Pop;A2;12,50;Signed\n"
                             "Kind of Blue;Miles Davis;1959;Jazz;B1;9,99;\n"
                             "Na\xC3\xAFve Melody;The Heads;1983;Rock;C4;5,00;Cut-out sleeve\n";
                      // Set before the import starts, so that the path is ready when the import
                      // asks for a file.
                      if (ScriptedInteraction* script = scriptOf(desktop)) script->answerFileDialog(sheet);
                      IMPORTFROMSPREADSHEET(desktop, window.context());
                  }));
    catalogue.add("restore", "File > Restore from Backup... with two backups of the example catalogue",
                  mainScene(true, scaled, [](Desktop&, MainWindow& window) {
                      const std::string current = window.state().SHELFWRIGHTFILE.str();
                      const auto folder = catalog::defaultBackupFolder(std::filesystem::path(current).parent_path());
                      // Read once, so both backup ages count back from the same instant.
                      const auto now = std::chrono::system_clock::now();
                      std::filesystem::path made;
                      // The older backup is made first. The two times lie 49 hours and 55 minutes
                      // apart, so they fall on different dates. The results are dropped: a backup
                      // that fails does not stop the scene.
                      for (const auto at : {now - std::chrono::hours(50), now - std::chrono::minutes(5)}) {
                          (void)catalog::makeBackup(os::FileSystem{}, {current, folder, at}, made);
                      }
                      // Hands the menu command straight to the window's own event handler, after
                      // the backups exist for the dialog to list.
                      window.handle(platform::Event{platform::EventKind::Accepted, catalog::kMenuRestoreBackup});
                  }));
    catalogue.add("keybuild", "the progress window (KEYBUILD) of the key build at an open",
                  [](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
                      KeyBuildProgress progress(desktop);
                      // Sample text only; no keys are built in this scene.
                      progress.show("CREATEDKEY, GIVENTOKEY, DATEGIVENKEY and 16 more keys, over 1063 albums");
                      grab(*progress.window().widget());
                      progress.window().close();
                  });
    catalogue.add("backupcopy", "the progress window (BACKUPCOPY) of a long backup copy, 42% done",
                  [](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
                      BackupCopyProgress progress(desktop, 0, "Backing up the catalogue before its first change:",
                                                  "/home/pat/Music/GrooveLedger/Albums.grv");
                      // Calling the progress callback by hand stands in for a running copy: 42 of
                      // 100 is the 42% in the picture.
                      progress.callback()(42, 100);
                      grab(*progress.window()->widget());
                  });
    catalogue.add("splash", "the splash window (FILMSPLASH)", windowScene(splashDefinition));
    // The lambda supplies the address argument, since windowScene takes a function without
    // parameters.
    catalogue.add("about", "the about window (ABOUTSHELFWRIGHT)",
                  windowScene([] { return aboutDefinition(kDefaultMakerAddress); }));
}

}  // namespace gl::ui

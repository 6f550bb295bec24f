#include "ui/main_window_screenshots.h"

#include <QTemporaryDir>
#include <optional>

#include "catalog/startup_paths.h"
#include "platform/os/os_file.h"
#include "platform/test_driver.h"
#include "platform/window.h"
#include "storage/tps_kind.h"
#include "ui/about.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"
#include "ui/splash.h"

namespace gl::ui {

namespace {

using platform::Desktop;
using platform::ScreenshotCatalogue;

// The main window at its first start in fresh folders, with or without the
// shipped example, in the size given (or the one the screen calls for).
ScreenshotCatalogue::Scene mainScene(bool withExample, std::optional<QSize> clientSize) {
    return [withExample, clientSize](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
        QTemporaryDir folder;
        if (!folder.isValid()) return;
        const std::filesystem::path root = folder.path().toStdString();
        os::FileSystem files;
        storage::TpsFileKind kind(files);
        MainWindowSetup setup;
        setup.catalogueKind = &kind;
        setup.folders = catalog::StartupFolders{root / "work", root / "settings"};
        if (withExample) setup.shippedExample = catalog::shippedExample();
        setup.clientSize = clientSize;
        MainWindow window(desktop, std::move(setup));
        window.start();
        grab(*window.window().widget());
        window.finish();
    };
}

// A window of its own loop, grabbed when it opens.
ScreenshotCatalogue::Scene windowScene(std::function<platform::WindowDef()> definition) {
    return [definition](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
        platform::Window window(desktop, definition());
        if (window.waitEvent()) grab(*window.widget());
    };
}

}  // namespace

void addMainWindowScreenshots(ScreenshotCatalogue& catalogue) {
    const QSize scaled(static_cast<int>(kDesignedWidth * kScale + 0.5), static_cast<int>(kDesignedHeight * kScale + 0.5));
    catalogue.add("main", "the main window on the example catalogue at first start, on a wide screen",
                  mainScene(true, scaled));
    catalogue.add("main-designed", "the main window in the designed layout",
                  mainScene(true, QSize(kDesignedWidth, kDesignedHeight)));
    catalogue.add("main-empty", "the main window on a new, empty catalogue", mainScene(false, scaled));
    catalogue.add("splash", "the splash window (FILMSPLASH)", windowScene(splashDefinition));
    catalogue.add("about", "the about window (ABOUTSHELFWRIGHT)",
                  windowScene([] { return aboutDefinition(kDefaultMakerAddress); }));
}

}  // namespace gl::ui

#include "app/desktop_start.h"

#include <QApplication>
#include <cstdlib>

#include "catalog/startup_paths.h"
#include "messages/warning_screenshots.h"
#include "platform/desktop.h"
#include "platform/dialog_units.h"
#include "platform/os/os_file.h"
#include "reports/preview.h"
#include "reports/report_screenshots.h"
#include "storage/tps_kind.h"
#include "ui/main_window.h"
#include "ui/edit_screenshots.h"
#include "ui/main_window_screenshots.h"

namespace gl::app {

int runDesktop(int argc, char** argv, const std::string& catalogue) {
    QApplication application(argc, argv);
    application.setApplicationName("GrooveLedger");
    platform::installFontSubstitutions();
    platform::Desktop desktop;
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    ui::MainWindowSetup setup;
    setup.catalogueKind = &kind;
    setup.folders = catalog::startupFolders();
    setup.shippedExample = catalog::shippedExample();
    if (!catalogue.empty()) setup.catalogue = std::filesystem::absolute(catalogue);
    ui::PICTUREMARSHAL(desktop, std::move(setup));
    return 0;
}

void addAllScreenshots(platform::ScreenshotCatalogue& catalogue) {
    platform::addPlatformScreenshots(catalogue);
    messages::addWarningScreenshots(catalogue);
    ui::addMainWindowScreenshots(catalogue);
    ui::addEditWindowScreenshots(catalogue);
    reports::addPreviewScreenshots(catalogue);
    reports::addReportScreenshots(catalogue);
}

int runScreenshots(int argc, char** argv, const std::vector<std::string>& arguments) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    platform::installFontSubstitutions();
    platform::ScreenshotCatalogue catalogue;
    addAllScreenshots(catalogue);
    return platform::runScreenshotCommand(catalogue, arguments);
}

}  // namespace gl::app

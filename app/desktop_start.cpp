/*
 * Starts the two modes that need Qt: the interactive main window and the offscreen screenshot
 * command. Each creates its own QApplication first and then sets the program font. The desktop
 * path settles which catalogue is wanted and asks whether a running program has it open before it
 * builds any storage or window objects. The screenshot path gathers the scenes of each layer into
 * one catalogue and lets the platform's command pick from it.
 */
#include "app/desktop_start.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "catalog/startup_choice.h"
#include "catalog/startup_paths.h"
#include "platform/catalogue_beacon.h"
#include "ui/warning_screenshots.h"
#include "platform/desktop.h"
#include "platform/widgets/qt_interaction.h"
#include "platform/dialog_units.h"
#include "platform/os/os_file.h"
#include "ui/report_preview.h"
#include "ui/report_screenshots.h"
#include "storage/tps_kind.h"
#include "ui/main_window.h"
#include "ui/edit_screenshots.h"
#include "ui/main_window_screenshots.h"

namespace gl::app {

namespace {

// One font for every window: the stock ones (menus, message boxes, file
// dialogs, the lists of loans and statistics) as well as those built from
// definitions, which name it themselves.
void useProgramFont() {
    platform::installFontSubstitutions();
    QApplication::setFont(platform::qtFont(platform::FontSpec{}));
}

}  // namespace

int runDesktop(int argc, char** argv, const std::string& catalogue) {
    QApplication application(argc, argv);
    application.setApplicationName("GrooveLedger");
    ui::MainWindowSetup setup;
    setup.folders = catalog::startupFolders();
    // The path is made absolute and normalized so that its spelling does not depend on the folder
    // the program was started from: ../music/a.grv given in /home/x becomes /home/music/a.grv.
    if (!catalogue.empty()) setup.catalogue = std::filesystem::absolute(catalogue).lexically_normal();
    // A program already running on this catalogue comes forward instead.
    const std::string wanted = !setup.catalogue.empty()
                                   ? setup.catalogue.string()
                                   : catalog::storedStartCatalogue(os::SettingsFiles(setup.folders.settings));
    // With no name given and none stored there is nothing to ask about, and the start goes on. Any
    // answer but NoneRunning ends this process with status 0.
    if (!wanted.empty() && platform::askToComeForward(wanted) != platform::ForwardAnswer::NoneRunning) {
        std::fprintf(stderr, "grooveledger: %s is open in GrooveLedger already; that window was brought forward\n",
                     wanted.c_str());
        return 0;
    }
    useProgramFont();
    platform::QtInteraction real;
    platform::Desktop desktop(real);
    os::FileSystem files;
    // The kind works through `files`, and the setup holds only a pointer to the kind, so both must
    // outlive the main window call below.
    storage::TpsFileKind kind(files);
    setup.catalogueKind = &kind;
    setup.shippedExample = catalog::shippedExample();
    setup.answerSecondPrograms = true;
    ui::PICTUREMARSHAL(desktop, std::move(setup));
    return 0;
}

void addAllScreenshots(platform::ScreenshotCatalogue& catalogue) {
    platform::addPlatformScreenshots(catalogue);
    ui::addWarningScreenshots(catalogue);
    ui::addMainWindowScreenshots(catalogue);
    ui::addEditWindowScreenshots(catalogue);
    ui::addPreviewScreenshots(catalogue);
    ui::addReportScreenshots(catalogue);
}

int runScreenshots(int argc, char** argv, const std::vector<std::string>& arguments) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before this. The final 0 in setenv keeps a value the environment already has.
    QApplication application(argc, argv);
    useProgramFont();
    platform::ScreenshotCatalogue catalogue;
    addAllScreenshots(catalogue);
    return platform::runScreenshotCommand(catalogue, arguments);
}

}  // namespace gl::app

/*
 * Ties menu items to report procedures. A chosen item builds a fresh ReportContext over one shared
 * ReportMenu, runs its procedure with it, and then reopens the catalogue. The handlers own that
 * shared object jointly, so the host and the options outlast the function that installs them.
 */
#include "ui/report_menu.h"

#include <memory>
#include <string>

#include "catalog/browse_open.h"
#include "ui/custom_options_window.h"
#include "ui/report_host.h"
#include "reports/labels.h"
#include "reports/list_reports.h"
#include "reports/report_procedures.h"
#include "ui/main_window.h"

namespace gl::ui {
namespace {

using platform::Event;
using platform::EventKind;

// What the report procedures share while the main window runs.
struct ReportMenu {
    explicit ReportMenu(MainWindow& window) : main(window), host(window.desktop(), window.ops()) {}

    reports::ReportContext context() {
        return reports::ReportContext{main.state(), reports::CatalogueFile{main.ops(), main.catalogue(), used}, options,
                                      host};
    }

    MainWindow& main;
    DesktopReportHost host;
    reports::ReportOptions options;
    std::int32_t used = 0;  // SHELFWRIGHT::USED
};

}  // namespace

void installReportHandlers(MainWindow& mainWindow) {
    auto menu = std::make_shared<ReportMenu>(mainWindow);
    MainDispatch& d = mainWindow.dispatch();
    auto runProcedure = [menu](const std::string& name) {
        reports::ReportContext context = menu->context();
        reports::runReportProcedure(context, name);
        catalog::OPENSHELFWRIGHT(menu->main.context());
    };
    // Item numbers run on from the first label's, in the order labelLayoutNames() gives: the third
    // name gets kMenuFirstLabel + 2. The menu must list its items in that same order.
    int item = catalog::kMenuFirstLabel;
    for (const std::string& name : reports::labelLayoutNames()) {
        d.on(item++, EventKind::Accepted, [runProcedure, name](const Event&) { runProcedure(name); });
    }
    item = catalog::kMenuTitleList;
    for (const std::string& name : reports::listReportNames()) {
        d.on(item++, EventKind::Accepted, [runProcedure, name](const Event&) { runProcedure(name); });
    }
    d.on(catalog::kMenuCustomReport, EventKind::Accepted, [menu](const Event&) {
        reports::ReportContext context = menu->context();
        CUSTOMOPTIONS(menu->main.desktop(), context);
        // A CANCELPRINT of 1 skips the reopening; with other values the catalogue is reopened as
        // after the listed reports.
        if (menu->options.CANCELPRINT != 1) catalog::OPENSHELFWRIGHT(menu->main.context());
    });
}

}  // namespace gl::ui

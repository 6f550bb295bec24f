/*
 * Connects the menu items for statistics, loans, import, duplicates and lending to the windows
 * that do the work, and shows the overdue count on request. The handlers hold references to the
 * main window's desktop and context, so those must outlive the dispatch entries.
 */
#include "ui/collection_handlers.h"

#include "platform/os/date_serial.h"
#include "ui/duplicates_window.h"
#include "ui/import_window.h"
#include "ui/loans_window.h"
#include "ui/main_window.h"
#include "ui/statistics_window.h"

namespace gl::ui {

using platform::Event;
using platform::EventKind;

void installCollectionHandlers(MainWindow& mw) {
    MainDispatch& d = mw.dispatch();
    catalog::MainContext& ctx = mw.context();
    platform::Desktop& desktop = mw.desktop();
    d.on(catalog::kMenuStatistics, EventKind::Accepted,
         [&desktop, &ctx](const Event&) { COLLECTIONSTATISTICS(desktop, ctx); });
    // The date is taken from the clock when the item is chosen, not at installation, and the
    // lending handler does the same.
    d.on(catalog::kMenuLoans, EventKind::Accepted,
         [&desktop, &ctx](const Event&) { LOANSWINDOW(desktop, ctx, ctx.clock().date); });
    d.on(catalog::kMenuImportSpreadsheet, EventKind::Accepted,
         [&desktop, &ctx](const Event&) { IMPORTFROMSPREADSHEET(desktop, ctx); });
    d.on(catalog::kMenuFindDuplicates, EventKind::Accepted,
         [&desktop, &ctx](const Event&) { FINDDUPLICATES(desktop, ctx); });
    d.on(catalog::kMenuLend, EventKind::Accepted,
         [&desktop, &ctx](const Event&) { LENDWINDOW(desktop, ctx, ctx.clock().date); });
}

void announceOverdueLoans(MainWindow& mw) { showOverdueCount(mw.context(), mw.context().clock().date); }

}  // namespace gl::ui

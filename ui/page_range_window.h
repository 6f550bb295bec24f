// Page range selection: PRINTPAGES asks, before a report run lays out its
// pages, whether every page or only a range of page numbers is wanted, in
// the window "Choose Pages to Print". The answer goes to PRINTOK,
// PRINTPROPFROM and PRINTPROPTO, which the report hands to the print
// services: pages outside the range are still laid out and numbered, but not
// kept.
#pragma once

#include <cstdint>

#include "platform/desktop.h"
#include "platform/window_definition.h"
#include "reports/report_options.h"

namespace gl::ui {

// Control numbers of the window PRINTPAGE.
enum PrintPageControl : int {
    kPrintPageTitle = 1,
    kPrintPageGroupFrame = 2,
    kPrintPageChoice = 3,  // option group: 1 = All Pages, 2 = Range
    kPrintPageAllPages = 4,
    kPrintPageRange = 5,
    kPrintPageFromPage = 6,
    kPrintPageToPage = 7,
    kPrintPageOk = 8,
    kPrintPageCancel = 9,
    kPrintPageFromLabel = 10,  // "From:" and "To:" before the two boxes
    kPrintPageToLabel = 11,
};

// The locals of PRINTPAGES that the window's controls are bound to.
struct PrintPageLocals {
    std::int32_t choice = 1;
    std::uint8_t ALLPAGES = 1;
    std::int32_t FROMPAGE = 0;
    std::int32_t TOPAGE = 0;
};

// The definition of window PRINTPAGE, bound to locals.
platform::WindowDef printPageWindow(PrintPageLocals& locals);

// Shows the window and sets answer from the user's choice.
void PRINTPAGES(platform::Desktop& desktop, reports::PageRangeAnswer& answer);

}  // namespace gl::ui

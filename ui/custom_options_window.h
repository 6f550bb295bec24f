// CUSTOMOPTIONS, the window "Set Custom Report Options": tick boxes for the
// eighteen printable items, the sort choice over the current captions, and
// the range bounds picked from the values of the sort field or typed. Print
// runs the custom report. The ticks and the sort choice stay between uses;
// the range starts blank every time.
#pragma once

#include "platform/desktop.h"
#include "platform/window_definition.h"
#include "reports/report_style.h"
#include "reports/run_loop.h"

namespace gl::ui {

// Control numbers of the window OPTIONS.
enum CustomOptionsControl : int {
    kOptionsHeading = 1,
    kOptionsFieldsText = 2,
    kOptionsSortByText = 3,
    kOptionsSortBy = 4,
    kOptionsRangeText = 5,
    kOptionsFromText = 6,
    kOptionsRangeLow = 7,
    kOptionsToText = 8,
    kOptionsRangeHigh = 9,
    kOptionsPrint = 10,
    kOptionsCancel = 11,
    kOptionsFirstTick = 20,         // the 18 tick boxes in window order (PRINTTITLE first)
    kOptionsFirstTickCaption = 40,  // the captions beside the first 16
};

// The definition of OPTIONS bound to the options, with the captions beside
// the tick boxes. The drop-downs' lists are given to the live window.
platform::WindowDef customOptionsWindow(reports::ReportOptions& options, const reports::Captions& captions);

void CUSTOMOPTIONS(platform::Desktop& desktop, reports::ReportContext& context);

}  // namespace gl::ui

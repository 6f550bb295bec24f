/*
 * Registers two picture scenes, each building a window from sample values and handing its widget
 * to the grab callback. The scenes capture nothing, so each sets up its own data whenever it is
 * called, and fills the window before waiting for an event.
 */
#include "ui/report_screenshots.h"

#include "catalog/startup_captions.h"
#include "platform/widgets/window.h"
#include "ui/custom_options_window.h"
#include "ui/report_host.h"
#include "reports/run_loop.h"

namespace gl::ui {

using namespace gl::platform;
using namespace gl::reports;

void addReportScreenshots(ScreenshotCatalogue& catalogue) {
    catalogue.add("progress", "the progress window (PROGRESSWINDOW) a quarter through a report run",
                  [](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
                      int thermometer = 24;
                      Window window(desktop, progressWindow(thermometer));
                      window.setCaption("Generating Report");
                      window.setText(kProgressPctText, percentText(thermometer));
                      // Grabs only after an event has arrived; if the wait yields none, no picture
                      // is taken.
                      if (window.waitEvent()) grab(*window.widget());
                  });
    catalogue.add("custom-options", "Set Custom Report Options (OPTIONS) with a few items ticked",
                  [](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
                      catalog::ProgramState state;
                      catalog::fillDefaultCaptions(state);
                      // Slots run from 1 up to and including kCaptionCount, so slot 0 is left as
                      // it was; the window below takes its captions from FIELD, not DEF.
                      for (int slot = 1; slot <= catalog::kCaptionCount; ++slot)
                          state.FIELD[static_cast<std::size_t>(slot)] = state.DEF[static_cast<std::size_t>(slot)];
                      ReportOptions options;
                      options.PRINTTITLE = 1;
                      options.PRINTSTAR1 = 1;
                      options.PRINTVALUE = 1;
                      options.PRINTBIGREVIEW = 1;
                      options.CUSTOMKEY = "Artist";
                      Window window(desktop, customOptionsWindow(options, state.FIELD));
                      if (window.waitEvent()) grab(*window.widget());
                  });
}

}  // namespace gl::ui

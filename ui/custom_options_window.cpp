/*
 * Lets the user choose the fields, sort order and range of the custom report, then runs it. The
 * window definition binds its controls directly to the report options in the context, so choices
 * land there without a copying step. The event loop rebuilds the range values whenever the sort
 * field is used, runs the report on Print, and records a cancel in CANCELPRINT.
 */
#include "ui/custom_options_window.h"

#include "catalog/browse_context.h"
#include "platform/widgets/window.h"
#include "reports/custom_report.h"

namespace gl::ui {

using namespace gl::platform;
using namespace gl::reports;

namespace {

// A tick names its option by pointer to member, so the table can be constant and is tied to a
// particular ReportOptions only when the window is defined.
struct Tick {
    std::uint8_t ReportOptions::*option;
    int slot;          // caption slot; 0 for a tick with its own text
    const char* text;  // when slot is 0
    int x;
    int y;
};

// Window order: the first column, then the second.
const Tick kTicks[] = {
    {&ReportOptions::PRINTTITLE, 1, nullptr, 15, 50},      {&ReportOptions::PRINTSTAR1, 3, nullptr, 15, 65},
    {&ReportOptions::PRINTSTAR2, 4, nullptr, 15, 80},      {&ReportOptions::PRINTSTAR3, 5, nullptr, 15, 95},
    {&ReportOptions::PRINTCATEGORY, 2, nullptr, 15, 110},  {&ReportOptions::PRINTREVIEW, 6, nullptr, 15, 125},
    {&ReportOptions::PRINTRATING, 15, nullptr, 15, 140},   {&ReportOptions::PRINTLOCATION, 9, nullptr, 15, 155},
    {&ReportOptions::PRINTDIRECTOR, 13, nullptr, 15, 170}, {&ReportOptions::PRINTPRODUCER, 12, nullptr, 15, 185},
    {&ReportOptions::PRINTLENGTH, 7, nullptr, 80, 50},     {&ReportOptions::PRINTVALUE, 8, nullptr, 80, 65},
    {&ReportOptions::PRINTDATE, 10, nullptr, 80, 80},      {&ReportOptions::PRINTCONDITION, 11, nullptr, 80, 95},
    {&ReportOptions::PRINTCUSTOM1, 17, nullptr, 80, 110},  {&ReportOptions::PRINTCUSTOM2, 18, nullptr, 80, 125},
    {&ReportOptions::PRINTBIGREVIEW, 0, "Notes", 80, 170}, {&ReportOptions::PRINTCAST, 0, "Songs", 80, 185},
};

constexpr Rgb kNavy{0, 0, 128};

using FieldListSource = catalog::PickListSource<catalog::FieldEntry, &catalog::FieldEntry::FIELD>;
using RangeListSource = catalog::PickListSource<catalog::CustomEntry, &catalog::CustomEntry::QUEUEKEY>;

}  // namespace

WindowDef customOptionsWindow(ReportOptions& options, const Captions& captions) {
    WindowDef def;
    def.name = "OPTIONS";
    def.caption = "Set Custom Report Options";
    def.centred = true;
    def.width = 320;
    def.height = 215;
    def.font = FontSpec{"MS Sans Serif", 8, false, false};
    def.icon = "jnotes.ico";
    def.controls = {
        text(kOptionsHeading, 80, 5, "Select Options for Printing")
            .withFont(FontSpec{"MS Sans Serif", 14, true, false})
            .withColour(kNavy),
        text(kOptionsFieldsText, 15, 33, "Select Fields to print:")
            .withFont(FontSpec{"MS Sans Serif", 8, true, false})
            .withColour(kNavy),
        text(kOptionsSortByText, 170, 33, "Sort By:"),
        combo(kOptionsSortBy, 170, 45, 130, 12, "s40", bindText(options.CUSTOMKEY, kCustomKeyWidth)),
        text(kOptionsRangeText, 170, 70, "Select printing Range")
            .withFont(FontSpec{"MS Sans Serif", 8, true, false})
            .withColour(kNavy),
        text(kOptionsFromText, 170, 88, "Print from:"),
        combo(kOptionsRangeLow, 170, 100, 130, 12, "s80", bindText(options.RANGELOW, kRangeWidth)).asEditable(),
        text(kOptionsToText, 170, 118, "To:"),
        combo(kOptionsRangeHigh, 170, 130, 130, 12, "s80", bindText(options.RANGEHIGH, kRangeWidth)).asEditable(),
        button(kOptionsPrint, 180, 165, 40, 20, "Print").withIcon("print.ico"),
        button(kOptionsCancel, 250, 165, 40, 20, "Cancel").withIcon("cancel.ico"),
    };
    // The position in kTicks fixes the control numbers: PRINTTITLE at 0 gets tick 20 and caption
    // 40, PRINTCUSTOM2 at 15 gets 35 and 55. The two ticks with their own text stand last, at 36
    // and 37, so the captions stay numbered without a gap. Reordering the table renumbers the
    // controls.
    int number = 0;
    for (const Tick& tick : kTicks) {
        def.controls.push_back(checkBox(kOptionsFirstTick + number, tick.x, tick.y, tick.text ? tick.text : "",
                                        bindNumber(options.*tick.option)));
        // A slot tick has an empty label of its own; its caption is a separate bold text 17 units
        // to the right, taken from the current captions.
        if (tick.slot) {
            def.controls.push_back(
                text(kOptionsFirstTickCaption + number, tick.x + 17, tick.y, printedCaption(captions, tick.slot))
                    .withFont(FontSpec{"MS Sans Serif", 8, true, false}));
        }
        ++number;
    }
    return def;
}

void CUSTOMOPTIONS(Desktop& desktop, ReportContext& context) {
    ReportOptions& options = context.options;
    // Both sources read the live queues and are declared before the window, so they are destroyed
    // after it. The two range boxes share one source and therefore offer the same values.
    const FieldListSource sortChoices(context.state.FIELDQUEUE);
    const RangeListSource rangeValues(context.state.CUSTOMQUEUE);
    Window window(desktop, customOptionsWindow(options, context.state.FIELD));
    window.setListSource(kOptionsSortBy, &sortChoices);
    window.setListSource(kOptionsRangeLow, &rangeValues);
    window.setListSource(kOptionsRangeHigh, &rangeValues);
    window.setIcon("jnotes.ico");
    // The cancel flag from an earlier use is cleared here, and the bounds are blanked before the
    // redraw so that the boxes show them empty. CUSTOMKEY is left alone, which is how the sort
    // choice survives from one use to the next.
    options.CANCELPRINT = 0;
    options.RANGELOW.clear();
    options.RANGEHIGH.clear();
    window.redraw();

    // close() does not leave this loop by itself; after Print or Cancel the loop ends when
    // waitEvent returns no event.
    while (const std::optional<Event> event = window.waitEvent()) {
        // Closing the window by its frame counts as a cancel, the same as the Cancel button.
        if (event->kind == EventKind::CloseWindow) {
            options.CANCELPRINT = 1;
            break;
        }
        // Every event of the sort box except the opening one refills CUSTOMQUEUE for the chosen
        // field. The range boxes read that queue through rangeValues, so they are redrawn
        // afterwards to show the new values.
        if (event->control == kOptionsSortBy && event->kind != EventKind::OpenWindow) {
            buildCustomQueue(context);
            window.redraw(kOptionsRangeLow, kOptionsRangeHigh);
            continue;
        }
        if (event->kind != EventKind::Accepted) continue;
        if (event->control == kOptionsPrint) {
            // The report runs while the window is still open, with the options as the bound
            // controls left them.
            CUSTOMREPORT2(context);
            window.close();
        } else if (event->control == kOptionsCancel) {
            options.CANCELPRINT = 1;
            window.close();
        }
    }
}

}  // namespace gl::ui

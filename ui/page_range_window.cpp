/*
 * Runs the page range window and turns the user's choice into an answer for the report. The
 * controls write into a local struct, which the event loop reads when an option is chosen or Print
 * is pressed. The page bounds reach the caller's answer only on Print, so PRINTOK has to be
 * checked before they are used.
 */
#include "ui/page_range_window.h"

#include "platform/widgets/window.h"

namespace gl::ui {

using namespace gl::platform;
using namespace gl::reports;

// The controls are bound to locals, so the struct must outlive any window built from this
// definition.
WindowDef printPageWindow(PrintPageLocals& locals) {
    WindowDef def;
    def.name = "PRINTPAGE";
    def.caption = "Choose Pages to Print";
    def.centred = true;
    def.width = 150;
    def.height = 130;
    def.icon = "jnotes.ico";
    def.closeBox = true;
    def.controls = {
        text(kPrintPageTitle, 15, 10, "Choose Print Range")
            .withFont(FontSpec{"MS Sans Serif", 14, true, false})
            .withColour(Rgb{0, 0, 128}),
        group(kPrintPageGroupFrame, 15, 30, 120, 74, "Print Range"),
        optionGroup(kPrintPageChoice, 15, 30, 120, 74, bindNumber(locals.choice)),
        // The range's boxes stand under their choice, each with its label.
        optionButton(kPrintPageAllPages, kPrintPageChoice, 20, 40, 55, 12).withText("All Pages"),
        optionButton(kPrintPageRange, kPrintPageChoice, 20, 54, 55, 12).withText("Range"),
        text(kPrintPageFromLabel, 32, 70, "From:", 26, 10),
        entry(kPrintPageFromPage, 60, 69, 40, 12, "n6", bindNumber(locals.FROMPAGE)),
        text(kPrintPageToLabel, 32, 86, "To:", 26, 10),
        entry(kPrintPageToPage, 60, 85, 40, 12, "n6", bindNumber(locals.TOPAGE)),
        button(kPrintPageOk, 38, 110, 35, 14, "Print").asDefault(),
        button(kPrintPageCancel, 78, 110, 35, 14, "Cancel"),
    };
    return def;
}

void PRINTPAGES(Desktop& desktop, PageRangeAnswer& answer) {
    PrintPageLocals locals;
    Window window(desktop, printPageWindow(locals));
    // Switches the labels together with their boxes, so that all four look available or
    // unavailable as one.
    const auto enableRange = [&window](bool on) {
        for (int control : {kPrintPageFromLabel, kPrintPageFromPage, kPrintPageToLabel, kPrintPageToPage}) {
            on ? window.enable(control) : window.disable(control);
        }
    };
    // All Pages is the choice at the start, so the range boxes begin disabled.
    enableRange(false);
    locals.ALLPAGES = 1;
    locals.choice = 1;
    locals.FROMPAGE = 0;
    locals.TOPAGE = 0;
    answer.PRINTOK = 0;  // any way out but Print is a cancel

    while (const std::optional<Event> event = window.waitEvent()) {
        // Leaves with PRINTOK still 0 and the page bounds untouched.
        if (event->kind == EventKind::CloseWindow) break;
        if (event->kind != EventKind::Accepted) continue;
        switch (event->control) {
        case kPrintPageChoice:
            // The option group has already stored its number in choice: 2 gives ALLPAGES 0 and
            // enables the boxes, 1 gives ALLPAGES 1 and disables them.
            locals.ALLPAGES = locals.choice == 1 ? 1 : 0;
            enableRange(locals.ALLPAGES == 0);
            break;
        case kPrintPageOk:
            answer.PRINTOK = 1;
            // All Pages is reported as -1 in both bounds, whatever the boxes hold. With Range,
            // From 3 and To 7 are passed on as 3 and 7.
            if (locals.ALLPAGES == 1) {
                answer.PRINTPROPFROM = -1;
                answer.PRINTPROPTO = -1;
            } else {
                answer.PRINTPROPFROM = locals.FROMPAGE;
                answer.PRINTPROPTO = locals.TOPAGE;
            }
            window.close();
            break;
        case kPrintPageCancel:
            answer.PRINTOK = 0;
            window.close();
            break;
        default: break;
        }
    }
}

}  // namespace gl::ui

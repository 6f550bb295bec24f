/*
 * Runs the find window over two fields of the program state. The definition binds the entry and
 * the check box to FINDSTRING and IGNORECASE, so GETFINDSTRING copies nothing out of the window
 * and returns nothing: the outcome is left in the state, where a blank FINDSTRING stands for a
 * cancelled find.
 */
#include "ui/find_window.h"

#include "platform/widgets/window.h"
#include "ui/main_window_bindings.h"

namespace gl::ui {

platform::WindowDef findWindowDefinition(catalog::ProgramState& s) {
    using namespace platform;
    WindowDef def;
    def.name = "GETFINDSTRING";
    def.caption = "Find Matching Entries";
    def.icon = "jnotes.ico";
    def.width = 202;
    def.height = 72;
    def.centred = true;
    def.controls = {
        text(kFindPrompt, 8, 11, "&Find what:"),
        // Twenty characters show; the entry scrolls over all thirty.
        entry(kFindText, 52, 9, 95, 12, "s30", bindFixedText(s.FINDSTRING)),
        checkBox(kFindIgnoreCase, 52, 28, "&Ignore Upper/Lower Case", bindNumber(s.IGNORECASE)),
        button(kFindOk, 153, 8, 42, 14, "&OK").asDefault(),
        button(kFindCancel, 153, 26, 42, 14, "&Cancel"),
    };
    return def;
}

void GETFINDSTRING(platform::Desktop& desktop, catalog::ProgramState& s) {
    platform::Window window(desktop, findWindowDefinition(s));
    while (const auto event = window.waitEvent()) {
        using platform::EventKind;
        if (event->kind == EventKind::OpenWindow) window.focus(kFindText);
        const bool cancelled = (event->kind == EventKind::Accepted && event->control == kFindCancel) ||
                               event->kind == EventKind::CloseWindow;
        // Cleared before the window is closed, so the text typed so far does not outlive a Cancel;
        // IGNORECASE is left alone.
        if (cancelled) s.FINDSTRING.clear();
        if (cancelled || (event->kind == EventKind::Accepted && event->control == kFindOk)) window.close();
    }
}

}  // namespace gl::ui

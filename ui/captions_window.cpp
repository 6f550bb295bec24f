/*
 * Builds and runs the window where the user renames the catalogue's fields. The entries are bound
 * straight to the captions in the program state, so typing changes them there without a separate
 * copying step; the buttons decide whether they are reset or written to the settings.
 */
#include "ui/captions_window.h"

#include "catalog/captions_names.h"
#include "platform/widgets/window.h"

namespace gl::ui {

platform::WindowDef captionsWindowDefinition(catalog::ProgramState& s) {
    using namespace platform;
    WindowDef def;
    def.name = "CUSTOMNAMES";
    def.caption = "Set Field Names";
    def.width = 350;
    def.height = 224;
    def.centred = true;
    def.controls = {
        text(kCaptionsHeading, 123, 4, "Set Field Names"),
        text(2, 10, 29, "Default Name"),
        text(3, 85, 29, "Custom Name"),
        text(4, 195, 29, "Default Name"),
        text(5, 272, 29, "Custom Name"),
    };
    // Slots count from 1 and index the arrays directly. The first nine fill the left column and
    // the rest the right, 16 units apart: slot 9 lands at y 171, slot 10 starts again at 43. The
    // control numbers have room for 19 slots before entry 30 + slot would collide with the OK
    // button at 50.
    for (int slot = 1; slot <= catalog::kCaptionCount; ++slot) {
        const bool left = slot <= 9;
        const int y = 43 + 16 * ((left ? slot : slot - 9) - 1);
        const auto index = static_cast<std::size_t>(slot);
        const std::size_t width = catalog::captionWidth(slot);
        def.controls.push_back(text(kFirstDefaultText + slot, left ? 16 : 195, y, s.DEF[index]));
        // The same width goes into the entry's picture and its binding, so both agree on the
        // caption's length.
        def.controls.push_back(entry(kFirstCaptionEntry + slot, left ? 81 : 269, y, 60, 10, "s" + std::to_string(width),
                                     bindText(s.FIELD[index], width)));
    }
    def.controls.push_back(button(kCaptionsOk, 236, 201, 35, 14, "OK").asDefault());
    def.controls.push_back(button(kCaptionsReset, 152, 201, 67, 14, "Reset to Defaults"));
    def.controls.push_back(button(kCaptionsCancel, 103, 202, 36, 14, "Cancel"));
    return def;
}

void CUSTOMNAMES(platform::Desktop& desktop, catalog::ProgramState& s, const os::SettingsFiles& settings) {
    platform::Window window(desktop, captionsWindowDefinition(s));
    while (const auto event = window.waitEvent()) {
        using platform::EventKind;
        switch (event->kind) {
        case EventKind::OpenWindow: window.focus(kFirstCaptionEntry + 1); break;
        case EventKind::GainFocus: window.redraw(); break;
        case EventKind::Rejected:
            desktop.beep();
            window.redraw();
            window.focus(event->control);
            break;
        case EventKind::Accepted:
            if (event->control == kCaptionsReset) {
                // The reset changes the bound captions behind the entries, so a redraw is needed
                // to show them.
                catalog::resetCaptions(s);
                window.redraw();
            } else if (event->control == kCaptionsOk) {
                catalog::writeCaptions(s, settings);
                window.close();
            } else if (event->control == kCaptionsCancel) {
                window.close();
            }
            break;
        default: break;
        }
    }
}

}  // namespace gl::ui

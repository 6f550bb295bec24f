/*
 * Reads the two home-page addresses and runs the about window. The maker's address passed to the
 * window serves twice, as the caption of the link button and as the page that button opens, so
 * what the user reads is where the browser goes.
 */
#include "ui/about.h"

#include "platform/widgets/window.h"

namespace gl::ui {

HomePages homePages(const os::SettingsFiles& settings) {
    return HomePages{
        settings.readEntry("HomePages", "GrooveLedger", kDefaultProductAddress, "grooveledger.ini"),
        settings.readEntry("HomePages", "Quillon", kDefaultMakerAddress, "grooveledger.ini"),
    };
}

platform::WindowDef aboutDefinition(const std::string& makerAddress) {
    using namespace platform;
    WindowDef def;
    def.name = "ABOUTSHELFWRIGHT";
    def.caption = "About Groove Ledger";
    def.icon = "jnotes.ico";
    def.width = 240;
    def.height = 160;
    def.centred = true;
    def.controls = {
        panel(1, 5, 5, 230, 132),
        text(2, 10, 12, "Groove Ledger v5.1").withFont(FontSpec{"Ariel", 14, true}).withColour(Rgb{0, 0, 128}),
        pictureBox(3, 15, 35, "quillon.gif"),
        text(4, 129, 60, "Quillon Software").withFont(FontSpec{"MS Sans Serif", 8, true}),
        button(kAboutLink, 53, 110, 150, -1, makerAddress)
            .withFont(FontSpec{"MS Sans Serif", 12, true})
            .withColour(Rgb{255, 0, 0}),
        text(7, 58, 133, "Catalogue software for music collectors."),
        button(kAboutOk, 105, 142, -1, -1, "OK").asDefault(),
    };
    return def;
}

// The loop has no break: closing the window on OK is what makes waitEvent come back empty and ends
// it, the same way out as the close box. The link branch leaves the window open, so the loop
// carries on.
void ABOUTSHELFWRIGHT(platform::Desktop& desktop, const std::string& makerAddress) {
    platform::Window window(desktop, aboutDefinition(makerAddress));
    while (const auto event = window.waitEvent()) {
        if (event->kind != platform::EventKind::Accepted) continue;
        if (event->control == kAboutOk) window.close();
        if (event->control == kAboutLink) desktop.openWebAddress(makerAddress);
    }
}

}  // namespace gl::ui

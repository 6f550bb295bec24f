/*
 * Builds two information windows as plain data and shows each in an event loop of its own. A
 * definition function fills a WindowDef without touching the desktop; the show function for the
 * same window hands it to runUntilOk, which owns the window until its events run out. Both
 * definitions must give their closing button the number kInformationOk, since that is the one
 * control the loop reacts to.
 */
#include "ui/file_command_windows.h"

#include "platform/widgets/window.h"

namespace gl::ui {

namespace {

void runUntilOk(platform::Desktop& desktop, platform::WindowDef definition) {
    platform::Window window(desktop, std::move(definition));
    while (const auto event = window.waitEvent()) {
        if (event->kind == platform::EventKind::Accepted && event->control == kInformationOk) window.close();
    }
}

}  // namespace

platform::WindowDef newFileOpenedDefinition() {
    using namespace platform;
    WindowDef def;
    def.name = "NEWFILEOPENED";
    def.caption = "New File Opened";
    def.icon = "jnotes.ico";
    def.width = 202;
    def.height = 180;
    def.centred = true;
    def.controls.push_back(
        text(1, 10, 6, "First Time User").withFont(FontSpec{"Ariel", 14, true}).withColour(Rgb{255, 0, 0}));
    const char* lines[] = {
        "A New GrooveLedger File was opened using the name",
        "'NewFile.grv'.  ",
        "If you would like to rename this file, use the",
        "File Menu command 'Save GrooveLedger File As..'",
        "and give the file a different name.",
        "If you would like to open an existing file, use the",
        "File Menu command 'Open GrooveLedger File'.",
        "When you open this program in the future, it will",
        "automatically open the last GrooveLedger file you used.",
    };
    // The heading is control 1, so the lines take 2 to 10. Line numbers have to stay below
    // kInformationOk (20), which the button uses.
    int number = 2;
    // Nine lines, 14 units apart, start at 28 and end with one at 140; a tenth would start at 154
    // and run into the button at 158.
    int y = 28;
    for (const char* line : lines) {
        def.controls.push_back(text(number++, 10, y, line));
        y += 14;
    }
    def.controls.push_back(button(kInformationOk, 81, 158, 40, 14, "&OK").asDefault());
    return def;
}

platform::WindowDef pressAddDefinition() {
    using namespace platform;
    WindowDef def;
    def.name = "PRESSADD";
    def.caption = "How to Add Album Entries";
    def.icon = "jnotes.ico";
    def.width = 155;
    def.height = 65;
    def.centred = true;
    def.controls = {
        text(1, 10, 12, "Please press ADD to enter a new Album."),
        button(kInformationOk, 57, 40, 40, 14, "&OK").asDefault(),
    };
    return def;
}

void NEWFILEOPENED(platform::Desktop& desktop) { runUntilOk(desktop, newFileOpenedDefinition()); }
void PRESSADD(platform::Desktop& desktop) { runUntilOk(desktop, pressAddDefinition()); }

}  // namespace gl::ui

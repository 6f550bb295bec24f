/*
 * Edits one long text field of the album record in a window of its own, with the same two
 * templates serving both pages. One template builds the definition and binds the text box to the
 * field; the other runs the event loop and undoes the typing on Cancel. Edits land in the record
 * buffer at once, so the caller has to save the album when the result is true.
 */
#include "ui/notes_window.h"

#include "platform/widgets/window.h"
#include "ui/main_window_bindings.h"
#include "ui/window_settings.h"

namespace gl::ui {

namespace {

// N is deduced from the field and becomes the text box's limit, so the limit follows the field's
// declared width. The controls are bound to album and field, which must outlive the window.
template <std::size_t N>
platform::WindowDef textPage(const std::string& name, const std::string& caption, catalog::AlbumRecord& album,
                             catalog::Text<N>& field) {
    using namespace platform;
    WindowDef def;
    def.name = name;
    def.caption = caption;
    def.icon = "jnotes.ico";
    def.width = 230;
    def.height = 147;
    def.centred = true;
    def.resizable = true;
    def.escapeButton = kPageCancel;
    // The two buttons span 70 to 160, so their middle is 115, half of the width of 230.
    def.controls = {
        text(kPageTitle, 10, 5, "", 210, 12)
            .withPicture("s80")
            .bound(bindFixedText(album.TITLEKEY))
            .withFont(FontSpec{"MS Sans Serif", 10})
            .withColour(Rgb{0, 0, 128}),
        panel(kPagePanel, 5, 20, 220, 105),
        textBox(kPageText, 10, 25, 210, 95, bindFixedText(field), static_cast<int>(N))
            .withFont(FontSpec{"MS Sans Serif", 8}),
        // OK and Cancel share the middle the single OK had.
        button(kPageOk, 70, 129, 40, 14, "OK").asDefault(),
        button(kPageCancel, 120, 129, 40, 14, "Cancel"),
    };
    return def;
}

template <std::size_t N>
bool runTextPage(platform::Desktop& desktop, const os::SettingsFiles& settings, const std::string& placeEntry,
                 platform::WindowDef definition, catalog::Text<N>& field) {
    using namespace platform;
    // Copied before the window exists, because typing overwrites the field itself.
    const catalog::Text<N> before = field;
    Window window(desktop, std::move(definition));
    window.setAnchors(kPageTitle, 0, kGrowWidth);
    window.setAnchors(kPagePanel, kPageText, kGrowWidth | kGrowHeight);
    window.setAnchors(kPageOk, kPageCancel, kFollowBottom | kFollowCentre);
    window.fixLayoutSize();
    // Restored after the anchors are set, so that they already apply when a saved size differs
    // from the designed one.
    restoreWindowPlace(window, settings, placeEntry);
    // Starts as true so that leaving by the close box, which does not touch it, keeps the text.
    bool kept = true;
    while (const auto event = window.waitEvent()) {
        if (event->kind == EventKind::OpenWindow) window.focus(kPageText);
        if (event->kind == EventKind::Accepted && (event->control == kPageOk || event->control == kPageCancel)) {
            kept = event->control == kPageOk;
            saveWindowPlace(window, settings, placeEntry);
            window.close();
        }
        if (event->kind == EventKind::CloseWindow) saveWindowPlace(window, settings, placeEntry);
    }
    // Puts back the whole field, once the loop has ended and no more typing can reach it.
    if (!kept) field = before;
    return kept;
}

}  // namespace

platform::WindowDef notesPageDefinition(catalog::AlbumRecord& album) {
    return textPage("COMMENTWINDOW", "GrooveLedger Notes Page", album, album.CONTENTS);
}

platform::WindowDef songPageDefinition(catalog::AlbumRecord& album) {
    return textPage("SONGSWINDOW", "GrooveLedger Song Page", album, album.SONGS);
}

bool COMMENTWINDOW(platform::Desktop& desktop, const os::SettingsFiles& settings, catalog::AlbumRecord& album) {
    // The definition and the last argument must name the same field; otherwise Cancel would
    // restore one field while the edits stayed in another.
    return runTextPage(desktop, settings, "Notes", notesPageDefinition(album), album.CONTENTS);
}

bool SONGSWINDOW(platform::Desktop& desktop, const os::SettingsFiles& settings, catalog::AlbumRecord& album) {
    // An entry name of its own keeps this page's size and place apart from those of the notes
    // page.
    return runTextPage(desktop, settings, "Songs", songPageDefinition(album), album.SONGS);
}

}  // namespace gl::ui

#include "ui/notes_window.h"

#include "platform/window.h"
#include "ui/main_window_bindings.h"

namespace gl::ui {

namespace {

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
    def.controls = {
        text(kPageTitle, 10, 5, "", 210, 12)
            .withPicture("s80")
            .bound(bindFixedText(album.TITLEKEY))
            .withFont(FontSpec{"MS Sans Serif", 10})
            .withColour(Rgb{0, 0, 128}),
        panel(kPagePanel, 5, 20, 220, 105),
        textBox(kPageText, 10, 25, 210, 95, bindFixedText(field), static_cast<int>(N))
            .withFont(FontSpec{"MS Sans Serif", 8}),
        button(kPageOk, 100, 129, -1, -1, "OK").asDefault(),
    };
    return def;
}

void runTextPage(platform::Desktop& desktop, platform::WindowDef definition) {
    platform::Window window(desktop, std::move(definition));
    while (const auto event = window.waitEvent()) {
        if (event->kind == platform::EventKind::OpenWindow) window.focus(kPageText);
        if (event->kind == platform::EventKind::Accepted && event->control == kPageOk) window.close();
    }
}

}  // namespace

platform::WindowDef notesPageDefinition(catalog::AlbumRecord& album) {
    return textPage("COMMENTWINDOW", "GrooveLedger Notes Page", album, album.CONTENTS);
}

platform::WindowDef songPageDefinition(catalog::AlbumRecord& album) {
    return textPage("SONGSWINDOW", "GrooveLedger Song Page", album, album.SONGS);
}

void COMMENTWINDOW(platform::Desktop& desktop, catalog::AlbumRecord& album) {
    runTextPage(desktop, notesPageDefinition(album));
}

void SONGSWINDOW(platform::Desktop& desktop, catalog::AlbumRecord& album) {
    runTextPage(desktop, songPageDefinition(album));
}

}  // namespace gl::ui

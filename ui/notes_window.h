// The notes page (COMMENTWINDOW) and the song page (SONGSWINDOW): one window
// layout over two fields of the album record buffer, MOV.CONTENTS (3000
// characters) and MOV.SONGS (5000). The title line shows MOV.TITLEKEY; the
// text box writes what is typed straight into the field, cut to its width,
// line breaks kept. OK or the close box keeps the text; Cancel or Escape puts
// the field back as it was. The windows can be resized (the text box grows)
// and remember their size and place in the settings file.
#pragma once

#include <string>

#include "catalog/album_record.h"
#include "platform/desktop.h"
#include "platform/os/settings.h"
#include "platform/window_definition.h"

namespace gl::ui {

enum TextPageControl : int { kPageTitle = 1, kPagePanel = 2, kPageText = 3, kPageOk = 4, kPageCancel = 5 };

platform::WindowDef notesPageDefinition(catalog::AlbumRecord& album);
platform::WindowDef songPageDefinition(catalog::AlbumRecord& album);

// True when the text was kept (the main window then saves the album); false
// after Cancel, with the field as it was.
bool COMMENTWINDOW(platform::Desktop& desktop, const os::SettingsFiles& settings, catalog::AlbumRecord& album);
bool SONGSWINDOW(platform::Desktop& desktop, const os::SettingsFiles& settings, catalog::AlbumRecord& album);

}  // namespace gl::ui

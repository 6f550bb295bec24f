// The notes page (COMMENTWINDOW) and the song page (SONGSWINDOW): one window
// layout over two fields of the album record buffer, MOV.CONTENTS (3000
// characters) and MOV.SONGS (5000). The title line shows MOV.TITLEKEY; the
// text box writes what is typed straight into the field, cut to its width,
// line breaks kept. There is no Cancel: OK or the close box returns, and the
// main window then saves the album.
#pragma once

#include <string>

#include "catalog/album_record.h"
#include "platform/desktop.h"
#include "platform/window_definition.h"

namespace gl::ui {

enum TextPageControl : int { kPageTitle = 1, kPagePanel = 2, kPageText = 3, kPageOk = 4 };

platform::WindowDef notesPageDefinition(catalog::AlbumRecord& album);
platform::WindowDef songPageDefinition(catalog::AlbumRecord& album);

void COMMENTWINDOW(platform::Desktop& desktop, catalog::AlbumRecord& album);
void SONGSWINDOW(platform::Desktop& desktop, catalog::AlbumRecord& album);

}  // namespace gl::ui

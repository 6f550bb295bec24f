// VIEWGRAPHIC, the picture window: the cover picture named by
// MOV.GRAPHICFILE at its natural size, with an OK button centred under it.
// The window is sized from the picture (at least 100 x 60 units for the
// picture area, plus 30 for the button row); the record is only read.
// Also the graphic-file dialog of the main window's New Graphic command.
#pragma once

#include <string>

#include "catalog/album_record.h"
#include "platform/desktop.h"
#include "platform/window_definition.h"

namespace gl::ui {

enum GraphicControl : int { kGraphicImage = 1, kGraphicOk = 2 };

inline constexpr const char* kGraphicDialogTitle = "Pick a Graphic File";
// Every picture kind the program shows comes first, then each kind alone.
inline constexpr const char* kGraphicFilter =
    "All pictures|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.pcx;*.wmf;*.ico|PNG|*.png|JPEG|*.jpg;*.jpeg|Gif|*.GIF|"
    "Bitmap|*.BMP|Paintbrush|*.PCX|Windows Metafile|*.WMF|Icon|*.ICO|ALL|*.*";

// Window size and button place for a picture of width x height units. An odd
// width puts the button half a unit to the left (the half is dropped).
struct GraphicLayout {
    int width = 0;
    int height = 0;
    int buttonX = 0;
    int buttonY = 0;
    bool operator==(const GraphicLayout&) const = default;
};
GraphicLayout graphicLayout(int pictureWidth, int pictureHeight);

platform::WindowDef graphicWindowDefinition();
// Builds the window for the album's picture, laid out, not yet waiting.
void layOutGraphicWindow(platform::Window& window, const catalog::AlbumRecord& album);
void VIEWGRAPHIC(platform::Desktop& desktop, const catalog::AlbumRecord& album);

// The graphic-file dialog on MOV.GRAPHICFILE; true when the user chose a file.
bool pickGraphicFile(platform::Desktop& desktop, catalog::AlbumRecord& album);

}  // namespace gl::ui

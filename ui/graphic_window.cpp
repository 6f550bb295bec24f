/*
 * Shows an album's cover picture in a window sized around it, and lets the user pick the file for
 * that picture. The definition holds only placeholder positions; layOutGraphicWindow loads the
 * picture, measures it, shrinks it if needed and passes the size to graphicLayout, which does the
 * arithmetic without needing a window. Only pickGraphicFile changes the record, and only after the
 * chosen path has passed its check.
 */
#include "ui/graphic_window.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/widgets/window.h"

namespace gl::ui {

namespace {

constexpr int kMinimumWidth = 100;
constexpr int kMinimumHeight = 60;
constexpr int kButtonRow = 30;
constexpr int kButtonWidth = 30;
constexpr int kButtonHeight = 14;

}  // namespace

// A 200 x 150 picture gives a 200 x 180 window with the button at 85, 158. With no picture (0 x 0)
// the minimums apply: 100 x 90, button at 35, 68.
GraphicLayout graphicLayout(int pictureWidth, int pictureHeight) {
    const int w = std::max(pictureWidth, kMinimumWidth);
    const int h = std::max(pictureHeight, kMinimumHeight);
    return GraphicLayout{w, h + kButtonRow, w / 2 - kButtonWidth / 2, h + 8};
}

platform::WindowDef graphicWindowDefinition() {
    using namespace platform;
    WindowDef def;
    def.name = "VIEWGRAPHIC";
    def.caption = "Display Graphic";
    def.icon = "jnotes.ico";
    def.width = kMinimumWidth;
    def.height = kMinimumHeight + kButtonRow;
    def.controls = {
        pictureBox(kGraphicImage, 0, 0, ""),
        button(kGraphicOk, 0, 0, kButtonWidth, kButtonHeight, "OK").asDefault(),
    };
    return def;
}

void layOutGraphicWindow(platform::Window& window, const catalog::AlbumRecord& album) {
    window.setIcon("jnotes.ico");
    const std::string path = album.GRAPHICFILE.str();
    if (!path.empty()) window.setPicture(kGraphicImage, path);
    // The size is read back after setPicture because the box was defined without one. An album
    // with no picture counts as 0 x 0, which skips the scaling below.
    QSize picture = path.empty() ? QSize(0, 0) : window.controlGeometry(kGraphicImage).size();
    // A picture larger than the screen is shown scaled down to it, keeping
    // its shape, so that the window and its OK button stay within reach.
    const QSize room = window.availableScreenUnits() - QSize(0, kButtonRow);
    // With room for 400 x 370, an 800 x 600 picture becomes 400 x 300. The button row was taken
    // off the room beforehand, so the finished window fits as well.
    if (room.isValid() && !picture.isEmpty() && (picture.width() > room.width() || picture.height() > room.height())) {
        picture = picture.scaled(room, Qt::KeepAspectRatio);
        window.setControlSize(kGraphicImage, picture.width(), picture.height());
    }
    const GraphicLayout layout = graphicLayout(picture.width(), picture.height());
    window.setSize(layout.width, layout.height);
    window.setControlPosition(kGraphicOk, layout.buttonX, layout.buttonY);
    window.centre();
}

void VIEWGRAPHIC(platform::Desktop& desktop, const catalog::AlbumRecord& album) {
    platform::Window window(desktop, graphicWindowDefinition());
    layOutGraphicWindow(window, album);
    while (const auto event = window.waitEvent()) {
        if (event->kind == platform::EventKind::Accepted && event->control == kGraphicOk) window.close();
    }
}

bool pickGraphicFile(platform::Desktop& desktop, catalog::AlbumRecord& album) {
    // The record keeps the path as code-page text; the dialog works in the
    // system's own file names.
    std::string path = platform::toOsPath(platform::fromCodePage(album.GRAPHICFILE.str()));
    if (!desktop.fileDialog(kGraphicDialogTitle, path, kGraphicFilter, false)) return false;
    const std::string stored = platform::pathToCodePage(path);
    // Converting the stored form back must give the very same path; otherwise the record would
    // name a different file from the one chosen. On a mismatch the record keeps its old picture.
    if (platform::toOsPath(platform::fromCodePage(stored)) != path) {
        desktop.messageBox("The picture " + stored +
                               " cannot be recorded: its path holds characters outside Windows-1252.",
                           "Graphic", platform::MessageIcon::Exclamation, platform::kButtonOk, platform::kButtonOk);
        return false;
    }
    album.GRAPHICFILE.set(stored);
    return true;
}

}  // namespace gl::ui

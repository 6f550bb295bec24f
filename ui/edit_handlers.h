// Hooks the editing, undo, find, file, caption, picture, notes, song list and
// conversion commands into the main window: their rows of the dispatch table
// and the routines the browse handlers call (SAVERECORD, DELETEPENDINGADD,
// FINDHIGHLIGHT, GETFINDSTRING, PRESSADD, NEWFILEOPENED and the caption
// texts).
#pragma once

namespace gl::ui {

class MainWindow;

void installEditHandlers(MainWindow& mainWindow);

}  // namespace gl::ui

// Hooks the editing, undo, find, file, caption, picture, notes, song list and
// conversion commands into the main window: their rows of the dispatch table
// and the windows the browse handlers open (PRESSADD, NEWFILEOPENED).
#pragma once

namespace gl::ui {

class MainWindow;

void installEditHandlers(MainWindow& mainWindow);

}  // namespace gl::ui

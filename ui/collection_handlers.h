// Hooks the collection views into the main window: Reports, "Collection
// Statistics..."; Album, "Loans..." and "Lend..."; and the overdue count in
// the status bar once the catalogue is open.
#pragma once

namespace gl::ui {

class MainWindow;

void installCollectionHandlers(MainWindow& mainWindow);
// Run by the start-up after the catalogue is open.
void announceOverdueLoans(MainWindow& mainWindow);

}  // namespace gl::ui

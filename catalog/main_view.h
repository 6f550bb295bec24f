// What the catalogue routines ask of the main window, in their own terms: the
// album list, the sheet's tabs, the commands they enable, the cover picture,
// the form's highlight, and the desktop through which they ask the person at
// the screen. The window itself (ui/) implements it over its widgets; tests
// use a plain double (tests/support/main_view_double.h).
//
// Controls are addressed by the main window's numbers (MainControl). The
// routines keep what the window shows of the catalogue in ProgramState (the
// selected row and tab); where the window decides which row or tab ends up
// selected (a filter hides rows, a removed tab hands the selection on), the
// operation answers it.
#pragma once

#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/window_definition.h"

namespace gl::platform {
class Desktop;
}

namespace gl::catalog {

// A picture's size in dialog units.
struct PictureSize {
    int width = 0;
    int height = 0;
};

class MainView {
public:
    virtual ~MainView() = default;

    // The message boxes and file dialogs the routines open.
    virtual platform::Desktop& desktop() = 0;

    virtual void setCaption(const std::string& caption) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    // Commands, buttons and fields (a range when last is not 0).
    virtual void enable(int first, int last = 0) = 0;
    virtual void disable(int first, int last = 0) = 0;
    virtual void focus(int control) = 0;
    // Shows the values of the form and its controls again (no arguments:
    // every control, the album list included).
    virtual void redraw(int first = 0, int last = 0) = 0;
    // A menu item's text.
    virtual void setText(int control, const std::string& text) = 0;
    // Delivers an event to the window as if the user had caused it.
    virtual void post(platform::EventKind kind, int control) = 0;

    // --- the album list (rows are 1-based; 0 is no row)
    // Shows these rows; no row is selected afterwards.
    virtual void showAlbumList(const platform::ListSource& rows) = 0;
    // Shows the rows again; the row selected afterwards (the one before, or
    // the nearest one still there).
    virtual int showRowsAgain() = 0;
    // Selects the row (the nearest shown one when the window hides it);
    // the row selected afterwards. Nothing changes when the list is empty.
    virtual int selectRow(int row) = 0;

    // --- the sheet's tabs, by number; texts are shown as given
    virtual void addTab(int tab, const std::string& text) = 0;
    virtual void setTabText(int tab, const std::string& text) = 0;
    // Removes the tab; the tab selected afterwards (another one when it was
    // the selected one).
    virtual int removeTab(int tab) = 0;
    virtual void selectTab(int tab) = 0;

    // --- the cover picture
    // Shows the picture file (or a built-in picture by name); its natural
    // size, or nothing when it cannot be shown.
    virtual std::optional<PictureSize> showCover(const std::string& picture) = 0;
    virtual void setCoverSize(PictureSize size) = 0;
    virtual void setCoverTip(const std::string& tip) = 0;

    // Marks characters of an entry field (start 1-based).
    virtual void highlight(int field, int start, int length) = 0;
};

}  // namespace gl::catalog

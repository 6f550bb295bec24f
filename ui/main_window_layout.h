// The main window's definition: the menu bar with every item, text, number
// and shortcut, and every control of the designed layout at its position in
// dialog units; and the scaled layout (RESOLUTION) applied on wide windows.
#pragma once

#include "catalog/browse_context.h"
#include "catalog/program_state.h"
#include "platform/widgets/window.h"
#include "platform/window_definition.h"

namespace gl::ui {

// Menus the menu bar shows without a number of their own get these.
enum UnnumberedMenu : int {
    kMenuGraphics = 911,  // 900 ... 902 are the collection commands
    kMenuLabels = 912,
    kMenuReports = 913,
    kMenuCustomFields = 914,
};

// Controls the desktop adds: recent catalogues in the File menu (shown
// between its two rules) and Remove Graphic in the Graphics menu.
inline constexpr int kMenuFirstRecent = 636;  // 636 ... 641
inline constexpr int kRecentCount = 6;
inline constexpr int kMenuRemoveGraphic = 642;

// The filter box above the album list (search as you type).
inline constexpr int kFilterBox = 634;
// Program texts are code-page text: 0x85 is the ellipsis "…".
inline constexpr const char* kFilterPlaceholder = "Filter\x85";

// Client size that holds the designed layout, in dialog units.
inline constexpr int kDesignedWidth = 424;
inline constexpr int kDesignedHeight = 256;
// The scale factor of the scaled layout.
inline constexpr double kScale = 1.55;

// The definition, with the form's fields bound to the record buffer MOV, the
// captions to FC1 ... FC18, the letters to LETTER, the check box to
// LISTBYSTARS and the total to TOTALENTRIES.
platform::WindowDef mainWindowDefinition(catalog::ProgramState& state);

// The window gets the scaled layout when its width divided by 429 is more than 1.
bool wantsScaledLayout(int widthUnits);

// What a form field expects when its picture refused the typed text ("Type
// the date as mm/dd/yyyy."); empty for fields that take any text.
std::string expectedEntryText(int field);
// The client size the window opens with on a screen of that many units: the
// scaled size when it fits, else the designed one.
QSize initialClientSize(QSize screenUnits);

// RESOLUTION: moves and sizes the controls to the scaled layout.
void RESOLUTION(platform::Window& window);

// The designed layout's place for the cover picture and its two buttons:
// below a shorter list, clear of the tabs and of the letter buttons.
void placeCoverInDesignedLayout(platform::Window& window);

// Lets the window grow from the layout it has: the list (and its filter box)
// takes the new room, the form and the tool buttons keep their layout at the
// right, the letter bar and what sits under the list stay below it.
void anchorMainLayout(platform::Window& window);

}  // namespace gl::ui

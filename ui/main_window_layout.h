// The main window's definition: the menu bar with every item, text, number
// and shortcut, and every control of the designed layout at its position in
// dialog units; and the scaled layout (RESOLUTION) applied on wide windows.
#pragma once

#include "catalog/browse_context.h"
#include "catalog/program_state.h"
#include "platform/window.h"
#include "platform/window_definition.h"

namespace gl::ui {

// Menus the menu bar shows without a number of their own get these.
enum UnnumberedMenu : int {
    kMenuGraphics = 901,
    kMenuLabels = 902,
    kMenuReports = 903,
    kMenuCustomFields = 904,
};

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

}  // namespace gl::ui

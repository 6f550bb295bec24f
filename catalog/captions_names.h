// The field captions' derived texts: the captions shown beside the entry
// fields ("caption:"), the sorted caption list the custom report offers, and
// the Reports menu texts built from the captions; and writing the captions to
// the settings file (the OK of the Set Field Names window).
#pragma once

#include <string>

#include "catalog/main_view.h"
#include "catalog/program_state.h"
#include "platform/os/settings.h"

namespace gl::catalog {

inline constexpr const char* kCaptionSettingsFile = "GrooveLedger.INI";

// FIELDCOMMA: FC(n) = caption n without trailing blanks, then ":", cut to the
// width of the shown text (10; 16 for slot 10).
void FIELDCOMMA(ProgramState& state);
// BUILDFIELDQUEUE: FIELDQUEUE = the 18 captions, each at its sorted place.
void BUILDFIELDQUEUE(ProgramState& state);

// Text of Reports menu item 25 ... 40 for the current captions; empty for
// another number.
std::string reportMenuText(const ProgramState& state, int item);
// FIELDPRINTMENU: sets the texts of menu items 25 ... 40.
void FIELDPRINTMENU(const ProgramState& state, MainView& view);

// Copies the default captions into the current ones.
void resetCaptions(ProgramState& state);
// Writes caption n to section "field" + n, entry "f" + n, for n = 1 ... 18.
// False when a write failed.
bool writeCaptions(const ProgramState& state, const os::SettingsFiles& settings);

}  // namespace gl::catalog

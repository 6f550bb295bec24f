// GETFINDSTRING, the find window: the text Find looks for (FINDSTRING, up to
// 30 characters) and whether letter case counts (IGNORECASE). OK keeps what
// was entered; Cancel, or closing the window, leaves FINDSTRING blank so
// that no find runs. Both values stay for the next find.
#pragma once

#include "catalog/program_state.h"
#include "platform/desktop.h"
#include "platform/window_definition.h"

namespace gl::ui {

enum FindControl : int { kFindPrompt = 1, kFindText = 2, kFindIgnoreCase = 3, kFindOk = 4, kFindCancel = 5 };

platform::WindowDef findWindowDefinition(catalog::ProgramState& state);
void GETFINDSTRING(platform::Desktop& desktop, catalog::ProgramState& state);

}  // namespace gl::ui

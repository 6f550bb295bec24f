// The two information windows of the catalogue file commands: NEWFILEOPENED,
// shown once when the program had to create a catalogue at first start, and
// PRESSADD, shown when a field of the form is entered while the catalogue
// has no albums. Each closes with its OK button.
#pragma once

#include "platform/desktop.h"
#include "platform/window_definition.h"

namespace gl::ui {

enum InformationControl : int { kInformationOk = 20 };

platform::WindowDef newFileOpenedDefinition();
platform::WindowDef pressAddDefinition();

void NEWFILEOPENED(platform::Desktop& desktop);
void PRESSADD(platform::Desktop& desktop);

}  // namespace gl::ui

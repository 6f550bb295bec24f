// CUSTOMNAMES, the Set Field Names window: the eighteen captions beside
// their defaults, edited in place. "Reset to Defaults" copies the defaults
// in and stays open; OK writes every caption to the settings file and
// closes; Cancel closes without writing (captions already changed stay for
// the rest of the run). The caller then rebuilds the derived texts.
#pragma once

#include "catalog/program_state.h"
#include "platform/desktop.h"
#include "platform/os/settings.h"
#include "platform/window_definition.h"

namespace gl::ui {

enum CaptionsControl : int {
    kCaptionsHeading = 1,
    kFirstDefaultText = 10,   // + slot
    kFirstCaptionEntry = 30,  // + slot
    kCaptionsOk = 50,
    kCaptionsReset = 51,
    kCaptionsCancel = 52,
};

platform::WindowDef captionsWindowDefinition(catalog::ProgramState& state);
void CUSTOMNAMES(platform::Desktop& desktop, catalog::ProgramState& state, const os::SettingsFiles& settings);

}  // namespace gl::ui

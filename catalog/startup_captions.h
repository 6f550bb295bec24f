// The field captions at start: the eighteen defaults (DEF1 ... DEF18) and
// the stored captions read from the settings file (section "fieldN", entry
// "fN"), cut to their slot's width; a missing or blank one gives the default.
#pragma once

#include <string>

#include "catalog/program_state.h"
#include "platform/os/settings.h"

namespace gl::catalog {

// The default caption of a slot (1 ... 18).
const std::string& defaultCaption(int slot);

// Fills DEF1 ... DEF18.
void fillDefaultCaptions(ProgramState& state);
// Reads FIELD1 ... FIELD18 from "grooveledger.ini", or from another settings
// file (a path with a folder is read as it is).
void readCaptions(ProgramState& state, const os::SettingsFiles& settings,
                  const std::string& fileName = "grooveledger.ini");

}  // namespace gl::catalog

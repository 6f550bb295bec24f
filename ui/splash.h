// FILMSPLASH: the splash window shown once at start-up, before the main
// window. It closes by itself after five seconds, or on a left click, a
// right click or a left double click anywhere on it.
#pragma once

#include "platform/desktop.h"
#include "platform/window_definition.h"

namespace gl::ui {

// The splash window's timer, in hundredths of a second.
inline constexpr int kSplashTimer = 500;

platform::WindowDef splashDefinition();

// Shows the splash window and returns when it has closed.
void FILMSPLASH(platform::Desktop& desktop);

}  // namespace gl::ui

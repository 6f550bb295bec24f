// FILMSPLASH: the splash window shown at start-up while the main window
// gets ready. It is up only as long as the start-up takes: it closes when the
// main window is ready, or earlier on a click (left, right, double) or a key
// (seen whenever the start-up polls it between its steps), or after five
// seconds.
#pragma once

#include <memory>

#include "platform/desktop.h"
#include "platform/widgets/window.h"
#include "platform/window_definition.h"

namespace gl::ui {

// The splash window's timer, in hundredths of a second.
inline constexpr int kSplashTimer = 500;

platform::WindowDef splashDefinition();

class FILMSPLASH {
public:
    // Shows the splash window at once.
    explicit FILMSPLASH(platform::Desktop& desktop);
    ~FILMSPLASH();
    FILMSPLASH(const FILMSPLASH&) = delete;
    FILMSPLASH& operator=(const FILMSPLASH&) = delete;

    // Handles what happened since the last poll: a click, a key or the
    // timer closes it; regaining the focus redraws it.
    void poll();
    // The main window is ready.
    void close();
    bool isOpen() const { return m_window && m_window->isOpen(); }

private:
    std::unique_ptr<platform::Window> m_window;
};

}  // namespace gl::ui

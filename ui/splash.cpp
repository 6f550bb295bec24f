/*
 * Builds the splash window and runs it by polling instead of by a loop of its own. The constructor
 * presents it and polls once; later polls work through the events pending by then, and a timer,
 * click or key closes it.
 */
#include "ui/splash.h"

#include <QCoreApplication>

#include "platform/widgets/window.h"

namespace gl::ui {

platform::WindowDef splashDefinition() {
    using namespace platform;
    WindowDef def;
    def.name = "FILMSPLASH";
    def.width = 204;
    def.height = 94;
    def.centred = true;
    def.closeBox = false;
    def.timer = kSplashTimer;
    def.alertKeys = {kMouseLeft, kMouseRight, kMouseLeft2, kAnyOtherKey};
    // Numbers are x, y, width and height: the inner panel ends at 6 + 83 = 89, so the bottom text,
    // ending at 76 + 12 = 88, just fits inside.
    def.controls = {
        // The outer frame is drawn inside the window (its definition made it
        // one unit taller than the window, which cut off its bottom edge).
        panel(1, 0, 0, 204, 94),
        panel(2, 7, 6, 191, 83),
        pictureBox(3, 25, 20, "RecKen.gif"),
        text(4, 84, 29, "GrooveLedger").withFont(FontSpec{"Arial", 18, true, true}).withColour(Rgb{0, 0, 128}),
        text(5, 91, 49, "Version 5.1", 95, 12).withFont(FontSpec{"Arial", 8}),
        panel(6, 11, 62, 182, 12),
        text(7, 11, 76, "Made by Quillon Software for music collectors.", 182, 12).asCentred(),
    };
    return def;
}

FILMSPLASH::FILMSPLASH(platform::Desktop& desktop)
    : m_window(std::make_unique<platform::Window>(desktop, splashDefinition())) {
    m_window->present();
    poll();
}

FILMSPLASH::~FILMSPLASH() { close(); }

void FILMSPLASH::poll() {
    using platform::EventKind;
    if (!isOpen()) return;
    QCoreApplication::processEvents();
    // waitEvent is reached only with something pending, so a poll does not sit waiting; isOpen is
    // tested again because a case below may close the window.
    while (isOpen() && m_window->hasPendingEvents()) {
        const auto event = m_window->waitEvent();
        if (!event) break;
        switch (event->kind) {
        case EventKind::Timer:
        case EventKind::AlertKey: m_window->close(); break;
        case EventKind::OpenWindow:
        case EventKind::GainFocus: m_window->redraw(); break;
        default: break;
        }
    }
}

void FILMSPLASH::close() {
    if (m_window) m_window->close();
}

}  // namespace gl::ui

/*
 * Keeps one handler for each pair of control and event kind, and runs it between the two hooks.
 */
#include "ui/main_window_dispatch.h"

namespace gl::ui {

void MainDispatch::on(int control, platform::EventKind kind, Handler handler) {
    m_handlers[{control, kind}] = std::move(handler);
}

void MainDispatch::onRange(int first, int last, platform::EventKind kind, const Handler& handler) {
    // Both ends are included, and each control gets its own copy of the handler.
    for (int control = first; control <= last; ++control) on(control, kind, handler);
}

bool MainDispatch::dispatch(const platform::Event& event) const {
    const auto it = m_handlers.find({event.control, event.kind});
    // Without a handler the hooks do not run either.
    if (it == m_handlers.end()) return false;
    if (m_beforeEach) m_beforeEach();
    it->second(event);
    if (m_afterEach) m_afterEach();
    return true;
}

bool MainDispatch::handles(int control, platform::EventKind kind) const {
    return m_handlers.find({control, kind}) != m_handlers.end();
}

}  // namespace gl::ui

// The main window's dispatch table: which handler runs for an event of a
// control. The main window fills it with its own handlers; a unit whose
// commands belong to the main window adds its own rows.
//
// Adding handlers: write a function `void installXHandlers(MainWindow&)`
// (or take the pieces it needs: the dispatch table, the context) and call it
// from MainWindow::installHandlers in main_window.cpp. Inside, one line per
// row:
//   dispatch.on(kMenuSave, EventKind::Accepted, [&](const Event&) { saveAlbum(edit); });
//   dispatch.onRange(kFirstField, kLastField, EventKind::Selected, handler);
// A later row for the same control and event replaces the earlier one.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "platform/events.h"

namespace gl::ui {

class MainDispatch {
public:
    using Handler = std::function<void(const platform::Event&)>;

    void on(int control, platform::EventKind kind, Handler handler);
    void onRange(int first, int last, platform::EventKind kind, const Handler& handler);
    // Runs the one run before every handled event, the handler of the
    // event's control and kind, then the one run after every handled event;
    // false when there is none.
    bool dispatch(const platform::Event& event) const;
    // Runs after every handled event (texts that follow the program's state).
    void afterEach(std::function<void()> follow) { m_afterEach = std::move(follow); }
    // Runs before every handled event (what the user selected reaches the state).
    void beforeEach(std::function<void()> take) { m_beforeEach = std::move(take); }
    bool handles(int control, platform::EventKind kind) const;

private:
    std::map<std::pair<int, platform::EventKind>, Handler> m_handlers;
    std::function<void()> m_beforeEach;
    std::function<void()> m_afterEach;
};

}  // namespace gl::ui

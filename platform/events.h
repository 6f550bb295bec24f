// Events the window layer delivers to a window's loop, one at a time, each
// with the number of the control it concerns (0 for the window itself) and,
// for alert keys, the key code.
#pragma once

namespace gl::platform {

enum class EventKind {
    Accepted,      // button pressed, menu item or shortcut chosen, entry completed
    NewSelection,  // tab, list row or spin value changed by the user
    Selected,      // a control gained the focus
    AlertKey,      // a key or mouse action the control asked to be told about
    GainFocus,     // the window became the active window
    LoseFocus,     // the window stopped being the active window
    OpenWindow,    // first event of every loop
    CloseWindow,   // the user closed the window (close box or Escape)
    Timer,         // the window's timer fired
    Rejected,      // typed text refused by the control's picture or range
    Resized,       // the user changed the window's size
};

// Key codes reported with AlertKey.
enum KeyCode : int {
    kNoKey = 0,
    kInsertKey = 0x1000,
    kDeleteKey = 0x1001,
    kPageUpKey = 0x1002,
    kPageDownKey = 0x1003,
    kMouseLeft = 0x2001,
    kMouseRight = 0x2002,
    kMouseLeft2 = 0x2003,   // left double click
    kAnyOtherKey = 0x3000,  // asked for: any key not listed above
};

struct Event {
    EventKind kind = EventKind::Accepted;
    int control = 0;
    int key = kNoKey;

    bool operator==(const Event&) const = default;
};

const char* eventName(EventKind kind);

}  // namespace gl::platform

/*
 * Maps an event kind to its enumerator's name, returned as a string literal that the caller must
 * not free.
 */
#include "platform/events.h"

namespace gl::platform {

const char* eventName(EventKind kind) {
    switch (kind) {
    case EventKind::Accepted: return "Accepted";
    case EventKind::NewSelection: return "NewSelection";
    case EventKind::Selected: return "Selected";
    case EventKind::AlertKey: return "AlertKey";
    case EventKind::GainFocus: return "GainFocus";
    case EventKind::LoseFocus: return "LoseFocus";
    case EventKind::OpenWindow: return "OpenWindow";
    case EventKind::CloseWindow: return "CloseWindow";
    case EventKind::Timer: return "Timer";
    case EventKind::Rejected: return "Rejected";
    case EventKind::Resized: return "Resized";
    }
    // Reached by a value outside the enumeration. Without a default case, compilers can warn about
    // a kind lacking a name.
    return "?";
}

}  // namespace gl::platform

// What a message box asks: a text, a title, an icon, a set of buttons and a
// default button; it answers with the value of the button pressed. The box
// itself is built by widgets/message_box_dialog.h.
#pragma once

#include <string>

namespace gl::platform {

enum MessageButton : int {
    kButtonOk = 1,
    kButtonYes = 2,
    kButtonNo = 4,
    kButtonAbort = 8,
    kButtonRetry = 16,
    kButtonIgnore = 32,
    kButtonCancel = 64,
    kButtonHelp = 128,
};

enum class MessageIcon { None, Exclamation, Question, Stop, Information };

struct MessageRequest {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::None;
    int buttons = kButtonOk;        // sum of MessageButton values
    int defaultButton = kButtonOk;  // one of them

    bool operator==(const MessageRequest&) const = default;
};

}  // namespace gl::platform

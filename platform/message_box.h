// The message box: a text, a title, an icon, a set of buttons and a default
// button; it answers with the value of the button pressed. Buttons show left
// to right in the order of their values. A box whose only button is OK
// ignores Escape and the close box; with Cancel present those act as Cancel.
#pragma once

#include <QDialog>
#include <memory>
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

// Caption of a button value ("OK", "&Yes", ...); empty for an unknown value.
std::string buttonCaption(int button);

// The box as a dialog, not yet shown. Its result() is the button value once
// closed; a button's objectName is "button_<value>".
std::unique_ptr<QDialog> buildMessageBox(const MessageRequest& request, QWidget* parent = nullptr);

}  // namespace gl::platform

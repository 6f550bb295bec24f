// The message box as a dialog: buttons show left to right in the order of
// their values. A box whose only button is OK ignores Escape and the close
// box; with Cancel present those act as Cancel.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "platform/message_box.h"

namespace gl::platform {

// Caption of a button value ("OK", "&Yes", ...); empty for an unknown value.
std::string buttonCaption(int button);

// The box as a dialog, not yet shown. Its result() is the button value once
// closed; a button's objectName is "button_<value>".
std::unique_ptr<QDialog> buildMessageBox(const MessageRequest& request, QWidget* parent = nullptr);

}  // namespace gl::platform

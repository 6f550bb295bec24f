/*
 * Puts the questions and notices of a file conversion before the user through m_interaction. Each
 * method fills a request and hands it over, and nothing is kept between calls.
 */
#include "interchange/desktop_ui.h"

namespace gl::interchange {

std::string replaceQuestion(std::string_view path) {
    return "The file " + std::string(path) + " already exists.  Do you want to replace it?";
}

std::optional<std::string> DesktopConversionDialogs::chooseFile(std::string_view title, std::string_view filter) {
    platform::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    return m_interaction.fileDialog(request);
}

// The number and the last text are accepted but not shown: the box carries the message alone and
// sets no title.
void DesktopConversionDialogs::reportError(std::string_view message, int, std::string_view) {
    platform::MessageRequest box;
    box.text = "Error: " + std::string(message);
    box.icon = platform::MessageIcon::None;
    box.buttons = platform::kButtonOk;
    box.defaultButton = platform::kButtonOk;
    m_interaction.messageBox(box);
}

void DesktopConversionDialogs::reportTextConversion(std::string_view notice) {
    platform::MessageRequest box;
    box.text = std::string(notice);
    box.title = "Converting File from .CSV";
    box.icon = platform::MessageIcon::Information;
    box.buttons = platform::kButtonOk;
    box.defaultButton = platform::kButtonOk;
    m_interaction.messageBox(box);
}

bool DesktopConversionDialogs::confirmReplace(std::string_view path) {
    platform::MessageRequest box;
    box.text = replaceQuestion(path);
    box.title = kReplaceTitle;
    box.icon = platform::MessageIcon::Question;
    box.buttons = platform::kButtonYes | platform::kButtonNo;
    // No is the default, so replacing a file takes a deliberate Yes; any other answer returns
    // false.
    box.defaultButton = platform::kButtonNo;
    return m_interaction.messageBox(box) == platform::kButtonYes;
}

}  // namespace gl::interchange

// The desktop forms of the conversion's dialogs and sound, over the program's
// Interaction: the open-file dialog with the procedure's title and filter, the
// local error box ("Error: " and the message, no title, no icon, OK), the
// question before an existing file is replaced (Yes or No, No the default),
// and the system warning sound. The progress windows are the main window's
// to supply.
#pragma once

#include "interchange/conversion_ui.h"
#include "platform/desktop.h"

namespace gl::interchange {

// Text and title of the question asked before a file is replaced.
std::string replaceQuestion(std::string_view path);
inline constexpr const char* kReplaceTitle = "Replace File";

class DesktopConversionDialogs : public ConversionDialogs, public WarningSound {
public:
    explicit DesktopConversionDialogs(platform::Interaction& interaction) : m_interaction(interaction) {}

    std::optional<std::string> chooseFile(std::string_view title, std::string_view filter) override;
    void reportError(std::string_view message, int code, std::string_view path) override;
    bool confirmReplace(std::string_view path) override;
    void reportTextConversion(std::string_view notice) override;
    void beep() override { m_interaction.beep(); }

private:
    platform::Interaction& m_interaction;
};

}  // namespace gl::interchange

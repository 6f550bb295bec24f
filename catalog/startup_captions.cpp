/*
 * Fills caption slots 1 to 18 of the program state, from a built-in table or from a settings file.
 * fillDefaultCaptions has to run before readCaptions, which takes its fallback from DEF and not
 * from the table.
 */
#include "catalog/startup_captions.h"

#include <array>

namespace gl::catalog {

namespace {

// Slot 0 is a blank placeholder, so a slot number is its own index.
const std::array<std::string, kCaptionCount + 1> kDefaults{
    "",          "Title",   "Category",  "Artist",         "Location", "Media",    "Rating",
    "Length",    "Value",   "Label",     "CopyRight Date", "Engineer", "Producer", "Condition",
    "Buy Price", "Lent to", "Lend Date", "Custom1",        "Custom2",
};

bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

const std::string& defaultCaption(int slot) { return kDefaults.at(static_cast<std::size_t>(slot)); }

void fillDefaultCaptions(ProgramState& state) {
    for (int slot = 1; slot <= kCaptionCount; ++slot) state.DEF[static_cast<std::size_t>(slot)] = defaultCaption(slot);
}

void readCaptions(ProgramState& state, const os::SettingsFiles& settings, const std::string& fileName) {
    for (int slot = 1; slot <= kCaptionCount; ++slot) {
        const std::string number = std::to_string(slot);
        std::string caption = settings.readEntry("field" + number, "f" + number, "", fileName);
        // The cut comes before the blank test: in slot 1, nine blanks followed by text are cut to
        // blanks and give the default.
        caption = caption.substr(0, captionWidth(slot));
        state.FIELD[static_cast<std::size_t>(slot)] =
            isBlank(caption) ? state.DEF[static_cast<std::size_t>(slot)] : caption;
    }
}

}  // namespace gl::catalog

/*
 * Registers a picture scene for each standard warning and two more for error messages put together
 * here. All of them end in showBox, which builds a message box from a request and passes it to
 * grab. The numbered warnings are worked out during registration, since each scene's description
 * includes the box title; the other two compose their text when the scene runs.
 */
#include "ui/warning_screenshots.h"

#include "messages/standard_warning.h"
#include "platform/widgets/message_box_dialog.h"

namespace gl::ui {

namespace {

storage::ErrorState sampleError() {
    storage::ErrorState errors;
    errors.post(5, "SHELFWRIGHT");
    return errors;
}

void showBox(const platform::MessageRequest& request, const platform::ScreenshotCatalogue::Grab& grab) {
    const auto dialog = platform::buildMessageBox(request);
    grab(*dialog);
}

}  // namespace

void addWarningScreenshots(platform::ScreenshotCatalogue& catalogue) {
    for (int id = 1; id <= 38; ++id) {
        messages::Warning warning;
        messages::describeWarning(sampleError(), id, "/home/user/Music/Example.grv", "GrooveLedger", warning);
        catalogue.add("warning" + std::to_string(id),
                      "standard warning " + std::to_string(id) + ": " + warning.box.title,
                      [box = warning.box](platform::Desktop&, const platform::ScreenshotCatalogue::Grab& grab) {
                          showBox(box, grab);
                      });
    }
    catalogue.add("checkerror", "CHECKERROR after a failed operation",
                  [](platform::Desktop&, const platform::ScreenshotCatalogue::Grab& grab) {
                      // Uses the same sample error as the numbered warnings, with ten spaces put
                      // before its text.
                      showBox({std::string(10, ' ') + sampleError().ERROR(), "Can't Add Artist",
                               platform::MessageIcon::Exclamation, platform::kButtonOk, platform::kButtonOk},
                              grab);
                  });
    catalogue.add("checkerror-local", "the import and export check after a failed open",
                  [](platform::Desktop&, const platform::ScreenshotCatalogue::Grab& grab) {
                      showBox({"Error: " + sampleError().ERROR(), "", platform::MessageIcon::None, platform::kButtonOk,
                               platform::kButtonOk},
                              grab);
                  });
}

}  // namespace gl::ui

/*
 * Runs an export or an import of the catalogue behind real windows. Each run builds its own
 * dialogs and progress window, passes them with the caller's file kinds to the conversion core and
 * returns the core's outcome. The core calls back through those two objects, so they live on the
 * stack for exactly one run. The progress window has to be prepared before it can be shown.
 */
#include "ui/conversion_windows.h"

#include "catalog/file_commands.h"
#include "interchange/console_ui.h"

namespace gl::ui {

namespace {

constexpr int kPaintInterval = 50;  // milliseconds

interchange::ConversionOutcome runConversion(platform::Desktop& desktop, const ConversionSetup& setup, bool exporting) {
    WindowDialogs dialogs(desktop);
    WindowProgress progress(desktop);
    interchange::SilentSound sound;
    interchange::ConversionServices services{
        setup.ops, setup.catalogueKind, setup.csvKind, setup.files, {dialogs, progress, sound}};
    return exporting ? interchange::TOCSV(services) : interchange::FROMCSV(services);
}

}  // namespace

// The count is bound by reference, so the caller's variable must outlive the window;
// WindowProgress passes its own COUNT.
platform::WindowDef progressWindowDefinition(const std::string& caption, std::int32_t& count) {
    using namespace platform;
    WindowDef def;
    // The choice is by exact match: any caption other than "Converting File" gives PROGRESS1.
    def.name = caption == "Converting File" ? "PROGRESS" : "PROGRESS1";
    def.caption = caption;
    def.width = 107;
    def.height = 33;
    def.centred = true;
    def.closeBox = false;
    def.controls = {
        text(kProgressLabel, 4, 13, "Converting Record #:"),
        text(kProgressCount, 74, 12, "", 24, 12).withPicture("n8").bound(bindNumber(count)),
    };
    return def;
}

std::optional<std::string> WindowDialogs::chooseFile(std::string_view title, std::string_view filter) {
    std::string path;
    if (!m_desktop.fileDialog(std::string(title), path, std::string(filter), false)) return std::nullopt;
    return path;
}

void WindowDialogs::reportError(std::string_view message, int, std::string_view) {
    m_desktop.messageBox("Error: " + std::string(message), "", platform::MessageIcon::None);
}

void WindowDialogs::reportTextConversion(std::string_view notice) {
    m_desktop.messageBox(std::string(notice), "Converting File from .CSV", platform::MessageIcon::Information);
}

bool WindowDialogs::confirmReplace(std::string_view path) {
    // Any answer but Yes returns false and so counts as a refusal.
    return m_desktop.messageBox(catalog::replaceQuestion(std::string(path)), kReplaceTitle,
                                platform::MessageIcon::Question, platform::kButtonYes + platform::kButtonNo,
                                platform::kButtonNo) == platform::kButtonYes;
}

void WindowProgress::prepare(std::string_view title) {
    COUNT = 0;
    m_window = std::make_unique<platform::Window>(m_desktop, progressWindowDefinition(std::string(title), COUNT));
}

void WindowProgress::show() {
    if (!m_window) return;
    m_window->centre();
    m_window->widget()->show();
    paint();
}

void WindowProgress::setCount(std::int32_t count) {
    COUNT = count;
    // The timer is invalid until the first paint, so counts set before show() are only stored.
    // After a paint at 0 ms, a call at 49 ms only stores its count and one at 50 ms paints.
    if (m_window && m_sincePaint.isValid() && m_sincePaint.elapsed() >= kPaintInterval) paint();
}

void WindowProgress::close() {
    if (m_window) m_window->close();
    m_window.reset();
}

// Callers check m_window first. repaint() draws at once, which matters because the conversion loop
// does not return to the event loop between records.
void WindowProgress::paint() {
    m_window->redraw(kProgressCount);
    m_window->widget()->repaint();
    m_sincePaint.start();
}

interchange::ConversionOutcome convertToCsv(platform::Desktop& desktop, const ConversionSetup& setup) {
    return runConversion(desktop, setup, true);
}

interchange::ConversionOutcome convertFromCsv(platform::Desktop& desktop, const ConversionSetup& setup) {
    return runConversion(desktop, setup, false);
}

}  // namespace gl::ui

// The window forms of the export and import: the open-file dialog, the
// local error box, the question before an existing target is replaced (the
// conversion core itself refuses a target that is held open, such as the
// catalogue of the main window), the progress windows "Converting File" and "Converting File from .CSV" with
// their record count (the desktop sounds no beep per record: the status bar
// says what was written when it is done); and the two File menu commands
// that run TOCSV and FROMCSV through them.
#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "interchange/conversion.h"
#include "interchange/conversion_ui.h"
#include "platform/desktop.h"
#include "platform/widgets/window.h"
#include "platform/window_definition.h"

namespace gl::ui {

inline constexpr const char* kReplaceTitle = "Replace File";

enum ProgressControl : int { kProgressLabel = 1, kProgressCount = 2 };

// PROGRESS / PROGRESS1: a caption, the label and COUNT through "n8".
platform::WindowDef progressWindowDefinition(const std::string& caption, std::int32_t& count);

class WindowDialogs : public interchange::ConversionDialogs {
public:
    explicit WindowDialogs(platform::Desktop& desktop) : m_desktop(desktop) {}
    std::optional<std::string> chooseFile(std::string_view title, std::string_view filter) override;
    void reportError(std::string_view message, int code, std::string_view path) override;
    bool confirmReplace(std::string_view path) override;
    void reportTextConversion(std::string_view notice) override;

private:
    platform::Desktop& m_desktop;
};

class WindowProgress : public interchange::ProgressWindow {
public:
    explicit WindowProgress(platform::Desktop& desktop) : m_desktop(desktop) {}
    void prepare(std::string_view title) override;
    void show() override;
    // The count is stored every record and painted at most every 50 ms, so
    // the window stays current without slowing the loop down.
    void setCount(std::int32_t count) override;
    void close() override;

    platform::Window* window() { return m_window.get(); }
    std::int32_t COUNT = 0;

private:
    void paint();
    platform::Desktop& m_desktop;
    std::unique_ptr<platform::Window> m_window;
    QElapsedTimer m_sincePaint;
};

// What the two commands need: the engine's operation frame and kinds.
struct ConversionSetup {
    storage::FileOps& ops;
    storage::FileKind& catalogueKind;
    storage::FileKind& csvKind;
    const os::FileSystem& files;
};

// File menu items 5 and 6.
interchange::ConversionOutcome convertToCsv(platform::Desktop& desktop, const ConversionSetup& setup);
interchange::ConversionOutcome convertFromCsv(platform::Desktop& desktop, const ConversionSetup& setup);

}  // namespace gl::ui

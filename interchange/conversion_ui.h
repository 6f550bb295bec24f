// What the export and import need from the person at the screen, as small
// interfaces: the open-file dialog, the local error box, the question before
// an existing file is replaced, the progress window with its record count,
// and the warning sound. The desktop program supplies window forms; the
// command-line tool supplies the console forms of console_ui.h; tests
// supply scripted ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gl::interchange {

class ConversionDialogs {
public:
    virtual ~ConversionDialogs() = default;
    // The open-file dialog with its title and filter ("name|pattern|..."):
    // the chosen path, or nullopt when the user cancelled.
    virtual std::optional<std::string> chooseFile(std::string_view title, std::string_view filter) = 0;
    // The local error box: "Error: " followed by the engine's `message`,
    // with an empty title, no icon and an OK button. `code` and `path` (the
    // file that failed) are for forms that show more than the box does.
    virtual void reportError(std::string_view message, int code, std::string_view path) = 0;
    // Asked before an existing file at `path` is replaced; true to replace.
    virtual bool confirmReplace(std::string_view path) = 0;
    // Told at the end of an import whose characters had to be replaced (the
    // same text is in the outcome's textNotice); forms without a person to
    // tell leave it out.
    virtual void reportTextConversion(std::string_view) {}
};

// The progress windows PROGRESS ("Converting File") and PROGRESS1
// ("Converting File from .CSV"): prepared hidden, shown once the loop starts,
// redrawn with COUNT after every record, closed on every way out.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void prepare(std::string_view title) = 0;
    virtual void show() = 0;
    virtual void setCount(std::int32_t count) = 0;
    virtual void close() = 0;
};

class WarningSound {
public:
    virtual ~WarningSound() = default;
    virtual void beep() = 0;
};

struct ConversionUi {
    ConversionDialogs& dialogs;
    ProgressWindow& progress;
    WarningSound& sound;
};

}  // namespace gl::interchange

// Console forms of the conversion's dialogs, progress window and sound, for
// the command-line tool: errors go to the error stream in the engine's
// "Access Denied (5)" style, an existing target is replaced only when the
// tool was told to (--force), the record count is redrawn on the error stream
// when it is a terminal, and the warning sound stays silent.
#pragma once

#include <cstdio>
#include <string>

#include "interchange/conversion_ui.h"

namespace gl::interchange {

class ConsoleDialogs : public ConversionDialogs {
public:
    ConsoleDialogs(std::FILE* errors, bool replaceExisting) : m_errors(errors), m_replace(replaceExisting) {}

    // The tool names its source on the command line; there is nothing to choose.
    std::optional<std::string> chooseFile(std::string_view, std::string_view) override { return std::nullopt; }
    void reportError(std::string_view message, int code, std::string_view path) override;
    bool confirmReplace(std::string_view path) override;
    void reportTextConversion(std::string_view notice) override;

private:
    std::FILE* m_errors;
    bool m_replace;
};

class ConsoleProgress : public ProgressWindow {
public:
    // Redraws every `every` records; draws nothing when `enabled` is false.
    ConsoleProgress(std::FILE* out, bool enabled, std::int32_t every = 1000)
        : m_out(out), m_enabled(enabled), m_every(every) {}

    void prepare(std::string_view title) override { m_title = title; }
    void show() override;
    void setCount(std::int32_t count) override;
    void close() override;

private:
    void draw(std::int32_t count);

    std::FILE* m_out;
    bool m_enabled;
    std::int32_t m_every;
    std::string m_title;
    std::int32_t m_count = 0;
    bool m_shown = false;
};

class SilentSound : public WarningSound {
public:
    void beep() override {}
};

}  // namespace gl::interchange

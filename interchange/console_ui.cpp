/*
 * Stands in for dialogs and a progress window on a console: messages go to the error stream, a
 * replacement is allowed only by a flag set beforehand, and progress redraws one line.
 */
#include "interchange/console_ui.h"

#include "platform/code_page.h"

namespace gl::interchange {

void ConsoleDialogs::reportError(std::string_view message, int code, std::string_view path) {
    std::fprintf(m_errors, "grooveledger: %.*s: %.*s (%d)\n", static_cast<int>(path.size()), path.data(),
                 static_cast<int>(message.size()), message.data(), code);
}

bool ConsoleDialogs::confirmReplace(std::string_view path) {
    if (m_replace) return true;
    std::fprintf(m_errors, "grooveledger: %.*s exists; give --force to replace it\n", static_cast<int>(path.size()),
                 path.data());
    return false;
}

void ConsoleDialogs::reportTextConversion(std::string_view notice) {
    const std::string text = platform::codePageToUtf8(notice);
    std::fprintf(m_errors, "grooveledger: %s\n", text.c_str());
}

void ConsoleProgress::show() {
    m_shown = m_enabled;
    if (m_shown) draw(0);
}

void ConsoleProgress::setCount(std::int32_t count) {
    m_count = count;
    // The count is kept even when nothing is drawn, so close() can show the final one. Testing
    // m_every first avoids a remainder by zero.
    if (m_shown && m_every > 0 && count % m_every == 0) draw(count);
}

void ConsoleProgress::close() {
    if (!m_shown) return;
    draw(m_count);
    std::fputc('\n', m_out);
    // Makes a second close() do nothing.
    m_shown = false;
}

void ConsoleProgress::draw(std::int32_t count) {
    std::fprintf(m_out, "\r%s: Converting Record #: %8d", m_title.c_str(), count);
    std::fflush(m_out);
}

}  // namespace gl::interchange

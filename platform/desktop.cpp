/*
 * Hands requests for message boxes, file dialogs and menus to the Interaction, adding what the
 * caller does not supply, such as the document folder or the mouse position. Two free functions
 * split bar-separated descriptions of file filters and menus into lists; they use no Desktop
 * state.
 */
#include "platform/desktop.h"

#include <QCursor>

namespace gl::platform {

Desktop::Desktop(Interaction& interaction) : m_interaction(&interaction) {}

Desktop::~Desktop() = default;

int Desktop::messageBox(const std::string& text, const std::string& title, MessageIcon icon, int buttons,
                        int defaultButton) {
    return m_interaction->messageBox(MessageRequest{text, title, icon, buttons, defaultButton});
}

bool Desktop::fileDialog(const std::string& title, std::string& path, const std::string& filter, bool save,
                         bool programAsksToReplace) {
    // The path goes in as the starting value and is overwritten only after a choice, so cancelling
    // leaves the caller's string untouched. The replace flag is inverted, because the request says
    // whether the dialog asks.
    const auto chosen = m_interaction->fileDialog(
        FileDialogRequest{title, path, filter, save, !programAsksToReplace, m_documentFolder});
    if (!chosen) return false;
    path = *chosen;
    return true;
}

int Desktop::popupMenu(const std::string& items) { return m_interaction->popupMenu(items, QCursor::pos()); }

void Desktop::halt(const std::string& text) {
    m_interaction->messageBox(MessageRequest{text, "Halt", MessageIcon::Stop, kButtonOk, kButtonOk});
    // Comes after the box has returned, so the text has been shown before the program ends. With
    // an Interaction whose endProgram returns, halt returns too.
    m_interaction->endProgram();
}

std::vector<std::string> fileDialogFilters(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Equality is allowed so that a bar at the very end still yields a last, empty part.
    while (start <= filter.size()) {
        const auto bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> filters;
    // Takes parts in pairs and drops a last description that has no pattern; an empty filter gives
    // no entries. "Albums|*.grv;*.bak" becomes "Albums (*.grv *.bak)".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns) {
            if (c == ';') c = ' ';
        }
        filters.push_back(parts[i] + " (" + patterns + ")");
    }
    return filters;
}

std::vector<PopupItem> parsePopupMenu(const std::string& items) {
    std::vector<PopupItem> parsed;
    std::size_t start = 0;
    while (start <= items.size()) {
        const auto bar = items.find('|', start);
        std::string item = items.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        PopupItem entry;
        // Only the first character is a mark: "-Cut|-|+Grid" gives Cut unchecked, an empty text as
        // separator, and Grid checked. An item without a mark keeps its whole text and is
        // unchecked.
        if (!item.empty() && (item.front() == '-' || item.front() == '+')) {
            entry.checked = item.front() == '+';
            item.erase(0, 1);
        }
        entry.text = item;
        // Skips the entry only when the whole menu string is empty; empty items inside a longer
        // string are kept as separators.
        if (!(item.empty() && bar == std::string::npos && parsed.empty() && items.empty())) parsed.push_back(entry);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parsed;
}

}  // namespace gl::platform

// The help viewer: shows the help file ("groove.hlp") as a window with its
// contents (the topic list) and a search over the topics' text. The help
// file is plain text; a line starting with "# " begins a topic and names it.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace gl::platform {

struct HelpTopic {
    std::string title;
    std::string text;
};

std::vector<HelpTopic> parseHelpText(const std::string& text);
// Topics whose title or text contains every word of the query, letter case ignored.
std::vector<int> searchHelp(const std::vector<HelpTopic>& topics, const std::string& query);

// Where a help file name leads: the name itself if it exists or has a folder
// part, else the same name in GL_DATA_DIR, or in the data folder beside or
// above the program.
std::string locateHelpFile(const std::string& name);

// The viewer window (not shown), opened at the contents or the search field.
std::unique_ptr<QDialog> buildHelpViewer(const std::string& helpFile, HelpAction action);

}  // namespace gl::platform

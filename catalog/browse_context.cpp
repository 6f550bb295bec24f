/*
 * Serves list box rows straight from whichever list the state currently shows, and passes file
 * errors to the warning window.
 */
#include "catalog/browse_context.h"

#include "catalog/browse_lists.h"
#include "messages/standard_warning.h"

namespace gl::catalog {

int ActListSource::count() const { return static_cast<int>(actRecords(m_state)); }

// Rows count from 1; an all-blank key comes back empty because npos + 1 wraps to 0.
std::string ActListSource::text(int row) const {
    ActRow entry;
    if (!actRow(m_state, static_cast<std::size_t>(row), entry)) return {};
    entry.SORTKEY.erase(entry.SORTKEY.find_last_not_of(' ') + 1);
    return entry.SORTKEY;
}

void MainContext::CHECKERROR(const std::string& caption) {
    messages::CHECKERROR(messages::WarningContext{view.desktop(), ops.errors()}, caption);
}

}  // namespace gl::catalog

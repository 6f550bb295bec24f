// Small helpers the editing, undo and find commands share: whether the ALL
// tab is the view, and list entries cleared to blanks.
#pragma once

#include <string>

#include "catalog/browse_context.h"
#include "catalog/pick_lists.h"
#include "catalog/text_compare.h"

namespace gl::catalog {

// True while the "ALL" tab is the selected view.
inline bool isAllTab(const ProgramState& s) { return compareText(s.CURRENTTEXT.raw(), "ALL") == 0; }


// List entries cleared as their buffers are: blank texts, zero numbers.
inline AllEntry blankAllEntry() {
    AllEntry e;
    for (auto* t : {&e.STARKEY, &e.TITLEKEY}) t->clear();
    e.CATEGORY.clear();
    return e;
}
inline TabEntry blankTabEntry() {
    TabEntry e;
    for (auto* t : {&e.SORTKEY, &e.STARKEY, &e.TITLEKEY}) t->clear();
    return e;
}
inline UndoEntry blankUndoEntry() {
    UndoEntry e;
    e.SORTKEY.clear();
    return e;
}

}  // namespace gl::catalog

// The category and artist pick lists (CATEGORYQUEUE, ARTISTQUEUE): distinct
// non-blank values in ascending order, letter case significant, shown by the
// Category and Artist drop-downs. Category i also labels sheet tab 47 + i, so
// the routines that change the category list keep the tabs in step.
#pragma once

#include <string>
#include <vector>

#include "catalog/browse_context.h"

namespace gl::catalog {

// INSERTCATEGORY: the record buffer's category joins the list at its sorted
// place when it is new and not blank; a tab is added at the end of the sheet
// and every category tab relabelled so the texts stay sorted.
void INSERTCATEGORY(MainContext& ctx);
// INSERTARTIST: the record buffer's artist joins the list when new and not blank.
void INSERTARTIST(MainContext& ctx);
// RENAMECATEGORIES: category tab i shows category i.
void RENAMECATEGORIES(MainContext& ctx);
// DELETECATEGORY: the category of the selected tab (CURRENTTAB) leaves the
// list, the last category tab is destroyed and the others relabelled.
void DELETECATEGORY(MainContext& ctx);

// Replaces a pick list by the distinct non-blank values given, sorted in
// O(n log n).
void fillCategories(ProgramState& state, std::vector<std::string> categories);
void fillArtists(ProgramState& state, std::vector<std::string> artists);

// The sheet's tabs as the routines make them: ALL (kAllTab), then category i
// as tab kAllTab + i, then the find tab while there is one. The last tab's
// number, and a tab's text ("" for no tab).
int lastTab(const ProgramState& state);
std::string tabLabel(const ProgramState& state, int tab);
// The tab that shows the text, or 0.
int tabWithText(const ProgramState& state, const std::string& text);
// The text of the selected tab.
inline std::string selectedTabLabel(const ProgramState& state) { return tabLabel(state, state.SELECTEDTAB); }

}  // namespace gl::catalog

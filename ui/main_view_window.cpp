/*
 * Passes the catalogue routines' calls on to the live window, keeping no state but the reference
 * to it. Calls that can move the selection return the row or tab now selected, and takeSelection
 * copies both into ProgramState before an event is handled.
 */
#include "ui/main_view_window.h"

#include "catalog/browse_context.h"

namespace gl::ui {

using namespace gl::catalog;

namespace {

// An ampersand in a category is shown as itself, not taken as a mnemonic mark.
std::string escapeMnemonics(const std::string& text) {
    // "R&B" becomes "R&&B"; an empty text stays empty.
    std::string shown;
    for (char c : text) {
        if (c == '&') shown += '&';
        shown += c;
    }
    return shown;
}

}  // namespace

void WindowMainView::takeSelection(ProgramState& state) const {
    state.SELECTEDROW = m_window.selectedRow(kAlbumList);
    state.SELECTEDTAB = static_cast<std::int16_t>(selectedTab());
}

// The sheet reports a position, while callers need the tab's control number, so tabAt translates
// it.
int WindowMainView::selectedTab() const { return m_window.tabAt(kSheet, m_window.selectedTabPosition(kSheet)); }

void WindowMainView::showAlbumList(const platform::ListSource& rows) { m_window.setListSource(kAlbumList, &rows); }

int WindowMainView::showRowsAgain() {
    m_window.redraw(kAlbumList);
    return m_window.selectedRow(kAlbumList);
}

int WindowMainView::selectRow(int row) {
    m_window.selectRow(kAlbumList, row);
    return m_window.selectedRow(kAlbumList);
}

void WindowMainView::addTab(int tab, const std::string& text) {
    m_window.createTab(kSheet, tab, escapeMnemonics(text));
    m_window.unhide(tab);
}

void WindowMainView::setTabText(int tab, const std::string& text) { m_window.setText(tab, escapeMnemonics(text)); }

int WindowMainView::removeTab(int tab) {
    // The selection is read after the tab is gone, so the caller learns which tab took its place.
    m_window.destroy(tab);
    return selectedTab();
}

std::optional<PictureSize> WindowMainView::showCover(const std::string& picture) {
    m_window.setControlSize(kCoverPicture, 60, 80);
    if (!m_window.setPicture(kCoverPicture, picture)) return std::nullopt;
    // Read before setCoverSize changes it: the control's size at this point is returned as the
    // picture's natural size.
    const QRect natural = m_window.controlGeometry(kCoverPicture);
    return PictureSize{natural.width(), natural.height()};
}

void WindowMainView::setCoverSize(PictureSize size) { m_window.setControlSize(kCoverPicture, size.width, size.height); }

void WindowMainView::setCoverTip(const std::string& tip) { m_window.setTip(kCoverPicture, tip); }

}  // namespace gl::ui

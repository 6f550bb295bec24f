// The catalogue routines' view of the main window (catalog/main_view.h) as
// plain values, for the catalogue's tests: no widgets, no Qt application.
// It keeps what the routines told it (commands enabled, the sheet's tabs,
// the selected row and tab, the caption, highlights, posted events) and
// answers as the window does: a list keeps its selected row when shown again
// (the last row when fewer are left), a selection beyond the rows lands on
// the last one, and a removed selected tab hands the selection to the tab on
// its right (on its left when it was the last).
//
// Tests act as the user through userSelectsRow and userSelectsTab, which also
// tell the state, as the window's event handling does.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/browse_context.h"
#include "catalog/main_view.h"

namespace gl::testing {

class MainViewDouble : public catalog::MainView {
public:
    explicit MainViewDouble(platform::Desktop& desktop) : m_desktop(desktop) {}

    struct Highlight {
        int field = 0;
        int start = 0;
        int length = 0;
        bool operator==(const Highlight&) const = default;
    };

    // --- the user's acts
    void userSelectsRow(catalog::ProgramState& state, int row) { state.SELECTEDROW = selectRow(row); }
    void userSelectsTab(catalog::ProgramState& state, int tab) {
        selectTab(tab);
        state.SELECTEDTAB = static_cast<std::int16_t>(tab);
    }

    // --- what the window shows
    bool isEnabled(int control) const { return !m_disabled.contains(control); }
    const std::string& caption() const { return m_caption; }
    const std::string& statusText() const { return m_status; }
    int selectedRow() const { return m_row; }
    int selectedTab() const { return m_selectedTab; }
    int focused() const { return m_focus; }
    // The tabs' texts in sheet order, and whether a tab is there.
    std::vector<std::string> tabTexts() const {
        std::vector<std::string> out;
        for (const auto& [tab, text] : m_tabs) out.push_back(text);
        return out;
    }
    std::string tabText(int tab) const {
        const auto at = findTab(tab);
        return at == m_tabs.end() ? std::string() : at->second;
    }
    bool hasTab(int tab) const { return findTab(tab) != m_tabs.end(); }
    int tabAt(int position) const {
        return position >= 1 && position <= static_cast<int>(m_tabs.size()) ? m_tabs[position - 1].first : 0;
    }
    std::string text(int control) const {
        const auto at = m_texts.find(control);
        return at == m_texts.end() ? std::string() : at->second;
    }
    const std::vector<Highlight>& highlights() const { return m_highlights; }
    const std::vector<platform::Event>& posted() const { return m_posted; }
    catalog::PictureSize coverSize() const { return m_coverSize; }
    const std::string& coverTip() const { return m_coverTip; }
    // The natural size a picture file shows at (built-in pictures: 32 x 32;
    // any other file: cannot be shown unless given here).
    void setPictureSize(const std::string& picture, catalog::PictureSize size) { m_pictures[picture] = size; }

    // --- MainView
    platform::Desktop& desktop() override { return m_desktop; }
    void setCaption(const std::string& caption) override { m_caption = caption; }
    void setStatusText(const std::string& text) override { m_status = text; }
    void enable(int first, int last) override {
        for (int c = first; c <= std::max(first, last); ++c) m_disabled.erase(c);
    }
    void disable(int first, int last) override {
        for (int c = first; c <= std::max(first, last); ++c) m_disabled.insert(c);
    }
    void focus(int control) override { m_focus = control; }
    void redraw(int first, int) override {
        if (first == 0) showRowsAgain();
    }
    void setText(int control, const std::string& text) override { m_texts[control] = text; }
    void post(platform::EventKind kind, int control) override { m_posted.push_back({kind, control}); }

    void showAlbumList(const platform::ListSource& rows) override {
        m_rows = &rows;
        m_row = 0;
    }
    int showRowsAgain() override {
        const int rows = rowCount();
        if (m_row > 0) m_row = rows == 0 ? 0 : std::min(m_row, rows);
        return m_row;
    }
    int selectRow(int row) override {
        const int rows = rowCount();
        if (rows > 0) m_row = std::clamp(row, 1, rows);
        return m_row;
    }

    void addTab(int tab, const std::string& text) override { m_tabs.emplace_back(tab, text); }
    void setTabText(int tab, const std::string& text) override {
        const auto at = findTab(tab);
        if (at != m_tabs.end()) m_tabs[static_cast<std::size_t>(at - m_tabs.begin())].second = text;
    }
    int removeTab(int tab) override {
        const auto at = findTab(tab);
        if (at == m_tabs.end()) return m_selectedTab;
        const auto index = at - m_tabs.begin();
        m_tabs.erase(at);
        if (tab == m_selectedTab && !m_tabs.empty()) {
            m_selectedTab =
                m_tabs[static_cast<std::size_t>(std::min<std::ptrdiff_t>(index, std::ssize(m_tabs) - 1))].first;
        }
        return m_selectedTab;
    }
    void selectTab(int tab) override {
        if (hasTab(tab)) m_selectedTab = tab;
    }

    std::optional<catalog::PictureSize> showCover(const std::string& picture) override {
        m_coverPicture = picture;
        if (const auto at = m_pictures.find(picture); at != m_pictures.end()) return at->second;
        if (picture.find('/') == std::string::npos) return catalog::PictureSize{32, 32};
        return std::nullopt;
    }
    void setCoverSize(catalog::PictureSize size) override { m_coverSize = size; }
    void setCoverTip(const std::string& tip) override { m_coverTip = tip; }
    const std::string& coverPicture() const { return m_coverPicture; }

    void highlight(int field, int start, int length) override { m_highlights.push_back({field, start, length}); }

private:
    using Tabs = std::vector<std::pair<int, std::string>>;
    Tabs::const_iterator findTab(int tab) const {
        return std::find_if(m_tabs.begin(), m_tabs.end(), [tab](const auto& t) { return t.first == tab; });
    }
    int rowCount() const { return m_rows == nullptr ? 0 : m_rows->count(); }

    platform::Desktop& m_desktop;
    std::set<int> m_disabled;
    std::string m_caption;
    std::string m_status;
    std::map<int, std::string> m_texts;
    const platform::ListSource* m_rows = nullptr;
    int m_row = 0;
    Tabs m_tabs{{catalog::kAllTab, "ALL"}};
    int m_selectedTab = catalog::kAllTab;
    int m_focus = 0;
    std::vector<Highlight> m_highlights;
    std::vector<platform::Event> m_posted;
    std::map<std::string, catalog::PictureSize> m_pictures;
    std::string m_coverPicture;
    catalog::PictureSize m_coverSize;
    std::string m_coverTip;
};

// The windows ui/ would install, as nothing (the catalogue's tests open none).
inline void installNoWindows(catalog::MainRoutines& routines) {
    for (catalog::Routine* routine : {&routines.PRESSADD, &routines.NEWFILEOPENED, &routines.CATALOGUEOPENED}) {
        *routine = [](catalog::MainContext&) {};
    }
}

}  // namespace gl::testing

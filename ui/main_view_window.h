// The catalogue routines' view of the main window (catalog/main_view.h) over
// the live window: the album list, the sheet, the commands, the cover
// picture. What the user selects reaches the state through takeSelection,
// run before each of the window's events is handled.
#pragma once

#include "catalog/main_view.h"
#include "catalog/program_state.h"
#include "platform/widgets/window.h"

namespace gl::ui {

class WindowMainView : public catalog::MainView {
public:
    explicit WindowMainView(platform::Window& window) : m_window(window) {}

    // The row and tab the user selected, into the state.
    void takeSelection(catalog::ProgramState& state) const;

    platform::Desktop& desktop() override { return m_window.desktop(); }
    void setCaption(const std::string& caption) override { m_window.setCaption(caption); }
    void setStatusText(const std::string& text) override { m_window.setStatusText(1, text); }
    void enable(int first, int last) override { m_window.enable(first, last); }
    void disable(int first, int last) override { m_window.disable(first, last); }
    void focus(int control) override { m_window.focus(control); }
    void redraw(int first, int last) override { m_window.redraw(first, last); }
    void setText(int control, const std::string& text) override { m_window.setText(control, text); }
    void post(platform::EventKind kind, int control) override { m_window.post(kind, control); }

    void showAlbumList(const platform::ListSource& rows) override;
    int showRowsAgain() override;
    int selectRow(int row) override;

    void addTab(int tab, const std::string& text) override;
    void setTabText(int tab, const std::string& text) override;
    int removeTab(int tab) override;
    void selectTab(int tab) override { m_window.selectTab(tab); }

    std::optional<catalog::PictureSize> showCover(const std::string& picture) override;
    void setCoverSize(catalog::PictureSize size) override;
    void setCoverTip(const std::string& tip) override;

    void highlight(int field, int start, int length) override { m_window.selectTextRange(field, start, length); }

private:
    int selectedTab() const;

    platform::Window& m_window;
};

}  // namespace gl::ui

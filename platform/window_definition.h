// Static definitions of windows: the window's caption, font, size and flags
// and its controls with their numbers, kinds, positions and sizes in dialog
// units, texts, fonts, colours, icons, tips, pictures and bound variables.
// A definition is plain data; Window (window.h) builds the live window from
// it. Factory functions give one readable line per control:
//
//   button(574, 205, 20, 25, 25).withIcon("jnotes.ico").withTip("Add New Album")
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dialog_units.h"
#include "platform/entry_picture.h"

namespace gl::platform {

enum class ControlKind {
    Menu,           // a menu of the menu bar (parent 0) or a sub-menu (parent: menu)
    MenuItem,       // parent: its menu; checkable items bind a byte
    MenuSeparator,  // parent: its menu
    HelpContents,   // menu item that opens the help file at its contents
    HelpSearch,     // menu item that opens the help file at its search
    Sheet,          // a row of tabs; tabs are its children
    Tab,            // parent: its sheet
    List,           // one column of an in-memory list (ListSource)
    OptionGroup,    // binds an integer; its OptionButtons set 1, 2, ...
    OptionButton,   // parent: its option group; an icon or text button
    Entry,          // one-line entry bound through a picture
    Combo,          // drop-down over a ListSource; accepts typed text when editable
    Check,          // check box bound to a byte (0 or 1)
    Button,         // push button with text, icon or picture, and tip
    Text,           // fixed text, or a variable text when bound
    Panel,          // a frame
    Group,          // a framed group with a title
    Progress,       // progress bar bound to a number in [low, high]
    Spin,           // spin box bound to a number in [low, high], step
    Picture,        // image control showing a picture file or built-in picture
    TextBox,        // multi-line editable text bound to a string
};

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// A bound variable: how the window reads and writes it.
struct Binding {
    std::function<Value()> get;
    std::function<void(const Value&)> set;
    explicit operator bool() const { return static_cast<bool>(get); }
};

// Binds a string; when width is nonzero, stored text is cut to it.
Binding bindText(std::string& variable, std::size_t width = 0);

// Binds any arithmetic variable (integers are stored rounded).
template <typename T>
requires std::is_arithmetic_v<T> Binding bindNumber(T& variable) {
    return Binding{[&variable] { return Value{static_cast<double>(variable)}; },
                   [&variable](const Value& value) {
                       const double* number = std::get_if<double>(&value);
                       const double v = number ? *number : 0.0;
                       if constexpr (std::is_integral_v<T>) {
                           variable = static_cast<T>(v < 0 ? v - 0.5 : v + 0.5);
                       } else {
                           variable = static_cast<T>(v);
                       }
                   }};
}

// The rows a list box or drop-down shows: one text per row, rows 1..count().
class ListSource {
public:
    virtual ~ListSource() = default;
    virtual int count() const = 0;
    virtual std::string text(int row) const = 0;
};

// A ListSource over a vector of strings, for small fixed lists and tests.
class StringListSource : public ListSource {
public:
    explicit StringListSource(std::vector<std::string> rows = {}) : m_rows(std::move(rows)) {}
    int count() const override { return static_cast<int>(m_rows.size()); }
    std::string text(int row) const override { return m_rows.at(static_cast<std::size_t>(row - 1)); }
    std::vector<std::string>& rows() { return m_rows; }

private:
    std::vector<std::string> m_rows;
};

struct ControlDef {
    int number = 0;
    ControlKind kind = ControlKind::Text;
    int parent = 0;
    int x = 0;
    int y = 0;
    int width = -1;  // -1: the platform's default size for the control
    int height = -1;
    std::string text;
    std::string picture;  // entry picture ("s20"), or the image of a Picture / Button
    std::string icon;
    std::string tip;
    std::string shortcut;  // "Ctrl N"
    std::optional<FontSpec> font;
    std::optional<Rgb> colour;
    Binding binding;
    int low = 0;
    int high = 100;
    int step = 1;
    int maxLength = 0;  // TextBox: characters kept
    int indent = 0;     // List: left indent in dialog units
    std::vector<int> alertKeys;
    bool hidden = false;
    bool disabled = false;
    bool isDefault = false;
    bool readOnly = false;
    bool centred = false;
    bool rightAligned = false;
    bool checkable = false;
    bool editable = false;  // Combo: accepts typed text besides its list
    // Entry: a filter box. Its text (placeholder) is shown while it is
    // empty; every change posts NewSelection; Escape empties it; its
    // shortcut gives it the focus.
    bool filterBox = false;
    // Text: shown whole where it can be: a text wider than the control widens
    // it leftwards down to fitLeft (dialog units), and what still does not
    // fit is elided in the middle, keeping both ends. -1: cut as usual.
    int fitLeft = -1;

    ControlDef& withText(std::string t) {
        text = std::move(t);
        return *this;
    }
    ControlDef& withPicture(std::string p) {
        picture = std::move(p);
        return *this;
    }
    ControlDef& withIcon(std::string i) {
        icon = std::move(i);
        return *this;
    }
    ControlDef& withTip(std::string t) {
        tip = std::move(t);
        return *this;
    }
    ControlDef& withShortcut(std::string s) {
        shortcut = std::move(s);
        return *this;
    }
    ControlDef& withFont(FontSpec f) {
        font = std::move(f);
        return *this;
    }
    ControlDef& withColour(Rgb c) {
        colour = c;
        return *this;
    }
    ControlDef& bound(Binding b) {
        binding = std::move(b);
        return *this;
    }
    ControlDef& withRange(int lo, int hi, int stepBy = 1) {
        low = lo;
        high = hi;
        step = stepBy;
        return *this;
    }
    ControlDef& withAlertKeys(std::vector<int> keys) {
        alertKeys = std::move(keys);
        return *this;
    }
    ControlDef& withMaxLength(int n) {
        maxLength = n;
        return *this;
    }
    ControlDef& withIndent(int n) {
        indent = n;
        return *this;
    }
    ControlDef& asHidden() {
        hidden = true;
        return *this;
    }
    ControlDef& asDisabled() {
        disabled = true;
        return *this;
    }
    ControlDef& asDefault() {
        isDefault = true;
        return *this;
    }
    ControlDef& asReadOnly() {
        readOnly = true;
        return *this;
    }
    ControlDef& asCentred() {
        centred = true;
        return *this;
    }
    ControlDef& asRightAligned() {
        rightAligned = true;
        return *this;
    }
    ControlDef& asCheckable() {
        checkable = true;
        return *this;
    }
    ControlDef& asEditable() {
        editable = true;
        return *this;
    }
    ControlDef& asFilterBox() {
        filterBox = true;
        return *this;
    }
};

// How a control follows the window when a resizable window grows beyond the
// size its layout was made for (Window::fixLayoutSize).
enum Anchor : unsigned {
    kAnchorNone = 0,
    kGrowWidth = 1,      // its right edge follows the window's
    kGrowHeight = 2,     // its bottom edge follows the window's
    kFollowRight = 4,    // it moves right with the window's right edge
    kFollowBottom = 8,   // it moves down with the window's bottom edge
    kFollowCentre = 16,  // it moves right by half the growth: centred stays centred
};

struct WindowDef {
    std::string name;  // how tests, the driver and screenshots address the window
    std::string caption;
    FontSpec font;
    std::optional<int> x;  // dialog units; absent: centred or placed by the system
    std::optional<int> y;
    int width = 0;  // client area in dialog units; 0: fits the controls
    int height = 0;
    bool centred = false;
    bool closeBox = true;
    bool resizable = false;
    bool modal = true;
    std::string icon;
    int timer = 0;  // hundredths of a second, 0 = off
    std::optional<Rgb> background;
    int statusParts = 0;  // parts of a status bar under the client area
    std::vector<int> alertKeys;
    // The button Escape presses (a Cancel button); 0: Escape closes a modal
    // window as its close box does.
    int escapeButton = 0;
    std::vector<ControlDef> controls;
};

ControlDef menu(int number, std::string text, int parent = 0);
ControlDef menuItem(int number, int parentMenu, std::string text, std::string shortcut = {});
ControlDef menuSeparator(int parentMenu);
ControlDef helpContentsItem(int parentMenu, std::string text);
ControlDef helpSearchItem(int parentMenu, std::string text);
ControlDef sheet(int number, int x, int y, int width, int height);
ControlDef tab(int number, int sheetNumber, std::string text);
ControlDef listBox(int number, int x, int y, int width, int height);
ControlDef optionGroup(int number, int x, int y, int width, int height, Binding binding);
ControlDef optionButton(int number, int group, int x, int y, int width, int height);
ControlDef entry(int number, int x, int y, int width, int height, std::string picture, Binding binding);
ControlDef combo(int number, int x, int y, int width, int height, std::string picture, Binding binding);
ControlDef checkBox(int number, int x, int y, std::string text, Binding binding);
ControlDef button(int number, int x, int y, int width = -1, int height = -1, std::string text = {});
ControlDef text(int number, int x, int y, std::string text, int width = -1, int height = -1);
ControlDef panel(int number, int x, int y, int width, int height);
ControlDef group(int number, int x, int y, int width, int height, std::string title);
ControlDef progressBar(int number, int x, int y, int width, int height, Binding binding);
ControlDef spinBox(int number, int x, int y, int width, int height, std::string picture, Binding binding);
ControlDef pictureBox(int number, int x, int y, std::string picture, int width = -1, int height = -1);
ControlDef textBox(int number, int x, int y, int width, int height, Binding binding, int maxLength);

}  // namespace gl::platform

/*
 * Builds ControlDef values one control at a time, and the Binding that ties a string variable to a
 * control. Every factory goes through control(), directly or by way of entry() or menuItem(), and
 * then adds the parent, text, picture or binding its kind needs; whatever it leaves alone keeps
 * the defaults of ControlDef. The hierarchy is by number, not by nesting: a child stores its
 * parent's number, and nothing here checks that such a control exists. Results are returned by
 * value, so the with... and as... setters can be chained on them before they go into a WindowDef.
 */
#include "platform/window_definition.h"

namespace gl::platform {

namespace {

// Sets just the six fields shared by all kinds. Menus, menu entries and tabs pass 0, 0, -1, -1
// because they carry no position or size of their own.
ControlDef control(int number, ControlKind kind, int x, int y, int width, int height) {
    ControlDef def;
    def.number = number;
    def.kind = kind;
    def.x = x;
    def.y = y;
    def.width = width;
    def.height = height;
    return def;
}

}  // namespace

// Both lambdas hold a reference to the variable, so it must outlive the Binding and every
// ControlDef the Binding is copied into.
Binding bindText(std::string& variable, std::size_t width) {
    return Binding{[&variable] { return Value{variable}; },
                   [&variable, width](const Value& value) {
                       const std::string* text = std::get_if<std::string>(&value);
                       // A value that is not a string is turned into text through the "s255"
                       // picture, so setting a number still leaves text in the variable.
                       variable = text ? *text : formatValue("s255", value);
                       // The size test keeps resize from padding: with width 5, "abcdefg" becomes
                       // "abcde" while "abc" stays as it is. The width counts chars of the
                       // std::string, not displayed letters.
                       if (width != 0 && variable.size() > width) variable.resize(width);
                   }};
}

ControlDef menu(int number, std::string text, int parent) {
    ControlDef def = control(number, ControlKind::Menu, 0, 0, -1, -1);
    def.parent = parent;
    def.text = std::move(text);
    return def;
}

ControlDef menuItem(int number, int parentMenu, std::string text, std::string shortcut) {
    ControlDef def = control(number, ControlKind::MenuItem, 0, 0, -1, -1);
    def.parent = parentMenu;
    def.text = std::move(text);
    def.shortcut = std::move(shortcut);
    return def;
}

// Separators share the number 0, so one cannot be told from another by number.
ControlDef menuSeparator(int parentMenu) {
    ControlDef def = control(0, ControlKind::MenuSeparator, 0, 0, -1, -1);
    def.parent = parentMenu;
    return def;
}

ControlDef helpContentsItem(int parentMenu, std::string text) {
    ControlDef def = menuItem(0, parentMenu, std::move(text));
    // The kind is replaced after menuItem() has filled the parent and text; the number stays 0 and
    // the shortcut empty.
    def.kind = ControlKind::HelpContents;
    return def;
}

ControlDef helpSearchItem(int parentMenu, std::string text) {
    ControlDef def = menuItem(0, parentMenu, std::move(text));
    def.kind = ControlKind::HelpSearch;
    return def;
}

ControlDef sheet(int number, int x, int y, int width, int height) {
    return control(number, ControlKind::Sheet, x, y, width, height);
}

ControlDef tab(int number, int sheetNumber, std::string text) {
    ControlDef def = control(number, ControlKind::Tab, 0, 0, -1, -1);
    def.parent = sheetNumber;
    def.text = std::move(text);
    return def;
}

ControlDef listBox(int number, int x, int y, int width, int height) {
    return control(number, ControlKind::List, x, y, width, height);
}

ControlDef optionGroup(int number, int x, int y, int width, int height, Binding binding) {
    ControlDef def = control(number, ControlKind::OptionGroup, x, y, width, height);
    def.binding = std::move(binding);
    return def;
}

// The group argument is the number of the option group, whose binding holds the choice; the button
// has no binding itself.
ControlDef optionButton(int number, int group, int x, int y, int width, int height) {
    ControlDef def = control(number, ControlKind::OptionButton, x, y, width, height);
    def.parent = group;
    return def;
}

ControlDef entry(int number, int x, int y, int width, int height, std::string picture, Binding binding) {
    ControlDef def = control(number, ControlKind::Entry, x, y, width, height);
    def.picture = std::move(picture);
    def.binding = std::move(binding);
    return def;
}

ControlDef combo(int number, int x, int y, int width, int height, std::string picture, Binding binding) {
    // Built as an entry, so the picture and binding are stored just as for a plain entry, and only
    // the kind differs.
    ControlDef def = entry(number, x, y, width, height, std::move(picture), std::move(binding));
    def.kind = ControlKind::Combo;
    return def;
}

ControlDef checkBox(int number, int x, int y, std::string text, Binding binding) {
    ControlDef def = control(number, ControlKind::Check, x, y, -1, -1);
    def.text = std::move(text);
    def.binding = std::move(binding);
    return def;
}

ControlDef button(int number, int x, int y, int width, int height, std::string text) {
    ControlDef def = control(number, ControlKind::Button, x, y, width, height);
    def.text = std::move(text);
    return def;
}

ControlDef text(int number, int x, int y, std::string text, int width, int height) {
    ControlDef def = control(number, ControlKind::Text, x, y, width, height);
    def.text = std::move(text);
    return def;
}

ControlDef panel(int number, int x, int y, int width, int height) {
    return control(number, ControlKind::Panel, x, y, width, height);
}

ControlDef group(int number, int x, int y, int width, int height, std::string title) {
    ControlDef def = control(number, ControlKind::Group, x, y, width, height);
    def.text = std::move(title);
    return def;
}

// The range stays at the default 0 to 100 unless withRange() is chained on.
ControlDef progressBar(int number, int x, int y, int width, int height, Binding binding) {
    ControlDef def = control(number, ControlKind::Progress, x, y, width, height);
    def.binding = std::move(binding);
    return def;
}

ControlDef spinBox(int number, int x, int y, int width, int height, std::string picture, Binding binding) {
    ControlDef def = entry(number, x, y, width, height, std::move(picture), std::move(binding));
    def.kind = ControlKind::Spin;
    return def;
}

// Here the picture field names an image, not an entry format as in entry().
ControlDef pictureBox(int number, int x, int y, std::string picture, int width, int height) {
    ControlDef def = control(number, ControlKind::Picture, x, y, width, height);
    def.picture = std::move(picture);
    return def;
}

ControlDef textBox(int number, int x, int y, int width, int height, Binding binding, int maxLength) {
    ControlDef def = control(number, ControlKind::TextBox, x, y, width, height);
    def.binding = std::move(binding);
    def.maxLength = maxLength;
    return def;
}

}  // namespace gl::platform

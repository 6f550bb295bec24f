// A live window built from a static definition (window_definition.h) and
// driven by its own event loop on the user-interface thread.
//
// Usage:
//   gl::platform::QtInteraction real;              // (qt_interaction.h)
//   gl::platform::Desktop desktop(real);           // one per program run
//   WindowDef def{.name = "FIND", .caption = "Find", .width = 202, .height = 72};
//   def.controls = {entry(5, 10, 10, 100, 12, "s20", bindText(findText)),
//                   button(6, 120, 10, 40, 14, "&OK").asDefault()};
//   Window window(desktop, std::move(def));       // built, not yet visible
//   while (auto event = window.waitEvent()) {      // OpenWindow comes first
//       if (event->kind == EventKind::Accepted && event->control == 6) window.close();
//   }
// or window.run([&](const Event& e) { ... }). Every window but the main one
// is modal: a handler that opens another window runs that window's loop
// inside itself and goes on when it closes. Positions and sizes are dialog
// units of the window's font. Controls are addressed by number; operations on
// unknown numbers do nothing. Bound variables are shown again whenever the
// loop waits and they changed, and user edits are written back before the
// control's event is delivered. Events the program posts are delivered as if
// the user had caused them; selecting a tab or row from the program posts
// nothing. Tests drive windows through Desktop's Interaction
// (test_driver.h), never through timers.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/events.h"
#include "platform/window_definition.h"

class QAbstractButton;
class QEventLoop;
class QKeyEvent;
class QTimer;

namespace gl::platform {

class WindowFrame;
struct LiveControl;

class Window {
public:
    Window(Desktop& desktop, WindowDef definition);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& name() const { return m_def.name; }
    Desktop& desktop() { return m_desktop; }
    BaseUnits baseUnits() const { return m_base; }

    // --- event loop
    // The next event, showing the window first if needed; nullopt once the
    // loop has ended (close() was called, or the user closed the window and
    // the CloseWindow event was delivered).
    std::optional<Event> waitEvent();
    void run(const std::function<void(const Event&)>& handler);
    // Shows the window and paints it now, without waiting for an event
    // (for a window that stays up while the program works).
    void present();
    // Brings the window (or the modal window open over it) to the front,
    // out of its minimised state, and asks for the focus.
    void comeForward();
    void post(Event event);
    void post(EventKind kind, int control = 0, int key = kNoKey) { post(Event{kind, control, key}); }
    // Ends the loop: the window is hidden and waitEvent returns nullopt.
    void close();
    // After the CloseWindow event: the loop goes on after all (the program
    // could not finish what closing needs, and said so).
    void keepOpen();
    bool isOpen() const { return !m_ended; }
    bool hasPendingEvents() const { return !m_queue.empty(); }
    // Runs the Qt event loop until an event is queued or the loop ends.
    void processUntilEvent();

    // --- window properties (dialog units)
    void setCaption(const std::string& caption);
    std::string caption() const;
    void setIcon(const std::string& name);
    void setPosition(int x, int y);
    void setSize(int width, int height);
    QRect geometry() const;  // x, y, width, height of the client area
    void centre();
    // The largest client area (dialog units) that fits on the screen the
    // window opens on.
    QSize availableScreenUnits() const;
    // Timer interval in hundredths of a second; 0 switches it off.
    void setTimer(int hundredths);
    // --- resizable windows
    // How controls follow the window as it grows (Anchor flags).
    void setAnchors(int first, int last, unsigned anchors);
    // The window's present client size is the one its layout was made for:
    // it cannot be made smaller, and anchored controls follow any growth.
    void fixLayoutSize();
    // The window's size, position and maximised state as text for the
    // settings file, and back; restoring keeps the window on a screen.
    std::string savedGeometry() const;
    void restoreGeometry(const std::string& saved);
    int timer() const { return m_timerInterval; }
    void setStatusText(int part, const std::string& text);
    std::string statusText(int part) const;

    // --- any control or a range of controls (last 0: just first)
    void enable(int first, int last = 0);
    void disable(int first, int last = 0);
    void hide(int first, int last = 0);
    void unhide(int first, int last = 0);
    // Shows bound values and list contents again; no arguments: every control.
    void redraw(int first = 0, int last = 0);
    void focus(int control);
    bool isEnabled(int control) const;
    bool isHidden(int control) const;
    bool exists(int control) const;
    // Adds a control at run time (numbers must be new); it shows at once
    // unless defined hidden.
    void create(const ControlDef& definition);
    void destroy(int control);

    void setText(int control, const std::string& text);
    std::string text(int control) const;
    void setControlPosition(int control, int x, int y);
    void setControlSize(int control, int width, int height);
    void setTip(int control, const std::string& tip);
    // A text control shows its whole text where it can: wider texts widen it
    // leftwards down to x = leftmost (dialog units), the rest is elided in
    // the middle. -1 switches it off.
    void setTextFit(int control, int leftmost);
    // Range of a spin box or progress bar.
    void setRange(int control, int low, int high);
    QRect controlGeometry(int control) const;

    // --- sheets: tabs are addressed by their own numbers; positions are 1-based
    // Creates a tab at the end of the sheet, hidden until unhidden.
    void createTab(int sheetNumber, int tabNumber, const std::string& text);
    void selectTab(int tabNumber);  // no NewSelection event
    int selectedTabPosition(int sheetNumber) const;
    int tabAt(int sheetNumber, int position) const;  // tab number, 0 if none
    int tabCount(int sheetNumber) const;

    // --- list boxes and drop-downs (not owned; must outlive the binding)
    void setListSource(int control, const ListSource* source);
    int selectedRow(int list) const;    // 0 when nothing is selected
    void selectRow(int list, int row);  // no NewSelection event

    // A list shows only the rows the filter keeps (rows keep their numbers:
    // selectedRow and selectRow speak of the source's rows; selecting a
    // hidden row selects the next shown one). An empty filter shows all.
    // The filter is asked again whenever the list is redrawn or rebound.
    void setListFilter(int list, std::function<bool(int row)> keep);
    int shownRowCount(int list) const;

    // --- entries
    void selectTextRange(int control, int start, int length);  // 1-based start
    // Entries refuse characters the code page lacks; the notice last shown
    // for such a refusal (empty if none).
    QString lastRefusal() const { return m_refusal; }
    // Entries and drop-downs that show their values but take no typing.
    void setReadOnly(int first, int last, bool readOnly);

    // --- pictures: loads a file or built-in picture; the control takes the
    // picture's natural size (0 x 0 when it cannot be decoded), at most its
    // bounds. A picture is drawn inside its control keeping its shape.
    bool setPicture(int control, const std::string& nameOrPath);
    // The largest size (dialog units) the picture control takes; 0 x 0: none.
    void setPictureBounds(int control, QSize largest);

    // --- menus
    void setChecked(int item, bool checked);
    bool isChecked(int control) const;

    // The top-level widget (for grabs) and a control's widget (for tests).
    QWidget* widget();
    QWidget* controlWidget(int control) const;
    // The control of a widget (itself or an ancestor); 0 if none.
    int controlOf(const QWidget* widget) const;

private:
    friend class WindowFrame;
    void build();
    void buildControl(const ControlDef& def);
    // One function per control kind. Menus and menu items make an action
    // (false: the menu it belongs in is missing, so the item is not made);
    // the others make the control's widget, which dressWidget then names,
    // colours and places.
    void buildMenu(LiveControl& c);
    bool buildMenuItem(LiveControl& c);
    void buildTab(std::unique_ptr<LiveControl> live);
    QWidget* makeSheet(LiveControl& c);
    QWidget* makeList(LiveControl& c);
    QWidget* makeOptionButton(LiveControl& c);
    QWidget* makeFilterBox(LiveControl& c);
    QWidget* makeEntry(LiveControl& c);
    QWidget* makeCombo(LiveControl& c);
    QWidget* makeCheck(LiveControl& c);
    QWidget* makeButton(LiveControl& c);
    QWidget* makeText(LiveControl& c);
    QWidget* makePanel(LiveControl& c);
    QWidget* makeGroup(LiveControl& c);
    QWidget* makeProgress(LiveControl& c);
    QWidget* makeSpin(LiveControl& c);
    QWidget* makeTextBox(LiveControl& c);
    void dressWidget(LiveControl& c, QWidget* widget);
    void acceptOnClick(QAbstractButton* button, int number);
    // Tells the window which character an entry refused.
    std::function<void(QWidget*, char32_t)> refusal();
    LiveControl* find(int control);
    const LiveControl* find(int control) const;
    void forRange(int first, int last, const std::function<void(LiveControl&)>& action);
    void place(LiveControl& control);
    void setLabelText(LiveControl& control, const QString& text);
    void fitText(LiveControl& control);
    void show();
    void placeOnScreen();
    QPoint anchorOffset(const LiveControl& control) const;
    void showValue(LiveControl& control, bool force);
    void refreshBound(bool force);
    void userClosed();
    // False (a Rejected event posted instead) when the picture refuses the text.
    bool userAccepted(LiveControl& control);
    // Takes the text typed into entries and drop-downs and not yet written
    // back, before a command, a selection or closing is reported, so that
    // these see what the user typed; false when a picture refused some of it
    // in a window that is not modal.
    bool commitEdits();
    bool isMenuShortcut(const QKeyEvent& key) const;
    bool typedInto(const LiveControl& control) const;
    void writeBack(LiveControl& control);
    void refuseCharacter(QWidget* entry, char32_t character);
    bool filterAlert(int control, const std::vector<int>& keys, int key);
    void fillList(LiveControl& control);
    QWidget* client();

    Desktop& m_desktop;
    WindowDef m_def;
    BaseUnits m_base;
    std::unique_ptr<WindowFrame> m_frame;
    std::map<int, std::unique_ptr<LiveControl>> m_controls;
    // The built-in pictures shown so far, as drawn: they never change, and
    // drawing one took longer than the rest of a save that shows it again.
    // (A picture file is read every time; it may have changed on the disk.)
    std::map<std::string, QImage> m_builtinPictures;
    std::deque<Event> m_queue;
    QEventLoop* m_loop = nullptr;
    std::unique_ptr<QTimer> m_timer;
    int m_timerInterval = 0;
    int m_nextAnonymous = -1;
    bool m_shown = false;
    bool m_restored = false;  // placed from saved geometry
    bool m_ended = false;
    bool m_endAfterQueue = false;
    QString m_refusal;
    int m_programChange = 0;  // >0 while the program changes controls: no events
    QPoint m_contentShift;    // a fixed window widened for its title keeps its content centred
    QSize m_layoutSize;       // client size (pixels) the layout was made for; empty: none
};

}  // namespace gl::platform

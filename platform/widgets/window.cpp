/*
 * Builds a live Qt window from a definition and turns what the user does into a queue of events
 * that the program takes one at a time. Signals run through handlers that parse edits, store them
 * through the bindings and then post; waitEvent shows changed values, idles until something is
 * queued and hands over the front event. Two shared marks steer this: m_programChange is above
 * zero while the program itself changes widgets, so that handlers stay quiet, and m_ended stops
 * all posting. Positions are kept in dialog units and turned into pixels when a control is placed.
 */
#include "platform/widgets/window.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QRadioButton>
#include <QToolButton>
#include <QToolTip>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/code_page.h"
#include "platform/pictures.h"

namespace gl::platform {

namespace {

// Dynamic property that carries a control's number on its widget; controlOf reads it back while
// climbing from an inner widget to the control around it.
constexpr const char* kControlProperty = "gl_control";

// Program texts are code-page text; Qt sees them only through the codec.
QString qs(const std::string& text) { return fromCodePage(text); }
std::string cp(const QString& text) { return toCodePage(text); }

// A definition's shortcut ("Ctrl F") as Qt reads it ("Ctrl+F").
QKeySequence shortcutOf(std::string keys) {
    // Every space is replaced, so "Ctrl Shift F" becomes "Ctrl+Shift+F".
    std::replace(keys.begin(), keys.end(), ' ', '+');
    return QKeySequence(qs(keys));
}

// What an entry says when the user types or pastes a character the
// catalogue cannot store.
QString refusalText(char32_t character) {
    return QStringLiteral("%1 cannot be entered: the catalogue holds only Windows-1252 characters")
        .arg(describeCharacter(character));
}

// Refuses any edit of a line that would bring in a character outside the
// code page, and tells `refused` which one.
class CodePageValidator : public QValidator {
public:
    CodePageValidator(QWidget* entry, std::function<void(QWidget*, char32_t)> refused)
        : QValidator(entry), m_entry(entry), m_refused(std::move(refused)) {}
    // On Invalid the line edit keeps what it held before the edit. Text that passes is Acceptable
    // even when it does not fit the entry's picture, so editingFinished still fires and
    // userAccepted can report the misfit.
    State validate(QString& input, int&) const override {
        const std::optional<char32_t> outside = firstUnrepresentable(input);
        if (!outside) return Acceptable;
        m_refused(m_entry, *outside);
        return Invalid;
    }

private:
    QWidget* m_entry;
    std::function<void(QWidget*, char32_t)> m_refused;
};

// A multi-line entry with the same refusal, for typed keys, pastes and drops.
class CodePageTextEdit : public QPlainTextEdit {
public:
    CodePageTextEdit(QWidget* parent, std::function<void(QWidget*, char32_t)> refused)
        : QPlainTextEdit(parent), m_refused(std::move(refused)) {}

protected:
    // QPlainTextEdit takes no validator, so text is checked on its way in, before the base class
    // sees it. One outside character refuses the whole piece: a paste is taken entirely or not at
    // all.
    void keyPressEvent(QKeyEvent* event) override {
        if (refuses(event->text())) return;
        QPlainTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        if (refuses(event->commitString())) return;
        QPlainTextEdit::inputMethodEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (source->hasText() && refuses(source->text())) return;
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    bool refuses(const QString& text) {
        const std::optional<char32_t> outside = firstUnrepresentable(text);
        if (outside) m_refused(this, *outside);
        return outside.has_value();
    }
    std::function<void(QWidget*, char32_t)> m_refused;
};

// Labels show '&' literally unless they have a buddy: drop the marks then.
QString withoutMnemonics(const std::string& text) {
    QString out;
    const QString in = qs(text);
    for (int i = 0; i < in.size(); ++i) {
        // Skips the mark and copies the character after it unexamined, so "&Page:" gives "Page:"
        // and "R && B" gives "R & B". A mark at the very end has nothing after it and is dropped.
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
        } else if (in[i] == '&') {
            continue;
        }
        out += in[i];
    }
    return out;
}

QIcon iconOf(const std::string& name) {
    const QImage image = loadPicture(name);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// A value that holds no double counts as 0, so a check box bound to text shows as unchecked.
double numberOf(const Value& value) {
    const double* number = std::get_if<double>(&value);
    return number ? *number : 0.0;
}

std::string trimRight(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string trimLeft(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Only these four keys have codes of their own. The frame's event filter turns kNoKey from a key
// press into kAnyOtherKey, so a window can still ask to hear of the rest.
int keyCodeOf(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Insert: return kInsertKey;
    case Qt::Key_Delete: return kDeleteKey;
    case Qt::Key_PageUp: return kPageUpKey;
    case Qt::Key_PageDown: return kPageDownKey;
    default: return kNoKey;
    }
}

int mouseCodeOf(const QMouseEvent& mouse, bool doubleClick) {
    if (mouse.button() == Qt::LeftButton) return doubleClick ? kMouseLeft2 : kMouseLeft;
    // A double right click and the other buttons have no code; the event filter lets them through
    // to the widget.
    if (mouse.button() == Qt::RightButton && !doubleClick) return kMouseRight;
    return kNoKey;
}

// The rows of a ListSource for a QListView, read when shown; with a filter,
// only the rows it keeps (m_shown maps view rows to source rows).
class SourceModel : public QAbstractListModel {
public:
    explicit SourceModel(QObject* parent) : QAbstractListModel(parent) {}
    // A model reset makes the view forget its current row. Callers that want to keep it, such as
    // fillList and setListFilter, note the source row first and select it again afterwards.
    void setSource(const ListSource* source) {
        beginResetModel();
        m_source = source;
        refilter();
        endResetModel();
    }
    void setFilter(std::function<bool(int)> keep) {
        beginResetModel();
        m_keep = std::move(keep);
        refilter();
        endResetModel();
    }
    void reload() {
        beginResetModel();
        refilter();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        if (parent.isValid() || m_source == nullptr) return 0;
        // Without a filter the source is asked directly, but the view learns of added or removed
        // rows only through reload.
        return m_keep ? static_cast<int>(m_shown.size()) : m_source->count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || m_source == nullptr || !index.isValid()) return {};
        return qs(m_source->text(sourceRow(index.row())));
    }
    // 1-based source row of a 0-based view row.
    int sourceRow(int viewRow) const { return m_keep ? m_shown.at(static_cast<std::size_t>(viewRow)) : viewRow + 1; }
    // 0-based view row of the first shown row at or after the source row
    // (the last shown row when none follows); -1 when nothing is shown.
    int viewRowOf(int sourceRow) const {
        // Unfiltered, the row is first clamped to the rows there are. Filtered, with source rows
        // 2, 5 and 9 shown: row 5 gives view row 1, row 6 gives 2 (the place of 9), and row 12
        // also gives 2, the last.
        if (!m_keep) {
            const int rows = m_source == nullptr ? 0 : m_source->count();
            return rows == 0 ? -1 : std::clamp(sourceRow, 1, rows) - 1;
        }
        if (m_shown.empty()) return -1;
        const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), sourceRow);
        return static_cast<int>(at == m_shown.end() ? m_shown.size() - 1 : at - m_shown.begin());
    }

private:
    // Keeps the source rows that pass the filter in rising order, which the binary search in
    // viewRowOf relies on. The filter runs only here, so a change in what it would keep shows
    // after the next reload. Without a filter m_shown stays empty and rows map straight through.
    void refilter() {
        m_shown.clear();
        if (!m_keep || m_source == nullptr) return;
        const int rows = m_source->count();
        for (int row = 1; row <= rows; ++row) {
            if (m_keep(row)) m_shown.push_back(row);
        }
    }

    const ListSource* m_source = nullptr;
    std::function<bool(int)> m_keep;
    std::vector<int> m_shown;
};

// A picture drawn inside its box keeping its shape, centred.
class PictureLabel : public QLabel {
public:
    explicit PictureLabel(QWidget* parent) : QLabel(parent) {}

protected:
    // Replaces QLabel's own drawing, which would show the pixmap at its own size. Small pictures
    // are enlarged as well as large ones reduced: 100 by 50 in a box of 60 by 60 is drawn 60 by
    // 30.
    void paintEvent(QPaintEvent*) override {
        const QPixmap picture = pixmap();
        if (picture.isNull()) return;
        const QRect box = contentsRect();
        QSize fitted = picture.size().scaled(box.size(), Qt::KeepAspectRatio);
        // A very long or very flat picture can scale to a side of 0 pixels; one pixel is kept so
        // that something is drawn.
        fitted = fitted.expandedTo(QSize(1, 1));
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(box.center());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, picture);
    }
};

// A filter box: Escape empties it (when it holds text) instead of reaching
// the window.
class FilterEdit : public QLineEdit {
public:
    explicit FilterEdit(QWidget* parent) : QLineEdit(parent) { setClearButtonEnabled(true); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Clearing emits textChanged, so the program hears of the emptied filter. An empty box
        // passes Escape on, and a second press therefore does what it does elsewhere in the
        // window.
        if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
            clear();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// A spin box that keeps any typed number (so out-of-range values can be
// reported) while its arrows stay inside the control's range.
class RangeSpinBox : public QSpinBox {
public:
    RangeSpinBox(QWidget* parent, int low, int high) : QSpinBox(parent), m_low(low), m_high(high) {
        // Qt's own range is made far wider than the control's, because QSpinBox would otherwise
        // keep an out-of-range number from being typed or correct it silently. The control's real
        // limits are m_low and m_high.
        setRange(-99999999, 99999999);
    }
    // With a range of 1 to 10 and 40 typed in, one step down goes to 10 and not to 39. stepEnabled
    // compares with the same limits, so at 40 only the down arrow works.
    void stepBy(int steps) override { setValue(std::clamp(value() + steps * singleStep(), m_low, m_high)); }
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() > m_low) enabled |= StepDownEnabled;
        if (value() < m_high) enabled |= StepUpEnabled;
        return enabled;
    }
    void setLogicalRange(int low, int high) {
        m_low = low;
        m_high = high;
    }
    bool inRange(int v) const { return v >= m_low && v <= m_high; }

private:
    int m_low;
    int m_high;
};

}  // namespace

// Everything the window keeps about one control.
struct LiveControl {
    ControlDef def;
    // Turns null by itself when Qt deletes the widget, for instance a tab page together with its
    // sheet. It is null from the start for menus, menu items and option groups, so it has to be
    // checked before use.
    QPointer<QWidget> widget;
    QAction* action = nullptr;     // menu items and menus
    QMenu* menu = nullptr;         // menus
    SourceModel* model = nullptr;  // lists
    std::optional<EntryPicture> picture;
    QRect units;        // x, y, width, height in dialog units (-1: default size)
    // showValue skips a control whose newly formatted value equals this, and typedInto compares a
    // drop-down's line with it.
    std::string shown;  // the bound value as last shown
    QString fullText;   // texts that fit themselves: the whole text
    const ListSource* source = nullptr;
    int optionValue = 0;             // option buttons: the value they give their group
    unsigned anchors = kAnchorNone;  // how it follows a growing window
    QSize pictureBounds;             // pictures: largest size in units; empty: none
    // The states the program asked for. They are kept apart from the widget's own, because Qt also
    // reports a widget as hidden or disabled when its parent is.
    bool hidden = false;
    bool disabled = false;
};

// The top-level widget: turns the close box, Escape, activation and resizing
// into events, and watches keys and mouse actions asked for as alert keys.
class WindowFrame : public QWidget {
public:
    explicit WindowFrame(Window& owner) : m_owner(owner) {}

    // Set by Window::build and deleted by Qt with the frame. status stays null when the definition
    // asks for no status parts.
    QWidget* clientArea = nullptr;
    QStatusBar* status = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override {
        // Qt is never allowed to close the frame itself: the program gets a CloseWindow event and
        // Window::close does the hiding.
        event->ignore();
        if (!m_owner.m_ended) m_owner.userClosed();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Escape presses the window's Cancel button, or closes a dialog; the
        // main window stays.
        if (event->key() == Qt::Key_Escape) {
            // A disabled Cancel button counts as missing, so Escape then closes a modal window
            // directly, provided the window has a close box. Escape ends here in each case and is
            // not passed on.
            auto* cancel = qobject_cast<QPushButton*>(m_owner.controlWidget(m_owner.m_def.escapeButton));
            if (cancel != nullptr && cancel->isEnabled()) {
                cancel->click();
            } else if (m_owner.m_def.modal) {
                m_owner.userClosed();
            }
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Reached when the focused widget has passed Enter on. This frame is no QDialog, so Qt
            // would not press a default button by itself; the first usable one in order of control
            // number is clicked here.
            for (auto& [number, control] : m_owner.m_controls) {
                auto* push = qobject_cast<QPushButton*>(control->widget.data());
                if (push && control->def.isDefault && push->isEnabled() && push->isVisible()) {
                    push->click();
                    return;
                }
            }
        }
        QWidget::keyPressEvent(event);
    }
    bool event(QEvent* event) override {
        // Menus and tool buttons send their help text here; it shows in the
        // first part of the status bar (the others carry the window's own texts).
        if (event->type() == QEvent::StatusTip && status != nullptr) {
            if (auto* help = status->findChild<QLabel*>("status_1"))
                help->setText(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
        // Focus changes handled before the window is shown, or while the program is changing it,
        // are not reported. The event still goes on to QWidget, which has its own work to do with
        // it.
        if (!m_owner.m_ended && m_owner.m_shown && m_owner.m_programChange == 0) {
            if (event->type() == QEvent::WindowActivate) m_owner.post(EventKind::GainFocus);
            if (event->type() == QEvent::WindowDeactivate) m_owner.post(EventKind::LoseFocus);
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Until fixLayoutSize has been called there is no size to measure growth from, and
        // anchored controls keep their places.
        if (m_owner.m_layoutSize.isValid()) {
            for (auto& [number, control] : m_owner.m_controls) {
                if (control->anchors != kAnchorNone) m_owner.place(*control);
            }
        }
        // Dragging an edge resizes many times. One waiting Resized event is enough, since the
        // event carries no size and the program asks for it.
        if (m_owner.m_def.resizable && m_owner.m_shown && m_owner.m_programChange == 0 &&
            std::none_of(m_owner.m_queue.begin(), m_owner.m_queue.end(),
                         [](const Event& e) { return e.kind == EventKind::Resized; })) {
            m_owner.post(EventKind::Resized);
        }
    }
    // Installed on the whole application, so it sees events for every object; the first checks
    // keep only key and mouse presses for widgets inside this window. Returning true swallows the
    // event before the widget gets it, which is how an alert key becomes an AlertKey event instead
    // of acting on the field.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::ShortcutOverride) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != this || m_owner.m_ended) return false;
        // A key that is a menu shortcut of this window runs the menu command
        // and never edits the field that has the focus (a line edit would
        // take Ctrl+U, say, as "delete to the start of the line"): the field
        // is not offered the shortcut, and the key itself does not reach it
        // when the command is disabled.
        if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
            m_owner.isMenuShortcut(*static_cast<QKeyEvent*>(event))) {
            return true;
        }
        if (type == QEvent::ShortcutOverride) return false;
        int key = type == QEvent::KeyPress
                      ? keyCodeOf(*static_cast<QKeyEvent*>(event))
                      : mouseCodeOf(*static_cast<QMouseEvent*>(event), type == QEvent::MouseButtonDblClick);
        // A key without a code counts as any other key, while a mouse action without one is let
        // through.
        if (key == kNoKey && type == QEvent::KeyPress) key = kAnyOtherKey;
        if (key == kNoKey) return false;
        // The control's own alert keys are tried first. Only when they do not include the key are
        // the window's tried, and those are reported with control 0.
        const int control = m_owner.controlOf(widget);
        if (const LiveControl* live = m_owner.find(control);
            live != nullptr && m_owner.filterAlert(control, live->def.alertKeys, key)) {
            return true;
        }
        return m_owner.filterAlert(0, m_owner.m_def.alertKeys, key);
    }

private:
    Window& m_owner;
};

Window::Window(Desktop& desktop, WindowDef definition) : m_desktop(desktop), m_def(std::move(definition)) {
    // The order is needed: the substitutions must be in place before the font is measured for the
    // base units, and build converts every size and position with those units.
    installFontSubstitutions();
    m_base = dialogBaseUnits(m_def.font);
    build();
}

Window::~Window() {
    // The filter goes first, so that no application event reaches the frame while the window comes
    // apart. The records go before the frame, whose end deletes the widgets: a handler that runs
    // during that and looks its control up finds none.
    if (m_frame) qApp->removeEventFilter(m_frame.get());
    m_timer.reset();
    m_controls.clear();
    m_frame.reset();
}

QWidget* Window::widget() { return m_frame.get(); }
QWidget* Window::client() { return m_frame->clientArea; }

void Window::build() {
    // A counter and not a flag, because these sections nest: create raises it and then calls
    // showValue, which raises it again. While it is above zero, adding tabs, setting ranges and
    // showing first values post no events.
    ++m_programChange;
    m_frame = std::make_unique<WindowFrame>(*this);
    m_frame->setObjectName(qs("window_" + m_def.name));
    m_frame->setFont(qtFont(m_def.font));
    m_frame->setWindowTitle(qs(m_def.caption));
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (m_def.closeBox) flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    if (m_def.resizable) flags |= Qt::WindowMinMaxButtonsHint;
    // A window with neither caption nor close box gets no frame at all. This replaces the flags
    // gathered above, the minimise and maximise buttons included.
    if (m_def.caption.empty() && !m_def.closeBox) flags = Qt::Window | Qt::FramelessWindowHint;
    m_frame->setWindowFlags(flags);
    if (m_def.modal) m_frame->setWindowModality(Qt::ApplicationModal);
    if (!m_def.icon.empty()) m_frame->setWindowIcon(iconOf(m_def.icon));

    auto* layout = new QVBoxLayout(m_frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_frame->clientArea = new QWidget(m_frame.get());
    m_frame->clientArea->setObjectName("client");
    if (m_def.background) {
        QPalette palette = m_frame->clientArea->palette();
        palette.setColor(QPalette::Window,
                         QColor(m_def.background->red, m_def.background->green, m_def.background->blue));
        m_frame->clientArea->setPalette(palette);
        m_frame->clientArea->setAutoFillBackground(true);
    }
    layout->addWidget(m_frame->clientArea, 1);
    if (m_def.statusParts > 0) {
        m_frame->status = new QStatusBar(m_frame.get());
        m_frame->status->setSizeGripEnabled(m_def.resizable);
        for (int part = 1; part <= m_def.statusParts; ++part) {
            auto* label = new QLabel(m_frame->status);
            label->setObjectName(QString("status_%1").arg(part));
            // The first part takes the spare width; the others are only as wide as their text.
            m_frame->status->addWidget(label, part == 1 ? 1 : 0);
        }
        layout->addWidget(m_frame->status);
    }

    // The order of the definition matters. A menu must come before its items and a sheet before
    // its tabs, because find sees only what is already built; an option button takes its value
    // from the number of buttons built before it in its group.
    for (const ControlDef& def : m_def.controls) buildControl(def);

    // Give labels with a mnemonic the next control that can take the focus.
    const auto& defs = m_def.controls;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // makeText dropped the marks, so a label that finds a buddy gets its text back with them
        // and the underlined letter moves the focus. This waits until every control exists,
        // because the buddy stands later in the list: in the demonstration window "&Page:" (641)
        // goes with the spin box 642.
        if (defs[i].kind != ControlKind::Text || defs[i].text.find('&') == std::string::npos) continue;
        auto* label = qobject_cast<QLabel*>(controlWidget(defs[i].number));
        if (label == nullptr) continue;
        QWidget* buddy = nullptr;
        for (std::size_t j = i + 1; j < defs.size() && buddy == nullptr; ++j) {
            QWidget* candidate = controlWidget(defs[j].number);
            if (candidate != nullptr && candidate->focusPolicy() != Qt::NoFocus) buddy = candidate;
        }
        if (buddy != nullptr) {
            label->setText(qs(defs[i].text));
            label->setBuddy(buddy);
        }
    }

    int width = m_def.width;
    int height = m_def.height;
    // A width or height of 0 means as large as the controls need plus 4 units. The + 1 is there
    // because QRect::right() is the last pixel inside: a box at x 10, 50 wide, ends at 59.
    if (width == 0 || height == 0) {
        QRect bounds;
        for (auto& [number, control] : m_controls) {
            if (control->widget) bounds |= control->widget->geometry();
        }
        if (width == 0) width = pixelsToUnitsX(bounds.right() + 1, m_base) + 4;
        if (height == 0) height = pixelsToUnitsY(bounds.bottom() + 1, m_base) + 4;
    }
    const QSize pixels = unitsToPixels(QSize(width, height), m_base);
    if (m_def.resizable) {
        m_frame->clientArea->setMinimumSize(QSize(40, 30));
        m_frame->adjustSize();
        // adjustSize leaves a resizable window at its smallest: it opens at its defined size.
        setSize(width, height);
    } else {
        // The frame follows the fixed client area plus the bars, so the user cannot drag it; later
        // changes of size go through setSize, which sets a new fixed size.
        m_frame->clientArea->setFixedSize(pixels);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        m_frame->adjustSize();
    }
    if (m_def.x && m_def.y) setPosition(*m_def.x, *m_def.y);

    m_timer = std::make_unique<QTimer>();
    // A tick is posted only when none is waiting, so a program that is busy for longer than the
    // interval finds one Timer event and not a backlog.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_frame.get(), [this] {
        if (std::none_of(m_queue.begin(), m_queue.end(), [](const Event& e) { return e.kind == EventKind::Timer; })) {
            post(EventKind::Timer);
        }
    });
    setTimer(m_def.timer);
    qApp->installEventFilter(m_frame.get());
    // This signal covers the whole application, so moves to other windows are dropped, as are
    // moves out of the program, for which Qt passes null.
    QObject::connect(qApp, &QApplication::focusChanged, m_frame.get(), [this](QWidget*, QWidget* now) {
        if (m_programChange != 0 || m_ended || !m_shown || now == nullptr || now->window() != m_frame.get()) return;
        // controlOf gives 0 for a widget outside every control, which is no selection to report.
        const int control = controlOf(now);
        if (control > 0) post(EventKind::Selected, control);
    });
    // Forced, so that each bound control is filled from its value once, whatever its record says
    // is shown.
    refreshBound(true);
    --m_programChange;
}

void Window::buildControl(const ControlDef& def) {
    auto live = std::make_unique<LiveControl>();
    live->def = def;
    live->units = QRect(def.x, def.y, def.width, def.height);
    live->hidden = def.hidden;
    live->disabled = def.disabled;
    int number = def.number;
    // A definition number of 0 asks for none in particular. The control takes the next one from a
    // falling counter, which keeps several such controls apart in the map.
    if (number == 0) number = m_nextAnonymous--;
    live->def.number = number;
    LiveControl& c = *live;
    QWidget* widget = nullptr;

    switch (def.kind) {
    case ControlKind::Menu: buildMenu(c); break;
    case ControlKind::MenuItem:
    case ControlKind::HelpContents:
    case ControlKind::HelpSearch:
    case ControlKind::MenuSeparator:
        // An item whose parent menu does not exist is left out altogether, and exists() answers
        // false for it.
        if (!buildMenuItem(c)) return;
        break;
    // Tabs leave here because buildTab stores the record itself, and because the tab widget, not
    // place, decides where a page stands.
    case ControlKind::Tab: return buildTab(std::move(live));
    case ControlKind::OptionGroup: break;  // a logical group: its buttons stand where they are placed
    case ControlKind::Sheet: widget = makeSheet(c); break;
    case ControlKind::List: widget = makeList(c); break;
    case ControlKind::OptionButton: widget = makeOptionButton(c); break;
    case ControlKind::Entry: widget = def.filterBox ? makeFilterBox(c) : makeEntry(c); break;
    case ControlKind::Combo: widget = makeCombo(c); break;
    case ControlKind::Check: widget = makeCheck(c); break;
    case ControlKind::Button: widget = makeButton(c); break;
    case ControlKind::Text: widget = makeText(c); break;
    case ControlKind::Panel: widget = makePanel(c); break;
    case ControlKind::Group: widget = makeGroup(c); break;
    case ControlKind::Progress: widget = makeProgress(c); break;
    case ControlKind::Spin: widget = makeSpin(c); break;
    case ControlKind::Picture: widget = new PictureLabel(client()); break;
    case ControlKind::TextBox: widget = makeTextBox(c); break;
    }

    if (widget != nullptr) {
        dressWidget(c, widget);
    } else if (c.action != nullptr) {
        c.action->setVisible(!c.hidden);
        c.action->setEnabled(!c.disabled);
    }
    m_controls[number] = std::move(live);
    // setPicture looks the control up by number, so its record has to be in the map first. It also
    // gives the control the size of the picture.
    if (def.kind == ControlKind::Picture && !def.picture.empty()) setPicture(number, def.picture);
}

void Window::dressWidget(LiveControl& c, QWidget* widget) {
    const ControlDef& def = c.def;
    c.widget = widget;
    widget->setObjectName(QString("ctl_%1").arg(def.number));
    widget->setProperty(kControlProperty, def.number);
    // The font is set before place is called, because sizes left at -1 come from the widget's size
    // hint, which depends on it.
    widget->setFont(def.font ? qtFont(*def.font) : m_frame->font());
    if (def.colour) {
        QPalette palette = widget->palette();
        const QColor colour(def.colour->red, def.colour->green, def.colour->blue);
        // Three roles, because labels draw their text with WindowText, buttons with ButtonText,
        // and entries and lists with Text.
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::ButtonText, colour);
        palette.setColor(QPalette::Text, colour);
        widget->setPalette(palette);
    }
    if (!def.tip.empty()) {
        widget->setToolTip(qs(def.tip));
        widget->setStatusTip(qs(def.tip));
    }
    // Noted before place, which may shorten what a fitted label shows and works from this copy.
    if (auto* label = qobject_cast<QLabel*>(widget)) c.fullText = label->text();
    place(c);
    widget->setVisible(!c.hidden);
    widget->setEnabled(!c.disabled);
}

std::function<void(QWidget*, char32_t)> Window::refusal() {
    // Holds a plain pointer to the window. The validators and text boxes that keep this callable
    // belong to the frame, which the destructor deletes while the window still exists.
    return [this](QWidget* entry, char32_t character) { refuseCharacter(entry, character); };
}

void Window::buildMenu(LiveControl& c) {
    const ControlDef& def = c.def;
    auto* layout = static_cast<QVBoxLayout*>(m_frame->layout());
    auto* bar = qobject_cast<QMenuBar*>(layout->menuBar());
    // The bar is made with the first menu, so a window without menus has none. As the layout's
    // menu bar it stays above the client area and takes no room from it.
    if (bar == nullptr) {
        bar = new QMenuBar(m_frame.get());
        bar->setObjectName("menubar");
        layout->setMenuBar(bar);
    }
    // A parent that is missing or is not a menu puts this menu on the bar itself.
    LiveControl* parentMenu = find(def.parent);
    c.menu = parentMenu && parentMenu->menu ? parentMenu->menu->addMenu(qs(def.text)) : bar->addMenu(qs(def.text));
    c.menu->setObjectName(QString("ctl_%1").arg(def.number));
    // Two rules in a row stay two rules: the definition means a wider gap.
    c.menu->setSeparatorsCollapsible(false);
    // The action that stands for the menu in its parent is kept, so that hiding, disabling and
    // renaming treat a menu like an item.
    c.action = c.menu->menuAction();
}

bool Window::buildMenuItem(LiveControl& c) {
    const ControlDef& def = c.def;
    const int number = def.number;
    LiveControl* parentMenu = find(def.parent);
    if (parentMenu == nullptr || parentMenu->menu == nullptr) return false;
    if (def.kind == ControlKind::MenuSeparator) {
        c.action = parentMenu->menu->addSeparator();
        return true;
    }
    c.action = parentMenu->menu->addAction(qs(def.text));
    c.action->setObjectName(QString("ctl_%1").arg(number));
    if (!def.shortcut.empty()) {
        c.action->setShortcut(shortcutOf(def.shortcut));
        c.action->setShortcutContext(Qt::WindowShortcut);
        // Also attached to the frame, where isMenuShortcut looks for the window's own shortcuts.
        m_frame->addAction(c.action);
    }
    if (!def.tip.empty()) c.action->setStatusTip(qs(def.tip));
    c.action->setCheckable(def.checkable);
    // Help items open the help at once and never reach the event queue. For the others pending
    // edits are taken first, and if commitEdits holds the command back nothing is posted for the
    // item. The record is looked up by number at that moment, because the item may be gone by
    // then.
    QObject::connect(c.action, &QAction::triggered, m_frame.get(), [this, number, kind = def.kind](bool) {
        if (kind == ControlKind::HelpContents) return m_desktop.showHelp(HelpAction::Contents);
        if (kind == ControlKind::HelpSearch) return m_desktop.showHelp(HelpAction::Search);
        if (m_programChange != 0 || !commitEdits()) return;
        if (LiveControl* item = find(number)) userAccepted(*item);
    });
    return true;
}

void Window::buildTab(std::unique_ptr<LiveControl> live) {
    const ControlDef& def = live->def;
    const int number = def.number;
    LiveControl* sheetControl = find(def.parent);
    auto* tabs = sheetControl ? qobject_cast<QTabWidget*>(sheetControl->widget.data()) : nullptr;
    // A tab whose sheet does not exist is left out without a record.
    if (tabs == nullptr) return;
    auto* page = new QWidget();
    page->setProperty(kControlProperty, number);
    // The first page added to a sheet becomes the current one, which emits currentChanged; the
    // mark keeps that from being posted as a choice by the user.
    ++m_programChange;
    const int index = tabs->addTab(page, qs(def.text));
    // A hidden tab still takes its place in the order, so tabAt, tabCount and selectedTabPosition
    // count it.
    tabs->setTabVisible(index, !def.hidden);
    --m_programChange;
    live->widget = page;
    m_controls[number] = std::move(live);
}

QWidget* Window::makeSheet(LiveControl& c) {
    const int number = c.def.number;
    auto* tabs = new QTabWidget(client());
    // More tabs than fit: scroll arrows, and every label whole.
    tabs->setUsesScrollButtons(true);
    tabs->setElideMode(Qt::ElideNone);
    QObject::connect(tabs, &QTabWidget::currentChanged, m_frame.get(), [this, number](int) {
        // The new page is already in front when this runs. If an entry's text is refused in a main
        // window, the program gets Rejected for that entry and no NewSelection for the sheet.
        if (m_programChange == 0 && !m_ended && commitEdits()) post(EventKind::NewSelection, number);
    });
    return tabs;
}

QWidget* Window::makeList(LiveControl& c) {
    const ControlDef& def = c.def;
    const int number = def.number;
    auto* list = new QListView(client());
    c.model = new SourceModel(list);
    list->setModel(c.model);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row instead of asking the source for the text of every row.
    list->setUniformItemSizes(true);
    if (def.indent > 0) {
        list->setStyleSheet(QString("QListView::item { padding-left: %1px; }").arg(unitsToPixelsX(def.indent, m_base)));
    }
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the old one would hear nothing.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, m_frame.get(),
                     [this, number](const QModelIndex&, const QModelIndex&) {
                         if (m_programChange == 0 && !m_ended && commitEdits()) {
                             post(EventKind::NewSelection, number);
                         }
                     });
    return list;
}

QWidget* Window::makeOptionButton(LiveControl& c) {
    const ControlDef& def = c.def;
    QWidget* parent = client();
    // An icon button (the letter bar), or a radio choice with its text.
    QAbstractButton* tool = nullptr;
    if (!def.icon.empty()) {
        auto* iconButton = new QToolButton(parent);
        iconButton->setAutoRaise(false);
        iconButton->setIcon(iconOf(def.icon));
        iconButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        tool = iconButton;
    } else {
        auto* radio = new QRadioButton(parent);
        radio->setAutoExclusive(false);  // the group's value decides which is checked
        tool = radio;
    }
    tool->setCheckable(true);
    if (!def.text.empty()) tool->setText(qs(def.text));
    const int groupNumber = def.parent;
    // An option's value is its rank among the buttons of its group in building order. This button
    // is not in m_controls yet, hence the + 1: the first of a group finds 0 and gets 1, and the
    // demonstration window's 26 letters get 1 to 26.
    const int index = static_cast<int>(std::count_if(m_controls.begin(), m_controls.end(),
                                                     [&](const auto& entry) {
                                                         return entry.second->def.kind == ControlKind::OptionButton &&
                                                                entry.second->def.parent == groupNumber;
                                                     })) +
                      1;
    c.optionValue = index;
    QObject::connect(tool, &QAbstractButton::clicked, m_frame.get(), [this, groupNumber, index](bool) {
        LiveControl* groupControl = find(groupNumber);
        if (groupControl == nullptr || m_programChange != 0 || !commitEdits()) return;
        // Qt has already toggled the clicked button by now. Storing the value and showing the
        // group again sets all its buttons from that value, which unchecks the previous one and
        // also keeps a button checked that was clicked while checked.
        if (groupControl->def.binding) groupControl->def.binding.set(Value{static_cast<double>(index)});
        showValue(*groupControl, true);
        post(EventKind::Accepted, groupNumber);
    });
    return tool;
}

QWidget* Window::makeFilterBox(LiveControl& c) {
    const ControlDef& def = c.def;
    const int number = def.number;
    auto* filter = new FilterEdit(client());
    filter->setPlaceholderText(qs(def.text));
    // Every change of the text is reported straight away; the rows are not filtered here. The
    // program reads the text and passes a filter to setListFilter.
    QObject::connect(filter, &QLineEdit::textChanged, m_frame.get(), [this, number](const QString&) {
        if (m_programChange == 0 && !m_ended) post(EventKind::NewSelection, number);
    });
    if (!def.shortcut.empty()) {
        auto* focusAction = new QAction(m_frame.get());
        focusAction->setShortcut(shortcutOf(def.shortcut));
        focusAction->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(focusAction, &QAction::triggered, filter, [filter] {
            filter->setFocus(Qt::ShortcutFocusReason);
            filter->selectAll();
        });
        m_frame->addAction(focusAction);
    }
    return filter;
}

QWidget* Window::makeEntry(LiveControl& c) {
    const ControlDef& def = c.def;
    const int number = def.number;
    auto* edit = new QLineEdit(client());
    edit->setValidator(new CodePageValidator(edit, refusal()));
    c.picture = parsePicture(def.picture.empty() ? "s255" : def.picture);
    // A text picture limits what can be typed by its width. A number is only aligned here, and is
    // checked when the entry is completed.
    if (c.picture && c.picture->kind == EntryPicture::Kind::Text) edit->setMaxLength(c.picture->width);
    if (c.picture && c.picture->kind == EntryPicture::Kind::Number) edit->setAlignment(Qt::AlignRight);
    edit->setReadOnly(def.readOnly);
    // Enter completes the entry even unchanged; leaving it completes it
    // only when it was changed. Enter also ends the editing, so the
    // completion is handled once, when editing finishes.
    QObject::connect(edit, &QLineEdit::returnPressed, m_frame.get(), [edit] { edit->setProperty("gl_return", true); });
    QObject::connect(edit, &QLineEdit::editingFinished, m_frame.get(), [this, number, edit] {
        const bool returned = edit->property("gl_return").toBool();
        edit->setProperty("gl_return", false);
        LiveControl* control = find(number);
        if (control == nullptr || m_programChange != 0 || m_ended) return;
        // Setting the text from the program and accepting an entry both clear the modified mark,
        // so leaving a field the user did not touch reports nothing.
        if (returned || edit->isModified()) userAccepted(*control);
    });
    return edit;
}

QWidget* Window::makeCombo(LiveControl& c) {
    const ControlDef& def = c.def;
    const int number = def.number;
    auto* box = new QComboBox(client());
    box->setEditable(def.editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    c.picture = parsePicture(def.picture.empty() ? "s255" : def.picture);
    // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
    // list does not arrive here.
    QObject::connect(box, &QComboBox::activated, m_frame.get(), [this, number, box](int) {
        LiveControl* control = find(number);
        if (control == nullptr || m_programChange != 0) return;
        // A read-only line does not stop the user from choosing in the list, so the bound value is
        // shown again over the choice.
        if (box->lineEdit() != nullptr && box->lineEdit()->isReadOnly()) return showValue(*control, true);
        userAccepted(*control);
    });
    if (!def.editable) return box;
    box->lineEdit()->setValidator(new CodePageValidator(box, refusal()));
    if (c.picture && c.picture->kind == EntryPicture::Kind::Text) box->lineEdit()->setMaxLength(c.picture->width);
    // This is for typed text. Once a choice in a bound drop-down has been accepted, the mark is
    // clear and the line equals the value shown, so typedInto answers false and the choice is not
    // reported twice.
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, m_frame.get(), [this, number] {
        LiveControl* control = find(number);
        auto* combo = control ? qobject_cast<QComboBox*>(control->widget.data()) : nullptr;
        if (combo == nullptr || m_programChange != 0 || m_ended || !typedInto(*control)) return;
        userAccepted(*control);
    });
    return box;
}

// Check boxes and buttons report a click once the edits are taken.
void Window::acceptOnClick(QAbstractButton* button, int number) {
    QObject::connect(button, &QAbstractButton::clicked, m_frame.get(), [this, number](bool) {
        // When an entry is refused in a main window the click is dropped, and the program gets the
        // Rejected event in its place.
        if (LiveControl* control = find(number); control && m_programChange == 0 && commitEdits()) {
            userAccepted(*control);
        }
    });
}

QWidget* Window::makeCheck(LiveControl& c) {
    auto* check = new QCheckBox(qs(c.def.text), client());
    acceptOnClick(check, c.def.number);
    return check;
}

QWidget* Window::makeButton(LiveControl& c) {
    const ControlDef& def = c.def;
    auto* push = new QPushButton(qs(def.text), client());
    const std::string image = !def.icon.empty() ? def.icon : def.picture;
    if (!image.empty()) {
        push->setIcon(iconOf(image));
        if (def.width > 0 && def.height > 0) {
            const QSize size = unitsToPixels(QSize(def.width, def.height), m_base);
            // Leaves 4 pixels on each side for the button's edge, but never less than 8 pixels of
            // icon: a button of 40 by 30 pixels gets an icon of 32 by 22.
            push->setIconSize(QSize(std::max(8, size.width() - 8), std::max(8, size.height() - 8)));
        }
    }
    push->setAutoDefault(false);
    push->setDefault(def.isDefault);
    acceptOnClick(push, def.number);
    return push;
}

QWidget* Window::makeText(LiveControl& c) {
    const ControlDef& def = c.def;
    auto* label = new QLabel(withoutMnemonics(def.text), client());
    label->setTextFormat(Qt::PlainText);
    Qt::Alignment align = Qt::AlignVCenter;
    align |= def.centred ? Qt::AlignHCenter : def.rightAligned ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(align);
    if (def.binding) c.picture = parsePicture(def.picture.empty() ? "s255" : def.picture);
    return label;
}

QWidget* Window::makePanel(LiveControl&) {
    // A plain box: all four edges show on any background (a sunken
    // panel's light edges vanish on the window's own colour).
    auto* frame = new QFrame(client());
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette edges = frame->palette();
    edges.setColor(QPalette::WindowText, edges.color(QPalette::Dark));
    frame->setPalette(edges);
    // Widgets built later lie on top, so without this a panel built after the controls it
    // surrounds would take their clicks.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame;
}

QWidget* Window::makeGroup(LiveControl& c) {
    auto* box = new QGroupBox(withoutMnemonics(c.def.text), client());
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

QWidget* Window::makeProgress(LiveControl& c) {
    auto* bar = new QProgressBar(client());
    bar->setRange(c.def.low, c.def.high);
    bar->setTextVisible(false);
    return bar;
}

QWidget* Window::makeSpin(LiveControl& c) {
    const ControlDef& def = c.def;
    const int number = def.number;
    auto* spin = new RangeSpinBox(client(), def.low, def.high);
    spin->setSingleStep(std::max(1, def.step));
    c.picture = parsePicture(def.picture.empty() ? "n9" : def.picture);
    QObject::connect(spin, &QSpinBox::valueChanged, m_frame.get(), [this, number](int value) {
        LiveControl* control = find(number);
        auto* box = control ? static_cast<RangeSpinBox*>(control->widget.data()) : nullptr;
        if (box == nullptr || m_programChange != 0 || m_ended) return;
        // An out-of-range value is reported but not stored, so the binding keeps its last good
        // value while the box shows what was typed. The signal comes with each digit: typing 12
        // where 1 to 10 is allowed can store 1 first and then reject 12.
        if (!box->inRange(value)) return post(EventKind::Rejected, number);
        writeBack(*control);
        post(EventKind::NewSelection, number);
    });
    return spin;
}

QWidget* Window::makeTextBox(LiveControl& c) {
    const int number = c.def.number;
    auto* edit = new CodePageTextEdit(client(), refusal());
    edit->setReadOnly(c.def.readOnly);
    QObject::connect(edit, &QPlainTextEdit::textChanged, m_frame.get(), [this, number] {
        LiveControl* control = find(number);
        if (control == nullptr || m_programChange != 0) return;
        // Stored with every change and without an event, unlike single-line entries, which are
        // stored when completed. That is why commitEdits need not look at text boxes.
        writeBack(*control);
    });
    return edit;
}

LiveControl* Window::find(int control) {
    const auto it = m_controls.find(control);
    return it == m_controls.end() ? nullptr : it->second.get();
}

const LiveControl* Window::find(int control) const {
    const auto it = m_controls.find(control);
    return it == m_controls.end() ? nullptr : it->second.get();
}

void Window::forRange(int first, int last, const std::function<void(LiveControl&)>& action) {
    // A last of 0 means the first control alone. The map is ordered by number, so the walk covers
    // the controls that exist between the two and passes over gaps. The action must not add or
    // remove controls while it runs.
    if (last == 0) last = first;
    for (auto it = m_controls.lower_bound(first); it != m_controls.end() && it->first <= last; ++it) {
        action(*it->second);
    }
}

void Window::place(LiveControl& control) {
    // A tab's page is sized and placed by its tab widget.
    if (!control.widget || control.def.kind == ControlKind::Tab) return;
    const QSize hint = control.widget->sizeHint();
    const int width = control.units.width() >= 0 ? unitsToPixelsX(control.units.width(), m_base) : hint.width();
    const int height = control.units.height() >= 0 ? unitsToPixelsY(control.units.height(), m_base) : hint.height();
    // With a client area 40 pixels wider than when it was laid out, kFollowRight moves a control
    // by 40, kFollowCentre by 20, and kGrowWidth widens it by 40. Pixels are worked out afresh
    // from the units each time, so rounding errors do not add up over many resizes.
    const QPoint offset = anchorOffset(control);
    const unsigned anchors = control.anchors;
    const int shiftRight = (anchors & kFollowRight) ? offset.x() : (anchors & kFollowCentre) ? offset.x() / 2 : 0;
    // m_contentShift is the move to the right that placeOnScreen asks for when the title needs a
    // wider window than the controls.
    const QPoint at(unitsToPixelsX(control.units.x(), m_base) + shiftRight + m_contentShift.x(),
                    unitsToPixelsY(control.units.y(), m_base) + ((anchors & kFollowBottom) ? offset.y() : 0));
    control.widget->setGeometry(at.x(), at.y(), width + ((anchors & kGrowWidth) ? offset.x() : 0),
                                height + ((anchors & kGrowHeight) ? offset.y() : 0));
    // Fitting comes last, because it starts from the defined box that was just set and widens it.
    if (control.def.fitLeft >= 0) fitText(control);
}

QPoint Window::anchorOffset(const LiveControl& control) const {
    if (control.anchors == kAnchorNone || !m_layoutSize.isValid() || !m_frame) return {};
    const QSize now = m_frame->clientArea->size();
    // Only growth counts. A client area smaller than the laid-out size gives 0, so controls never
    // move inwards or shrink below their definition.
    return {std::max(0, now.width() - m_layoutSize.width()), std::max(0, now.height() - m_layoutSize.height())};
}

void Window::setAnchors(int first, int last, unsigned anchors) {
    forRange(first, last, [this, anchors](LiveControl& c) {
        c.anchors = anchors;
        place(c);
    });
}

void Window::fixLayoutSize() {
    // To be called when the controls stand as they should at the present size: growth is measured
    // from here, and a resizable window cannot be made smaller than this afterwards.
    m_layoutSize = client()->size();
    if (m_def.resizable) client()->setMinimumSize(m_layoutSize);
}

std::string Window::savedGeometry() const { return m_frame->saveGeometry().toBase64().toStdString(); }

void Window::restoreGeometry(const std::string& saved) {
    if (saved.empty() || !m_def.resizable) return;
    ++m_programChange;
    // m_restored keeps show from centring the window away from its restored place. A saved text
    // that Qt cannot use leaves it unset, and the usual placing applies.
    if (m_frame->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(saved)))) m_restored = true;
    --m_programChange;
}

void Window::setLabelText(LiveControl& control, const QString& text) {
    auto* label = qobject_cast<QLabel*>(control.widget.data());
    if (label == nullptr) return;
    // The whole text is kept because a fitted label may show only part of it. place then goes back
    // to the defined box before fitting, so a short text after a long one does not keep the
    // widened box.
    control.fullText = text;
    if (control.def.fitLeft >= 0) {
        place(control);
    } else {
        label->setText(text);
    }
}

void Window::fitText(LiveControl& control) {
    auto* label = qobject_cast<QLabel*>(control.widget.data());
    if (label == nullptr) return;
    QString text = control.fullText;
    while (text.endsWith(' ')) text.chop(1);
    const QFontMetrics metrics(label->font());
    const int margins = label->contentsMargins().left() + label->contentsMargins().right() + 2 * label->margin() + 1;
    const int needed = metrics.horizontalAdvance(text) + margins;
    // The right edge stays and the box grows to the left, at most to fitLeft. A box from pixel 100
    // to 149 that needs 80 gets its left edge at 150 - 80 = 70. With the limit at 90 it stops
    // there, 60 wide, and the text loses its middle to an ellipsis.
    QRect box = label->geometry();
    if (needed > box.width()) {
        const int leftmost = std::min(box.left(), unitsToPixelsX(control.def.fitLeft, m_base));
        box.setLeft(std::max(leftmost, box.right() + 1 - needed));
        label->setGeometry(box);
    }
    label->setText(needed > box.width() ? metrics.elidedText(text, Qt::ElideMiddle, box.width() - margins) : text);
}

QWidget* Window::controlWidget(int control) const {
    const LiveControl* live = find(control);
    return live ? live->widget.data() : nullptr;
}

int Window::controlOf(const QWidget* widget) const {
    // Focus and mouse events name inner widgets, such as the line of a drop-down or the viewport
    // of a list, so the search climbs through the parents to the first one with a number. 0 means
    // that none was found before the frame.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant number = w->property(kControlProperty);
        if (number.isValid()) return number.toInt();
        if (w == m_frame.get()) break;
    }
    return 0;
}

// --- event loop

void Window::post(Event event) {
    if (m_ended) return;
    m_queue.push_back(event);
    // Ends the loop in processUntilEvent, which is what brings a waiting program back to its
    // queue.
    if (m_loop != nullptr) m_loop->quit();
}

void Window::show() {
    m_shown = true;
    ++m_programChange;
    // A restored position wins over everything. Otherwise the window is centred when the
    // definition asks for it or does not give both coordinates.
    if (!m_restored && (m_def.centred || !(m_def.x && m_def.y))) centre();
    placeOnScreen();
    m_frame->show();
    m_frame->raise();
    m_frame->activateWindow();
    --m_programChange;
    // Put in front, so that OpenWindow is the first event the program takes even when something
    // was posted before the window was shown.
    m_queue.push_front(Event{EventKind::OpenWindow, 0, kNoKey});
}

void Window::present() {
    if (!m_shown) show();
    // Lets Qt draw the window without waiting for the user; OpenWindow stays queued for the next
    // waitEvent.
    QCoreApplication::processEvents();
}

std::optional<Event> Window::waitEvent() {
    if (m_ended) return std::nullopt;
    // Set when CloseWindow was handed out by the call before. The program had that one event to
    // react to; unless it called keepOpen meanwhile, the window ends now and whatever is still
    // queued is dropped.
    if (m_endAfterQueue) {
        close();
        return std::nullopt;
    }
    if (!m_shown) show();
    // Not forced: values the program changed since the last event are shown, while a field the
    // user is typing in is left alone.
    refreshBound(false);
    while (m_queue.empty() && !m_ended) m_desktop.interaction().windowIdle(*this);
    // windowIdle may return with nothing queued and is then called again; it may also have closed
    // the window, in which case there is no event to take.
    if (m_ended) return std::nullopt;
    const Event event = m_queue.front();
    m_queue.pop_front();
    if (event.kind == EventKind::CloseWindow) m_endAfterQueue = true;
    return event;
}

void Window::run(const std::function<void(const Event&)>& handler) {
    while (const auto event = waitEvent()) handler(*event);
}

void Window::processUntilEvent() {
    // The loop must not start with an event already waiting: post can only end a loop that is
    // running, so this one would last until some later event.
    if (!m_queue.empty() || m_ended) return;
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void Window::comeForward() {
    if (!m_frame || m_ended) return;
    if (m_frame->isMinimized()) m_frame->setWindowState(m_frame->windowState() & ~Qt::WindowMinimized);
    m_frame->show();
    m_frame->raise();
    m_frame->activateWindow();
    // A modal dialog blocks this window, so it is raised after it; otherwise the user would face a
    // window that does not answer.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != m_frame.get()) {
        modal->raise();
        modal->activateWindow();
    }
}

void Window::close() {
    // Set first, so that signals caused by hiding the frame, such as a field losing the focus,
    // post nothing. Widgets and records stay until the destructor, and the program can still read
    // its controls.
    m_ended = true;
    m_queue.clear();
    if (m_timer) m_timer->stop();
    if (m_frame) m_frame->hide();
    if (m_loop != nullptr) m_loop->quit();
}

void Window::userClosed() {
    if (!m_def.closeBox || m_ended) return;
    // Closing a modal window cancels it; closing the main window keeps what
    // was typed, so the program can store it before it ends.
    if (!m_def.modal && !commitEdits()) return;
    // Pressing the close box again while the first CloseWindow is still waiting adds nothing.
    if (std::none_of(m_queue.begin(), m_queue.end(), [](const Event& e) { return e.kind == EventKind::CloseWindow; })) {
        post(EventKind::CloseWindow);
    }
}

// Copies the state of the widget into the bound value, for controls whose state needs no parsing.
// Entries and drop-downs are stored by userAccepted instead.
void Window::writeBack(LiveControl& control) {
    QWidget* widget = control.widget.data();
    Binding& binding = control.def.binding;
    if (!binding) return;
    switch (control.def.kind) {
    case ControlKind::Check: binding.set(Value{static_cast<QCheckBox*>(widget)->isChecked() ? 1.0 : 0.0}); break;
    case ControlKind::MenuItem: binding.set(Value{control.action->isChecked() ? 1.0 : 0.0}); break;
    case ControlKind::Spin: binding.set(Value{static_cast<double>(static_cast<QSpinBox*>(widget)->value())}); break;
    case ControlKind::TextBox: {
        auto* edit = static_cast<QPlainTextEdit*>(widget);
        std::string text = cp(edit->toPlainText());
        // The length is checked after the edit, so a long paste is cut at its end. In the code
        // page one byte is one character, and cutting by size cannot split one. Setting the
        // shorter text emits textChanged again, which the mark keeps from coming back here.
        if (control.def.maxLength > 0 && static_cast<int>(text.size()) > control.def.maxLength) {
            text.resize(static_cast<std::size_t>(control.def.maxLength));
            ++m_programChange;
            edit->setPlainText(qs(text));
            edit->moveCursor(QTextCursor::End);
            --m_programChange;
        }
        binding.set(Value{text});
        // Noted here because this path returns before showValue, which notes it for the other
        // kinds.
        control.shown = text;
        return;
    }
    default: return;
    }
    // The value is read back from the binding and shown, so the widget ends up with what was
    // stored.
    control.shown.clear();
    showValue(control, true);
}

namespace {

// Null for a drop-down that cannot be edited, which has no line in Qt, and for all other kinds;
// callers take that as nothing typed.
QLineEdit* lineEditOf(const LiveControl& control) {
    if (control.def.kind == ControlKind::Entry) return qobject_cast<QLineEdit*>(control.widget.data());
    if (control.def.kind == ControlKind::Combo) {
        auto* box = qobject_cast<QComboBox*>(control.widget.data());
        return box ? box->lineEdit() : nullptr;
    }
    return nullptr;
}

}  // namespace

// True when the user typed into an entry or drop-down since its value was
// shown. A drop-down's completion sets the text for the user (typing "J"
// where "Jazz" is listed), which clears the modified mark: the text then
// differs from the one shown all the same.
bool Window::typedInto(const LiveControl& control) const {
    const QLineEdit* line = lineEditOf(control);
    if (line == nullptr) return false;
    if (line->isModified()) return true;
    return control.def.kind == ControlKind::Combo && line->text() != qs(control.shown);
}

// Takes typed text that editingFinished has not delivered yet: a menu command or a shortcut can
// run while the field still has the focus.
bool Window::commitEdits() {
    bool accepted = true;
    for (auto& [number, control] : m_controls) {
        QLineEdit* line = lineEditOf(*control);
        if (line == nullptr || !typedInto(*control) || line->isReadOnly()) continue;
        // The call stands before the && so that it runs for every edited field. The other way
        // round, the first refusal would leave the remaining edits untaken.
        accepted = userAccepted(*control) && accepted;
    }
    // In the main window a refused text holds the command back, so that it
    // is not lost; a modal window's buttons (Cancel among them) still work.
    return accepted || m_def.modal;
}

// The window's own shortcuts count as well: the filter box's (Ctrl+F) is an
// action of the window, not a menu item.
bool Window::isMenuShortcut(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    const auto bound = [&pressed](const QAction* action) {
        return action != nullptr && !action->shortcut().isEmpty() && action->shortcut() == pressed;
    };
    const QList<QAction*> own = m_frame->actions();
    return std::any_of(own.begin(), own.end(), bound) ||
           std::any_of(m_controls.begin(), m_controls.end(), [&bound](const auto& entry) {
               return entry.second->def.kind == ControlKind::MenuItem && bound(entry.second->action);
           });
}

// Meant for the handling of CloseWindow: it takes back the ending that the next waitEvent would
// carry out.
void Window::keepOpen() { m_endAfterQueue = false; }

void Window::setReadOnly(int first, int last, bool readOnly) {
    forRange(first, last, [readOnly](LiveControl& control) {
        // Only entries and editable drop-downs have a line; other controls in the range stay as
        // they are.
        if (QLineEdit* line = lineEditOf(control)) line->setReadOnly(readOnly);
    });
}

bool Window::userAccepted(LiveControl& control) {
    const ControlKind kind = control.def.kind;
    if (kind == ControlKind::Entry || kind == ControlKind::Combo) {
        QLineEdit* line = lineEditOf(control);
        const std::string typed =
            line != nullptr ? cp(line->text()) : cp(static_cast<QComboBox*>(control.widget.data())->currentText());
        // Starts as the raw text, which is what gets stored when the control has no picture. When
        // parsing fails, the function leaves before the modified mark is cleared, so the next
        // commitEdits tries the same field again.
        Value value{typed};
        if (control.picture && !parseEntry(*control.picture, typed, value)) {
            // The text stays in the field, as typed, for the program to say
            // what it expects; it is reported once however often it is tried.
            const Event rejected{EventKind::Rejected, control.def.number, kNoKey};
            if (std::find(m_queue.begin(), m_queue.end(), rejected) == m_queue.end()) post(rejected);
            return false;
        }
        if (line != nullptr) line->setModified(false);
        if (control.def.binding) control.def.binding.set(value);
        // Shown again from the binding, so the field takes the form its picture gives the value.
        // Accepted is posted only after this, and the program finds the value stored when it
        // handles the event.
        showValue(control, true);
    } else {
        writeBack(control);
    }
    post(EventKind::Accepted, control.def.number);
    return true;
}

void Window::refuseCharacter(QWidget* entry, char32_t character) {
    m_refusal = refusalText(character);
    QApplication::beep();
    QToolTip::showText(entry->mapToGlobal(QPoint(0, entry->height())), m_refusal, entry);
}

bool Window::filterAlert(int control, const std::vector<int>& keys, int key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
    // Event carries the control the key was pressed in, or 0 when the window's own list asked for
    // it.
    post(EventKind::AlertKey, control, key);
    return true;
}

namespace {

// A value shown in a line: a text wider than the field shows its start,
// except in the field the user is typing in, where the cursor stays put.
void showInLine(QLineEdit& line, const QString& shown, const std::function<void(const QString&)>& setText) {
    if (line.hasFocus()) {
        // With the focus in the line the cursor returns to where it was, or to the end of a
        // shorter text: position 8 with a new text of 5 characters becomes 5. Text already equal
        // is not set again.
        const int cursor = line.cursorPosition();
        if (line.text() != shown) setText(shown);
        line.setCursorPosition(std::min(cursor, static_cast<int>(shown.size())));
    } else {
        setText(shown);
        line.setCursorPosition(0);
    }
    // Cleared in both cases, also when the text was equal and not set, so that the shown value
    // does not count as typed.
    line.setModified(false);
}

}  // namespace

void Window::showValue(LiveControl& control, bool force) {
    Binding& binding = control.def.binding;
    if (!binding) return;
    const bool widgetless = control.def.kind == ControlKind::MenuItem || control.def.kind == ControlKind::OptionGroup;
    if (!control.widget && !widgetless) return;
    const Value value = binding.get();
    const std::string text = control.picture ? formatValue(*control.picture, value) : formatValue("s10000", value);
    // The formatted text decides, not the value itself: a change that the picture does not show
    // leaves the widget alone.
    if (!force && text == control.shown) return;
    QWidget* widget = control.widget.data();
    ++m_programChange;
    switch (control.def.kind) {
    case ControlKind::Entry: {
        auto* line = static_cast<QLineEdit*>(widget);
        // An unforced refresh never writes over what the user is in the middle of typing.
        if (!force && line->hasFocus() && line->isModified()) break;
        showInLine(*line,
                   qs(control.picture && control.picture->kind != EntryPicture::Kind::Text ? trimLeft(text) : text),
                   [line](const QString& shown) { line->setText(shown); });
        break;
    }
    case ControlKind::Combo: {
        auto* box = static_cast<QComboBox*>(widget);
        if (!box->isEditable()) {
            // The trailing blanks go because findText compares the whole text. Without a match it
            // gives -1, and the drop-down then shows no choice.
            box->setCurrentIndex(box->findText(qs(trimRight(text))));
            break;
        }
        if (!force && box->lineEdit()->hasFocus() && box->lineEdit()->isModified()) break;
        showInLine(*box->lineEdit(), qs(text), [box](const QString& shown) { box->setEditText(shown); });
        break;
    }
    case ControlKind::Text: setLabelText(control, qs(text)); break;
    case ControlKind::Check: static_cast<QCheckBox*>(widget)->setChecked(numberOf(value) != 0); break;
    case ControlKind::MenuItem:
        if (control.action) control.action->setChecked(numberOf(value) != 0);
        break;
    case ControlKind::Progress:
    case ControlKind::Spin: {
        const int v = static_cast<int>(numberOf(value));
        // QProgressBar ignores a value outside its range, so the value is clamped to show a full
        // or empty bar. A spin box takes it as it is and can show a number beyond the control's
        // limits.
        if (auto* bar = qobject_cast<QProgressBar*>(widget))
            bar->setValue(std::clamp(v, bar->minimum(), bar->maximum()));
        if (auto* spin = qobject_cast<QSpinBox*>(widget)) spin->setValue(v);
        break;
    }
    case ControlKind::TextBox: {
        auto* edit = static_cast<QPlainTextEdit*>(widget);
        const std::string* stored = std::get_if<std::string>(&value);
        // Setting a text anew moves the cursor to the start and forgets the undo steps, so it is
        // done only when the text really differs.
        if (stored && cp(edit->toPlainText()) != *stored) edit->setPlainText(qs(*stored));
        break;
    }
    case ControlKind::OptionGroup: {
        const int chosen = static_cast<int>(numberOf(value));
        // A group has no widget of its own; the buttons that name it as parent show its value. In
        // the demonstration window the value 11 checks control 558 and unchecks the other 25.
        for (auto& [n, other] : m_controls) {
            if (other->def.kind != ControlKind::OptionButton || other->def.parent != control.def.number) continue;
            if (auto* tool = qobject_cast<QAbstractButton*>(other->widget.data()))
                tool->setChecked(other->optionValue == chosen);
        }
        break;
    }
    default: break;
    }
    --m_programChange;
    control.shown = text;
}

void Window::refreshBound(bool force) {
    for (auto& [number, control] : m_controls) {
        if (control->def.binding) showValue(*control, force);
    }
}

// --- window properties

void Window::setCaption(const std::string& caption) {
    m_def.caption = caption;
    m_frame->setWindowTitle(qs(caption));
}

std::string Window::caption() const { return cp(m_frame->windowTitle()); }

void Window::setIcon(const std::string& name) {
    m_def.icon = name;
    m_frame->setWindowIcon(iconOf(name));
}

void Window::setPosition(int x, int y) { m_frame->move(unitsToPixelsX(x, m_base), unitsToPixelsY(y, m_base)); }

void Window::setSize(int width, int height) {
    ++m_programChange;
    const QSize pixels = unitsToPixels(QSize(width, height), m_base);
    if (m_def.resizable) {
        // The menu bar and status bar take their own heights above and below.
        const auto* bar = m_frame->layout()->menuBar();
        const int chrome =
            (bar ? bar->sizeHint().height() : 0) + (m_frame->status ? m_frame->status->sizeHint().height() : 0);
        // The frame gets the client area plus the bars: 200 pixels of content with a menu bar of
        // 22 and a status bar of 20 make a frame 242 high.
        client()->resize(pixels);
        m_frame->resize(pixels + QSize(0, chrome));
    } else {
        client()->setFixedSize(pixels);
        m_frame->adjustSize();
    }
    // A window on show stays wholly on its screen whatever size it is given.
    if (m_shown) placeOnScreen();
    --m_programChange;
}

QRect Window::geometry() const {
    // The position is that of the frame and the size that of the client area, the same pair that
    // setPosition and setSize take.
    const QPoint at = m_frame->pos();
    const QSize size = m_frame->clientArea->size();
    return {pixelsToUnitsX(at.x(), m_base), pixelsToUnitsY(at.y(), m_base), pixelsToUnitsX(size.width(), m_base),
            pixelsToUnitsY(size.height(), m_base)};
}

namespace {

// Room a window manager takes around a window not yet shown (title bar and
// borders); once shown, the real frame is measured.
constexpr QSize kAssumedDecoration(8, 32);
// What a title bar needs besides its text: icon and three buttons.
constexpr int kTitleBarExtras = 110;

// The screen a window opens on: the one showing the window that opens it
// (the main window, or the dialog in front), else the primary screen.
QScreen* screenFor(const QWidget* frame) {
    const QWidget* opener = QApplication::activeWindow();
    if (opener != nullptr && opener != frame && opener->screen() != nullptr) return opener->screen();
    if (frame->isVisible() && frame->screen() != nullptr) return frame->screen();
    return QGuiApplication::primaryScreen();
}

QSize decorationOf(const QWidget* frame) {
    if (frame->windowFlags() & Qt::FramelessWindowHint) return {};
    // QSize::isEmpty is true as soon as one side is 0, so a frame measured with a title bar but no
    // side borders still gets the assumed size.
    const QSize measured = frame->frameGeometry().size() - frame->size();
    return frame->isVisible() && !measured.isEmpty() ? measured : kAssumedDecoration;
}

}  // namespace

void Window::centre() {
    const QScreen* screen = screenFor(m_frame.get());
    if (screen == nullptr) return;
    // The outer size, decoration included, is what gets centred; move also places the outer
    // corner, so the corner found can be used as it is.
    QRect frame(m_frame->pos(), m_frame->size() + decorationOf(m_frame.get()));
    frame.moveCenter(screen->availableGeometry().center());
    m_frame->move(frame.topLeft());
}

QSize Window::availableScreenUnits() const {
    const QScreen* screen = screenFor(m_frame.get());
    if (screen == nullptr) return {};
    // What is left for the content once the window's decoration and its own bars are taken off:
    // 1040 pixels of height, less 32 and less 42 of bars, leave 966.
    const QSize room = screen->availableGeometry().size() - decorationOf(m_frame.get()) -
                       (m_frame->size() - m_frame->clientArea->size());
    return pixelsToUnits(room, m_base);
}

void Window::placeOnScreen() {
    // At least as wide as its title needs.
    if (!m_frame->windowTitle().isEmpty()) {
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        // The font of the title bar is not known here, so the application's font in bold serves as
        // the measure.
        const int needed = QFontMetrics(titleFont).horizontalAdvance(m_frame->windowTitle()) + kTitleBarExtras;
        if (m_frame->width() < needed) {
            if (m_def.resizable) {
                m_frame->resize(needed, m_frame->height());
            } else {
                // The content stays centred in the wider window.
                const int extra = needed - m_frame->width();
                client()->setFixedWidth(client()->width() + extra);
                m_frame->adjustSize();
                // A window 200 pixels wide whose title needs 260 grows by 60, and its controls
                // move 30 to the right. place adds the shift, so every control has to be placed
                // again.
                m_contentShift = QPoint(extra / 2, 0);
                for (auto& [number, control] : m_controls) place(*control);
            }
        }
    }
    const QScreen* screen = screenFor(m_frame.get());
    // A maximised or full-screen window already has its place and size from the window manager and
    // is left alone.
    if (screen == nullptr || (m_frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    const QRect room = screen->availableGeometry();
    const QSize decoration = decorationOf(m_frame.get());
    if (m_def.resizable) {
        const QSize largest = room.size() - decoration;
        if (m_frame->width() > largest.width() || m_frame->height() > largest.height()) {
            m_frame->resize(m_frame->size().boundedTo(largest));
        }
    }
    const QSize outer = m_frame->size() + decoration;
    // Fully on that screen: moved in from any edge it crosses.
    QPoint at = m_frame->pos();
    if (!room.contains(QRect(at, outer))) {
        // In a room from 0 to 999, a window 300 wide may start at 700 at most. For a window wider
        // than the room that limit would fall below the left edge, which std::clamp does not
        // allow; std::max then makes both limits the left edge, and the window starts there. The
        // next line does the same for the height.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
        m_frame->move(at);
    }
}

void Window::setTimer(int hundredths) {
    // Hundredths of a second become milliseconds below: 50 starts a timer of 500. Zero or less
    // stops it.
    m_timerInterval = std::max(0, hundredths);
    if (m_timerInterval == 0) {
        m_timer->stop();
    } else {
        m_timer->start(m_timerInterval * 10);
    }
}

void Window::setStatusText(int part, const std::string& text) {
    // Part 1 is shared with the help texts of menus and buttons, which WindowFrame::event writes
    // into the same label, so a text set there can be replaced as the mouse moves.
    if (m_frame->status == nullptr) return;
    if (auto* label = m_frame->status->findChild<QLabel*>(QString("status_%1").arg(part))) label->setText(qs(text));
}

std::string Window::statusText(int part) const {
    if (m_frame->status == nullptr) return {};
    auto* label = m_frame->status->findChild<QLabel*>(QString("status_%1").arg(part));
    return label ? cp(label->text()) : std::string();
}

// --- controls

namespace {

void applyState(LiveControl& control) {
    if (control.def.kind == ControlKind::Tab) {
        QWidget* page = control.widget.data();
        // The parent of a page is the stack inside the tab widget, so the tab widget is two levels
        // up. The state goes to the tab and not to the page, because hiding a page would leave its
        // tab standing.
        auto* tabs =
            page ? qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr)
                 : nullptr;
        if (tabs == nullptr) return;
        const int index = tabs->indexOf(page);
        tabs->setTabVisible(index, !control.hidden);
        tabs->setTabEnabled(index, !control.disabled);
        return;
    }
    if (control.widget) {
        control.widget->setVisible(!control.hidden);
        control.widget->setEnabled(!control.disabled);
    }
    if (control.action) {
        control.action->setVisible(!control.hidden);
        control.action->setEnabled(!control.disabled);
    }
}

}  // namespace

void Window::enable(int first, int last) {
    ++m_programChange;
    // An option group has neither widget nor action, so only its record changes; its buttons have
    // to be named by their own numbers.
    forRange(first, last, [](LiveControl& c) {
        c.disabled = false;
        applyState(c);
    });
    --m_programChange;
}

void Window::disable(int first, int last) {
    // Disabling the control that has the focus moves the focus on, which can fire editingFinished
    // and focusChanged. The mark keeps these from being reported as something the user did; hide
    // needs it for the same reason.
    ++m_programChange;
    forRange(first, last, [](LiveControl& c) {
        c.disabled = true;
        applyState(c);
    });
    --m_programChange;
}

void Window::hide(int first, int last) {
    ++m_programChange;
    forRange(first, last, [](LiveControl& c) {
        c.hidden = true;
        applyState(c);
    });
    --m_programChange;
}

void Window::unhide(int first, int last) {
    ++m_programChange;
    forRange(first, last, [](LiveControl& c) {
        c.hidden = false;
        applyState(c);
    });
    --m_programChange;
}

void Window::redraw(int first, int last) {
    auto redrawOne = [this](LiveControl& c) {
        // Rows are filled before the value is shown, because a drop-down that cannot be edited
        // finds its value among them. A first of 0 covers every control.
        if (c.model != nullptr) fillList(c);
        if (c.def.kind == ControlKind::Combo) fillList(c);
        if (c.def.binding) showValue(c, true);
        if (c.widget) c.widget->update();
    };
    if (first == 0) {
        for (auto& [number, control] : m_controls) redrawOne(*control);
    } else {
        forRange(first, last, redrawOne);
    }
}

void Window::focus(int control) {
    if (QWidget* widget = controlWidget(control)) widget->setFocus(Qt::OtherFocusReason);
}

// This and isHidden answer from the record and not from the widget, so a control that Qt does not
// show because its window is hidden still counts as the program left it. An unknown number counts
// as not enabled and as hidden.
bool Window::isEnabled(int control) const {
    const LiveControl* live = find(control);
    return live != nullptr && !live->disabled;
}

bool Window::isHidden(int control) const {
    const LiveControl* live = find(control);
    return live == nullptr || live->hidden;
}

bool Window::exists(int control) const { return find(control) != nullptr; }

void Window::create(const ControlDef& definition) {
    // A number already in use wins: the new definition is ignored and the control stays as it is.
    // Definitions with number 0 are not checked, so several can be added.
    if (definition.number != 0 && find(definition.number) != nullptr) return;
    ++m_programChange;
    buildControl(definition);
    if (LiveControl* live = find(definition.number); live != nullptr && live->def.binding) showValue(*live, true);
    --m_programChange;
}

void Window::setTip(int control, const std::string& tip) {
    LiveControl* live = find(control);
    if (live == nullptr) return;
    live->def.tip = tip;
    if (live->widget) {
        live->widget->setToolTip(qs(tip));
        live->widget->setStatusTip(qs(tip));
    }
    if (live->action) live->action->setStatusTip(qs(tip));
}

void Window::setRange(int control, int low, int high) {
    LiveControl* live = find(control);
    if (live == nullptr) return;
    live->def.low = low;
    live->def.high = high;
    ++m_programChange;
    // For a progress bar the limits become Qt's own range. For a spin box they only steer the
    // arrows and the check on typed values, and a value now outside them stays where it is.
    if (auto* bar = qobject_cast<QProgressBar*>(live->widget.data())) bar->setRange(low, high);
    if (live->def.kind == ControlKind::Spin && live->widget)
        static_cast<RangeSpinBox*>(live->widget.data())->setLogicalRange(low, high);
    --m_programChange;
}

void Window::destroy(int control) {
    const auto it = m_controls.find(control);
    if (it == m_controls.end()) return;
    ++m_programChange;
    LiveControl& live = *it->second;
    if (live.def.kind == ControlKind::Tab && live.widget) {
        QWidget* page = live.widget.data();
        if (auto* tabs =
                qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr)) {
            // removeTab takes the page out of the sheet but leaves it alive, so it is deleted
            // separately below.
            tabs->removeTab(tabs->indexOf(page));
        }
        delete page;
    } else if (live.widget) {
        delete live.widget.data();
    } else if (live.action && live.menu == nullptr) {
        // Only items and separators come here. A menu's action belongs to its menu and is not
        // deleted with the record.
        delete live.action;
    }
    // The record goes last, as live refers into it. The tabs of a destroyed sheet keep their
    // records, whose widget pointers have turned null.
    m_controls.erase(it);
    --m_programChange;
}

void Window::setText(int control, const std::string& text) {
    LiveControl* live = find(control);
    if (live == nullptr) return;
    live->def.text = text;
    ++m_programChange;
    if (live->def.kind == ControlKind::Tab && live->widget) {
        QWidget* page = live->widget.data();
        if (auto* tabs =
                qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr)) {
            tabs->setTabText(tabs->indexOf(page), qs(text));
        }
    } else if (live->action != nullptr) {
        live->action->setText(qs(text));
    } else if (auto* label = qobject_cast<QLabel*>(live->widget.data())) {
        // A label with a buddy keeps its marks, which make the shortcut letter work; without one
        // they would show as plain characters.
        setLabelText(*live, label->buddy() ? qs(text) : withoutMnemonics(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(live->widget.data())) {
        button->setText(qs(text));
    } else if (auto* box = qobject_cast<QGroupBox*>(live->widget.data())) {
        box->setTitle(withoutMnemonics(text));
    } else if (auto* line = qobject_cast<QLineEdit*>(live->widget.data())) {
        // Changes the line only: the text is neither parsed nor stored in the binding, and since
        // setText clears the modified mark it is not taken later as typed.
        line->setText(qs(text));
    }
    --m_programChange;
}

std::string Window::text(int control) const {
    const LiveControl* live = find(control);
    if (live == nullptr) return {};
    if (live->def.kind == ControlKind::Tab && live->widget) {
        QWidget* page = live->widget.data();
        if (auto* tabs =
                qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr)) {
            return cp(tabs->tabText(tabs->indexOf(page)));
        }
    }
    if (live->action != nullptr) return cp(live->action->text());
    if (auto* label = qobject_cast<QLabel*>(live->widget.data())) {
        // For a fitted label this is the whole text and not the shortened form on the screen.
        return cp(live->def.fitLeft >= 0 ? live->fullText : label->text());
    }
    if (auto* line = qobject_cast<QLineEdit*>(live->widget.data())) return cp(line->text());
    if (auto* box = qobject_cast<QComboBox*>(live->widget.data())) return cp(box->currentText());
    if (auto* button = qobject_cast<QAbstractButton*>(live->widget.data())) return cp(button->text());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(live->widget.data())) return cp(edit->toPlainText());
    return live->def.text;
}

void Window::setControlPosition(int control, int x, int y) {
    LiveControl* live = find(control);
    if (live == nullptr) return;
    live->units.moveTo(x, y);
    place(*live);
}

void Window::setTextFit(int control, int leftmost) {
    LiveControl* live = find(control);
    if (live == nullptr || live->def.kind != ControlKind::Text) return;
    live->def.fitLeft = leftmost;
    place(*live);
}

void Window::setControlSize(int control, int width, int height) {
    LiveControl* live = find(control);
    if (live == nullptr) return;
    // Each side is limited by itself, which may change the shape of the box; the picture keeps its
    // own shape inside it when drawn.
    if (live->pictureBounds.isValid()) {
        width = std::min(width, live->pictureBounds.width());
        height = std::min(height, live->pictureBounds.height());
    }
    live->units.setWidth(width);
    live->units.setHeight(height);
    place(*live);
}

QRect Window::controlGeometry(int control) const {
    const LiveControl* live = find(control);
    if (live == nullptr || !live->widget) return {};
    // Measured from the widget and turned back into units, so anchors, text fitting and the shift
    // for a long title are all included. Rounding may make it differ slightly from the definition.
    const QRect pixels = live->widget->geometry();
    return {pixelsToUnitsX(pixels.x(), m_base), pixelsToUnitsY(pixels.y(), m_base),
            pixelsToUnitsX(pixels.width(), m_base), pixelsToUnitsY(pixels.height(), m_base)};
}

// --- sheets

void Window::createTab(int sheetNumber, int tabNumber, const std::string& text) {
    if (find(tabNumber) != nullptr) return;
    ControlDef def = tab(tabNumber, sheetNumber, text);
    // The tab joins the sheet unseen and appears only when the program calls unhide for it.
    def.hidden = true;
    buildControl(def);
}

void Window::selectTab(int tabNumber) {
    LiveControl* live = find(tabNumber);
    if (live == nullptr || live->def.kind != ControlKind::Tab || !live->widget) return;
    QWidget* page = live->widget.data();
    auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
    if (tabs == nullptr) return;
    // A tab chosen by the program posts no NewSelection.
    ++m_programChange;
    tabs->setCurrentWidget(page);
    --m_programChange;
}

int Window::selectedTabPosition(int sheetNumber) const {
    auto* tabs = qobject_cast<QTabWidget*>(controlWidget(sheetNumber));
    // A sheet without tabs has the current index -1, which becomes 0, the same answer as for a
    // missing sheet.
    return tabs ? tabs->currentIndex() + 1 : 0;
}

int Window::tabAt(int sheetNumber, int position) const {
    auto* tabs = qobject_cast<QTabWidget*>(controlWidget(sheetNumber));
    if (tabs == nullptr || position < 1 || position > tabs->count()) return 0;
    return tabs->widget(position - 1)->property(kControlProperty).toInt();
}

int Window::tabCount(int sheetNumber) const {
    auto* tabs = qobject_cast<QTabWidget*>(controlWidget(sheetNumber));
    return tabs ? tabs->count() : 0;
}

// --- lists

void Window::fillList(LiveControl& control) {
    ++m_programChange;
    if (control.model != nullptr) {
        auto* list = static_cast<QListView*>(control.widget.data());
        // Remembered as a source row, because view rows shift when the filter keeps other rows
        // than before. If the row is no longer shown, the next shown one is selected, or the last.
        const int row = list->currentIndex().isValid() ? control.model->sourceRow(list->currentIndex().row()) : 0;
        control.model->reload();
        const int shown = row > 0 ? control.model->viewRowOf(row) : -1;
        if (shown >= 0) list->setCurrentIndex(control.model->index(shown));
    } else if (auto* box = qobject_cast<QComboBox*>(control.widget.data())) {
        // Saved because clear() empties the line too. An editable drop-down gets it back whether
        // it is among the rows or not; otherwise it is looked up among the new rows.
        const QString typed = box->currentText();
        box->clear();
        if (control.source != nullptr) {
            for (int row = 1; row <= control.source->count(); ++row) box->addItem(qs(control.source->text(row)));
        }
        if (box->isEditable()) {
            box->setEditText(typed);
        } else if (control.def.binding) {
            control.shown.clear();  // the bound value chooses among the new rows
        } else {
            box->setCurrentIndex(box->findText(typed));
        }
    }
    --m_programChange;
    if (control.def.kind == ControlKind::Combo && !control.def.editable && control.def.binding)
        showValue(control, true);
}

void Window::setListSource(int control, const ListSource* source) {
    LiveControl* live = find(control);
    if (live == nullptr) return;
    // The window does not own the source. A list reads it whenever rows are drawn and a drop-down
    // whenever it is filled, so it must live as long as it is set here; null takes it away.
    live->source = source;
    ++m_programChange;
    if (live->model != nullptr) live->model->setSource(source);
    --m_programChange;
    if (live->def.kind == ControlKind::Combo) fillList(*live);
}

int Window::selectedRow(int list) const {
    const LiveControl* live = find(list);
    auto* view = live ? qobject_cast<QListView*>(live->widget.data()) : nullptr;
    if (view == nullptr || live->model == nullptr) return 0;
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? live->model->sourceRow(index.row()) : 0;
}

void Window::setListFilter(int list, std::function<bool(int row)> keep) {
    LiveControl* live = find(list);
    if (live == nullptr || live->model == nullptr) return;
    auto* view = static_cast<QListView*>(live->widget.data());
    const int selected = selectedRow(list);
    ++m_programChange;
    live->model->setFilter(std::move(keep));
    if (selected > 0) {
        const int viewRow = live->model->viewRowOf(selected);
        // Only the very row that was selected is selected again. With row 5 selected and a filter
        // that keeps 2 and 9, viewRowOf points at 9, which is not the same row, so nothing stays
        // selected. fillList, in contrast, moves on to the neighbour.
        if (viewRow >= 0 && live->model->sourceRow(viewRow) == selected) {
            view->setCurrentIndex(live->model->index(viewRow));
            view->scrollTo(view->currentIndex());
        }
    }
    --m_programChange;
}

int Window::shownRowCount(int list) const {
    const LiveControl* live = find(list);
    return live && live->model ? live->model->rowCount(QModelIndex()) : 0;
}

void Window::selectRow(int list, int row) {
    LiveControl* live = find(list);
    auto* view = live ? qobject_cast<QListView*>(live->widget.data()) : nullptr;
    if (view == nullptr || live->model == nullptr) return;
    const int rows = live->model->rowCount(QModelIndex());
    if (rows == 0) return;
    ++m_programChange;
    // A row below 1 counts as 1, and one past the end or filtered out leads to the row that
    // viewRowOf picks in its place.
    const QModelIndex index = live->model->index(std::max(0, live->model->viewRowOf(std::max(row, 1))));
    view->setCurrentIndex(index);
    view->scrollTo(index);
    --m_programChange;
}

void Window::selectTextRange(int control, int start, int length) {
    LiveControl* live = find(control);
    QLineEdit* line = live ? qobject_cast<QLineEdit*>(live->widget.data()) : nullptr;
    if (line == nullptr) {
        if (auto* box = live ? qobject_cast<QComboBox*>(live->widget.data()) : nullptr) line = box->lineEdit();
    }
    // start counts from 1 and Qt from 0, so start 1 with length 3 selects the first three
    // characters.
    if (line != nullptr) line->setSelection(std::max(0, start - 1), std::max(0, length));
}

bool Window::setPicture(int control, const std::string& nameOrPath) {
    LiveControl* live = find(control);
    auto* label = live ? qobject_cast<QLabel*>(live->widget.data()) : nullptr;
    if (label == nullptr) return false;
    live->def.picture = nameOrPath;
    QImage image;
    if (isBuiltinPicture(nameOrPath)) {
        // try_emplace tells whether the name is new, so a built-in picture is loaded once per
        // window and taken from the map afterwards. Other names are loaded on every call.
        auto [drawn, added] = m_builtinPictures.try_emplace(nameOrPath);
        if (added) drawn->second = loadPicture(nameOrPath);
        image = drawn->second;
    } else {
        image = loadPicture(nameOrPath);
    }
    label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    QSize units = pixelsToUnits(image.size(), m_base);
    if (live->pictureBounds.isValid() && !image.isNull()) {
        // The smaller of each side is taken: a picture of 200 by 80 units within 100 by 100 gets a
        // box of 100 by 80, in which it is drawn about 100 by 40, centred.
        units = units.boundedTo(live->pictureBounds);
    }
    // A picture that cannot be loaded shrinks the control to nothing, and the result tells the
    // caller.
    live->units.setWidth(image.isNull() ? 0 : units.width());
    live->units.setHeight(image.isNull() ? 0 : units.height());
    place(*live);
    return !image.isNull();
}

void Window::setPictureBounds(int control, QSize largest) {
    LiveControl* live = find(control);
    if (live == nullptr || live->def.kind != ControlKind::Picture) return;
    // An empty size lifts the bounds. The control then keeps its present size until the next
    // setPicture or setControlSize.
    live->pictureBounds = largest.isEmpty() ? QSize() : largest;
    if (live->pictureBounds.isValid()) {
        live->units.setWidth(std::min(live->units.width(), largest.width()));
        live->units.setHeight(std::min(live->units.height(), largest.height()));
        place(*live);
    }
}

void Window::setChecked(int item, bool checked) {
    LiveControl* live = find(item);
    if (live == nullptr) return;
    // Changes only what is shown. A bound value is not touched, so the next forced refresh brings
    // the bound state back.
    ++m_programChange;
    if (live->action != nullptr) live->action->setChecked(checked);
    if (auto* button = qobject_cast<QAbstractButton*>(live->widget.data())) button->setChecked(checked);
    --m_programChange;
}

bool Window::isChecked(int control) const {
    const LiveControl* live = find(control);
    if (live == nullptr) return false;
    if (live->action != nullptr) return live->action->isChecked();
    if (auto* button = qobject_cast<QAbstractButton*>(live->widget.data())) return button->isChecked();
    return false;
}

}  // namespace gl::platform

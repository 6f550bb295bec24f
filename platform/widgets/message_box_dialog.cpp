/*
 * Builds a modal message box from a request, using button values both as bits in a set and as the
 * dialog's result code. One table of values and captions decides the order of the buttons, their
 * captions and the fallback default. A click ends the dialog through done() with the button's own
 * value. Escape and the close box reach reject(), which gives the Cancel value or leaves the box
 * open.
 */
#include "platform/widgets/message_box_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <array>

#include "platform/code_page.h"
#include "platform/dialog_units.h"

namespace gl::platform {

namespace {

// The order matters twice: it is the row from left to right, and the first entry present becomes
// the default when the request names no usable one.
constexpr std::array<std::pair<int, const char*>, 8> kButtons{{
    {kButtonOk, "OK"},
    {kButtonYes, "&Yes"},
    {kButtonNo, "&No"},
    {kButtonAbort, "&Abort"},
    {kButtonRetry, "&Retry"},
    {kButtonIgnore, "&Ignore"},
    {kButtonCancel, "Cancel"},
    {kButtonHelp, "&Help"},
}};

// Escape and the close box act as Cancel when there is one, and do nothing
// otherwise, so the answer is always a button that was shown.
class MessageBoxDialog : public QDialog {
public:
    MessageBoxDialog(int buttons, QWidget* parent) : QDialog(parent), m_buttons(buttons) {}
    void reject() override {
        if (m_buttons & kButtonCancel) done(kButtonCancel);
    }

private:
    // The set actually shown, after the fallback to OK, so reject() agrees with the buttons on
    // screen.
    int m_buttons;
};

QStyle::StandardPixmap pixmapOf(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Exclamation: return QStyle::SP_MessageBoxWarning;
    case MessageIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case MessageIcon::Stop: return QStyle::SP_MessageBoxCritical;
    case MessageIcon::Information:
    // None shares the return below just to complete the switch; buildMessageBox makes no icon
    // label for it.
    case MessageIcon::None: break;
    }
    return QStyle::SP_MessageBoxInformation;
}

}  // namespace

std::string buttonCaption(int button) {
    for (const auto& [value, caption] : kButtons) {
        // The comparison is for equality, so a combination of two button bits has no caption.
        if (value == button) return caption;
    }
    return {};
}

std::unique_ptr<QDialog> buildMessageBox(const MessageRequest& request, QWidget* parent) {
    installFontSubstitutions();
    // With none of the low eight bits set, OK is used. An empty set would otherwise give a box
    // without buttons, which reject() would refuse to close.
    const int buttons = request.buttons & 0xFF ? request.buttons : kButtonOk;
    auto dialog = std::make_unique<MessageBoxDialog>(buttons, parent);
    dialog->setObjectName("messagebox");
    dialog->setWindowTitle(fromCodePage(request.title));
    dialog->setFont(qtFont(FontSpec{}));
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    dialog->setModal(true);

    auto* outer = new QVBoxLayout(dialog.get());
    outer->setContentsMargins(14, 14, 14, 10);
    outer->setSpacing(14);
    auto* body = new QHBoxLayout();
    body->setSpacing(12);
    if (request.icon != MessageIcon::None) {
        auto* icon = new QLabel(dialog.get());
        icon->setObjectName("icon");
        const int size = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog.get());
        icon->setPixmap(
            dialog->style()->standardIcon(pixmapOf(request.icon), nullptr, dialog.get()).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        body->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* text = new QLabel(fromCodePage(request.text), dialog.get());
    text->setObjectName("text");
    // Without this, QLabel would guess the format and could take a message containing tags as rich
    // text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // One line's width plus 8, held between 120 and 360: a text 50 wide gets 120, one of 250 gets
    // 258, and one of 900 gets 360 and wraps.
    text->setMinimumWidth(std::min(360, std::max(120, text->fontMetrics().horizontalAdvance(text->text()) + 8)));
    body->addWidget(text, 1);
    outer->addLayout(body);

    // A requested default counts only if it is among the buttons shown. Yes and No with Cancel as
    // the requested default leave 0 here, and the loop then picks Yes.
    int defaultButton = buttons & request.defaultButton ? request.defaultButton : 0;
    for (const auto& [value, caption] : kButtons) {
        if (defaultButton == 0 && (buttons & value)) defaultButton = value;
    }
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    for (const auto& [value, caption] : kButtons) {
        if (!(buttons & value)) continue;
        auto* push = new QPushButton(fromCodePage(caption), dialog.get());
        push->setObjectName(QString("button_%1").arg(value));
        push->setMinimumWidth(unitsToPixelsX(50, BaseUnits{}));
        // Buttons in a QDialog are auto-default unless told otherwise, which would let Enter
        // follow the focus instead of staying with the chosen default.
        push->setAutoDefault(false);
        const bool isDefault = value == defaultButton;
        push->setDefault(isDefault);
        // The lambda keeps copies of the pointer and the value, since the loop's own names are
        // gone by the time of a click.
        QObject::connect(push, &QPushButton::clicked, dialog.get(), [d = dialog.get(), v = value] { d->done(v); });
        row->addWidget(push);
        if (isDefault) push->setFocus();
    }
    row->addStretch(1);
    outer->addLayout(row);
    // The dialog is held at the layout's size hint, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    return dialog;
}

}  // namespace gl::platform

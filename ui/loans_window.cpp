/*
 * Lists the albums that are lent out, takes them back, lends the shown album and reports how many
 * are overdue. LOANSWINDOW and showOverdueCount both gather the loans afresh from the catalogue
 * with the same overdue setting, so their counts follow one rule. The dialog helpers only ask:
 * chooseReturned gives a record number and askBorrower a name, or nothing when the user backs out,
 * and the public functions pass the answer to the loan commands that act on it.
 */
#include "ui/loans_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "catalog/loan_commands.h"
#include "platform/code_page.h"

namespace gl::ui {

namespace {

// The order must match the header labels set in loanList, and kStateColumn must stay last because
// the loops over the columns run up to it.
enum LoanColumn { kTitleColumn, kArtistColumn, kBorrowerColumn, kDateColumn, kDaysColumn, kStateColumn };

// One loan that is not overdue, with a limit of 30 days, reads "1 album lent, 0 overdue (out more
// than 30 days)".
QString summary(const std::vector<catalog::Loan>& loans, int overdueDays) {
    const std::size_t overdue = catalog::overdueCount(loans);
    return QStringLiteral("%1 lent, %2 overdue (out more than %3 days)")
        .arg(loans.size() == 1 ? QStringLiteral("1 album") : QStringLiteral("%1 albums").arg(loans.size()))
        .arg(overdue)
        .arg(overdueDays);
}

QTreeWidget* loanList(const std::vector<catalog::Loan>& loans, const catalog::ProgramState& s, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName("loanList");
    list->setRootIsDecorated(false);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels({platform::fromCodePage(s.FIELD[1]), platform::fromCodePage(s.FIELD[3]),
                           platform::fromCodePage(s.FIELD[15]), platform::fromCodePage(s.FIELD[16]),
                           QStringLiteral("Days out"), QString()});
    for (const catalog::Loan& loan : loans) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(kTitleColumn, platform::fromCodePage(loan.title));
        item->setText(kArtistColumn, platform::fromCodePage(loan.artist));
        item->setText(kBorrowerColumn, platform::fromCodePage(loan.borrower));
        item->setText(kDateColumn, platform::fromCodePage(loan.lendDate));
        // daysOut may hold no value; the cell is then left blank rather than showing 0, which
        // would read as lent today.
        item->setText(kDaysColumn, loan.daysOut ? QString::number(*loan.daysOut) : QString());
        item->setTextAlignment(kDaysColumn, Qt::AlignRight | Qt::AlignVCenter);
        // The record number travels with the row, so chooseReturned can name the album without
        // relying on the row's place in the list.
        item->setData(kTitleColumn, Qt::UserRole, loan.pointer);
        if (loan.overdue) {
            item->setText(kStateColumn, QStringLiteral("Overdue"));
            for (int column = 0; column <= kStateColumn; ++column) item->setForeground(column, QColor(176, 0, 0));
        }
    }
    // By default the last column takes up the spare width. That is turned off so that the title
    // column, set to stretch below, gets it instead.
    list->header()->setStretchLastSection(false);
    for (int column = 0; column <= kStateColumn; ++column) list->resizeColumnToContents(column);
    list->header()->setSectionResizeMode(kTitleColumn, QHeaderView::Stretch);
    if (!loans.empty()) list->setCurrentItem(list->topLevelItem(0));
    return list;
}

// Shows the loans once: the record number of the album the user took back,
// or none when the window was closed.
std::optional<std::int32_t> chooseReturned(platform::Desktop& desktop, const std::vector<catalog::Loan>& loans,
                                           const catalog::ProgramState& s, int overdueDays) {
    QDialog dialog;
    dialog.setObjectName("LOANSWINDOW");
    dialog.setWindowTitle(kLoansTitle);
    dialog.resize(720, 420);
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(summary(loans, overdueDays), &dialog);
    heading->setObjectName("loanSummary");
    layout->addWidget(heading);
    QTreeWidget* list = loanList(loans, s, &dialog);
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* returned = buttons->addButton(QStringLiteral("&Returned"), QDialogButtonBox::AcceptRole);
    returned->setObjectName("returnedButton");
    // loanList has already selected its first row, before the connection below exists, so the
    // button's starting state has to be set by hand. With no loans it starts disabled.
    returned->setEnabled(list->currentItem() != nullptr);
    QObject::connect(list, &QTreeWidget::currentItemChanged, returned,
                     [returned](QTreeWidgetItem* now) { returned->setEnabled(now != nullptr); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // An accepted dialog still counts as closed when no row is current, which keeps the line below
    // from reading through a null item.
    if (desktop.interaction().runModal(dialog) != QDialog::Accepted || list->currentItem() == nullptr) {
        return std::nullopt;
    }
    return list->currentItem()->data(kTitleColumn, Qt::UserRole).toInt();
}

// The borrower's name typed for the album, in the code page; none when
// cancelled. A character the code page cannot hold is refused at once.
std::optional<std::string> askBorrower(platform::Desktop& desktop, const catalog::ProgramState& s) {
    QDialog dialog;
    dialog.setObjectName("LENDWINDOW");
    dialog.setWindowTitle(kLendTitle);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(platform::fromCodePage("Lend \"" + s.MOV.TITLE.str() + "\" to:"), &dialog));
    // Starts with the borrower already on record, so lending an album that is out shows who has
    // it.
    auto* name = new QLineEdit(platform::fromCodePage(s.MOV.LENTTO.str()), &dialog);
    name->setObjectName("borrowerField");
    // The limit is the size of the record's field. It counts characters, which matches the stored
    // length as long as the code page uses one byte for each.
    name->setMaxLength(static_cast<int>(s.MOV.LENTTO.size()));
    layout->addWidget(name);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("borrowerProblem");
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Runs at every change of the text. OK is enabled only for a name that the code page can hold
    // and that is more than spaces, so the conversion at the end works on text already checked. A
    // blank name disables OK without a message.
    const auto check = [name, problem, ok] {
        const auto refused = platform::firstUnrepresentable(name->text());
        problem->setText(refused ? platform::describeCharacter(*refused) + " cannot be stored in the catalogue."
                                 : QString());
        ok->setEnabled(!refused && !name->text().trimmed().isEmpty());
    };
    QObject::connect(name, &QLineEdit::textChanged, &dialog, check);
    // The connection reports later changes only, so the text put in at the start is checked here.
    check();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(360, dialog.sizeHint().height());
    if (desktop.interaction().runModal(dialog) != QDialog::Accepted) return std::nullopt;
    return platform::toCodePage(name->text().trimmed());
}

}  // namespace

void LOANSWINDOW(platform::Desktop& desktop, catalog::MainContext& ctx, std::int32_t today) {
    const int overdueDays = catalog::overdueDaysSetting(ctx.settings);
    // Each round gathers the loans again and opens a new window, so an album just taken back is
    // gone from the list and the counts are current. The loop ends when gathering fails, when the
    // window is closed without a choice, or when markReturned reports false. With no loans the
    // window still opens, with an empty list.
    for (;;) {
        std::vector<catalog::Loan> loans;
        if (catalog::gatherLoans(ctx, today, overdueDays, loans) != 0) {
            ctx.CHECKERROR(kLoansTitle);
            return;
        }
        const auto returned = chooseReturned(desktop, loans, ctx.state, overdueDays);
        if (!returned || !catalog::markReturned(ctx, *returned)) return;
    }
}

void LENDWINDOW(platform::Desktop& desktop, catalog::MainContext& ctx, std::int32_t today) {
    const catalog::ProgramState& s = ctx.state;
    // The borrower is recorded for the album in the form, so there must be a current record, with
    // neither an add nor a find pending on the form.
    if (s.CURRENTPOINTER == 0 || s.PENDINGADD != 0 || s.PENDINGFIND != 0) {
        desktop.messageBox("Choose a stored album in the list first, then lend it.", kLendTitle,
                           platform::MessageIcon::Information);
        return;
    }
    if (const auto borrower = askBorrower(desktop, s)) catalog::lendShownAlbum(ctx, *borrower, today);
}

// Speaks only when there is something to say: with nothing overdue, or when the loans cannot be
// gathered, the status text already there is left in place.
void showOverdueCount(catalog::MainContext& ctx, std::int32_t today) {
    const int overdueDays = catalog::overdueDaysSetting(ctx.settings);
    std::vector<catalog::Loan> loans;
    if (catalog::gatherLoans(ctx, today, overdueDays, loans) != 0) return;  // the open reported its own errors
    const std::size_t overdue = catalog::overdueCount(loans);
    if (overdue == 0) return;
    ctx.view.setStatusText((overdue == 1 ? std::string("1 album is") : std::to_string(overdue) + " albums are") +
                           " overdue (out more than " + std::to_string(overdueDays) + " days)");
}

}  // namespace gl::ui

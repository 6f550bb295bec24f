/*
 * Scans the listed albums, groups them by a key made from title and artist, and shows each group
 * of two or more in a tree. The scan runs to its end before the dialog is built, so the dialog
 * works on copies of the text and on record pointers. Choosing an album row and Show passes its
 * pointer back to the main window once the dialog has closed.
 */
#include "ui/duplicates_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "catalog/catalogue_scan.h"
#include "catalog/loan_commands.h"
#include "interchange/collection_import.h"
#include "platform/code_page.h"

namespace gl::ui {

namespace {

struct Listed {
    std::int32_t pointer;
    std::string title;
    std::string artist;
    std::string category;
};

}  // namespace

void FINDDUPLICATES(platform::Desktop& desktop, catalog::MainContext& ctx) {
    catalog::ProgramState& s = ctx.state;
    // The scan reads each album into s.MOV, the record the main window shows. The copy is put back
    // straight after the scan, before the error check, so that a failed scan also leaves the shown
    // album in place.
    const catalog::AlbumRecord shown = s.MOV;
    std::map<std::string, std::vector<Listed>> groups;
    const int read = catalog::forEachListedAlbum(
        ctx.ops, ctx.SHELFWRIGHT, s.MOV, [&groups](std::int32_t pointer, const catalog::AlbumRecord& a) {
            // Albums with equal keys collect under one map entry, in scan order. The map sorts by
            // key, which also sets the order of the groups in the tree.
            groups[interchange::duplicateKey(a.TITLE.raw(), a.ARTIST.raw())].push_back(
                {pointer, a.TITLE.str(), a.ARTIST.str(), a.CATEGORY.str()});
        });
    s.MOV = shown;
    if (read != 0) {
        ctx.CHECKERROR(kDuplicatesTitle);
        return;
    }
    QDialog dialog;
    dialog.setObjectName("FINDDUPLICATES");
    dialog.setWindowTitle(kDuplicatesTitle);
    dialog.resize(640, 420);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName("duplicateGroups");
    // The headings are the catalogue's own captions for title, artist and category, hence the
    // order 1, 3, 2. Catalogue text is in a code page and is converted before Qt shows it.
    list->setHeaderLabels(
        {platform::fromCodePage(s.FIELD[1]), platform::fromCodePage(s.FIELD[3]), platform::fromCodePage(s.FIELD[2])});
    int found = 0;
    for (const auto& [key, albums] : groups) {
        // A key with a single album is no duplicate. Keys holding 1, 3 and 2 albums give two
        // groups, and found becomes 2.
        if (albums.size() < 2) continue;
        ++found;
        // The group row borrows title and artist from its first album and shows the number of
        // albums in the category column.
        auto* group = new QTreeWidgetItem(list, {platform::fromCodePage(albums.front().title),
                                                 platform::fromCodePage(albums.front().artist),
                                                 QStringLiteral("%1 albums").arg(albums.size())});
        group->setFirstColumnSpanned(false);
        for (const Listed& album : albums) {
            auto* item =
                new QTreeWidgetItem(group, {platform::fromCodePage(album.title), platform::fromCodePage(album.artist),
                                            platform::fromCodePage(album.category)});
            // Only album rows carry a pointer. A group row has no such data, so the validity of
            // this value is what tells the two kinds of row apart.
            item->setData(0, Qt::UserRole, album.pointer);
        }
        group->setExpanded(true);
    }
    for (int column = 0; column < 3; ++column) list->resizeColumnToContents(column);
    auto* summary = new QLabel(found == 0 ? QStringLiteral("No albums look the same.")
                                          : QStringLiteral("%1 groups of albums look the same.").arg(found),
                               &dialog);
    summary->setObjectName("duplicateSummary");
    layout->addWidget(summary);
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* show = buttons->addButton(QStringLiteral("&Show"), QDialogButtonBox::AcceptRole);
    show->setObjectName("showDuplicateButton");
    show->setEnabled(false);
    // Show is enabled only while an album row is current; the null check covers a tree with no
    // current row.
    QObject::connect(list, &QTreeWidget::currentItemChanged, show, [show](QTreeWidgetItem* now) {
        show->setEnabled(now != nullptr && now->data(0, Qt::UserRole).isValid());
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog is a local object, so the tree and its current row can still be read after the
    // modal run ends.
    if (desktop.interaction().runModal(dialog) != QDialog::Accepted || list->currentItem() == nullptr) return;
    const QVariant pointer = list->currentItem()->data(0, Qt::UserRole);
    // A group row has no valid pointer and selects nothing.
    if (pointer.isValid()) catalog::showListedAlbum(ctx, pointer.toInt());
}

}  // namespace gl::ui

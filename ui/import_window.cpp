/*
 * Takes a delimited file from the file dialog to new albums in the catalogue. The bytes are
 * parsed, the header row decides the format and a first guess at the columns, and the keys of the
 * albums already listed are gathered so that duplicates can be counted. chooseMapping then lets
 * the user adjust the mapping, making a fresh plan at each change, and the write uses the last map
 * and plan together. The shown record, s.MOV, is lent to the catalogue calls as a buffer, so it is
 * saved first and put back after each.
 */
#include "ui/import_window.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "catalog/browse_open.h"
#include "catalog/undo_commands.h"
#include "interchange/collection_import.h"
#include "platform/code_page.h"

namespace gl::ui {

namespace {

using interchange::ImportFormat;

constexpr int kPreviewRows = 8;

// All three headers must be there, spelled exactly so; a file with just one or two of them is
// treated as a plain spreadsheet, whose columns the user can map.
bool looksLikeDiscogs(const std::vector<std::string>& header) {
    const auto has = [&header](const char* name) {
        return std::find(header.begin(), header.end(), name) != header.end();
    };
    return has("Catalog#") && has("release_id") && has("CollectionFolder");
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QString planText(const interchange::DelimitedText& text, const interchange::ImportPlan& plan) {
    QString out = QStringLiteral("%1 rows: %2 albums, %3 like albums already in the catalogue")
                      .arg(plan.rows)
                      .arg(plan.albums)
                      .arg(plan.duplicates);
    if (!plan.emptyLines.empty()) {
        QStringList lines;
        for (std::size_t i = 0; i < plan.emptyLines.size() && i < 5; ++i) lines << QString::number(plan.emptyLines[i]);
        out += QStringLiteral("; %1 rows without a title (lines %2%3)")
                   .arg(plan.emptyLines.size())
                   .arg(lines.join(", "))
                   .arg(plan.emptyLines.size() > 5 ? ", ..." : "");
    }
    if (text.unmappedCount != 0) {
        QStringList first;
        for (const interchange::UnmappedText& u : text.firstUnmapped) {
            first << platform::describeCharacter(u.character) + QStringLiteral(" on line %1").arg(u.line);
        }
        out += QStringLiteral("\n%1 characters the catalogue cannot hold become \"?\": %2")
                   .arg(text.unmappedCount)
                   .arg(first.join(", "));
    }
    return out;
}

// The mapping window. True when the user chose Import; `map`, the `plan`
// made with it and `skipDuplicates` then hold the choices.
bool chooseMapping(platform::Desktop& desktop, const std::string& name, const interchange::DelimitedText& text,
                   ImportFormat format, const std::set<std::string>& existing, interchange::ColumnMap& map,
                   interchange::ImportPlan& plan, bool& skipDuplicates) {
    QDialog dialog;
    dialog.setObjectName("IMPORTFROMSPREADSHEET");
    dialog.setWindowTitle(kImportTitle);
    dialog.resize(860, 460);
    auto* layout = new QVBoxLayout(&dialog);
    // The arg calls apply to the literal alone, before the file name is joined on, so a name that
    // itself contains "%1" is shown unchanged.
    layout->addWidget(
        new QLabel(platform::fromOsPath(name) +  // a file name: the system's own bytes
                       QStringLiteral(" \u2014 %1, separated by %2, %3")
                           .arg(format == ImportFormat::Discogs ? "a Discogs collection export" : "a spreadsheet file")
                           .arg(text.delimiter == '\t'  ? "tabs"
                                : text.delimiter == ';' ? "semicolons"
                                                        : "commas")
                           .arg(text.encoding == interchange::TextEncoding::Utf8 ? "UTF-8" : "Windows-1252"),
                   &dialog));

    const int columns = static_cast<int>(text.header.size());
    // Row 0 holds the field choices, hence the extra row: a file of 3 rows gives 4 table rows, and
    // one of 100 gives 9.
    auto* table =
        new QTableWidget(std::min<int>(kPreviewRows, static_cast<int>(text.rows.size())) + 1, columns, &dialog);
    table->setObjectName("importPreview");
    QStringList headers;
    for (const std::string& h : text.header) headers << platform::fromCodePage(h);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    std::vector<QComboBox*> choices;
    for (int column = 0; column < columns; ++column) {
        auto* choice = new QComboBox(table);
        choice->setObjectName(QStringLiteral("fieldOfColumn%1").arg(column + 1));
        // Each entry carries its field number as item data, and that number, not the position in
        // the list, is what goes into the map.
        choice->addItem(QStringLiteral("(skip)"), interchange::kSkipColumn);
        for (const int field : interchange::mappableFields()) {
            choice->addItem(platform::fromCodePage(catalog::kAlbumFields[static_cast<std::size_t>(field)].name), field);
        }
        // findData gives -1 for a field that is not offered, and max turns that into entry 0,
        // "(skip)". The map needs an entry for every header column, as it is indexed by column
        // here and in replan.
        choice->setCurrentIndex(std::max(0, choice->findData(map[static_cast<std::size_t>(column)])));
        // A Discogs export is mapped by its own columns, so its choices are shown but cannot be
        // changed.
        choice->setEnabled(format == ImportFormat::Spreadsheet);
        table->setCellWidget(0, column, choice);
        choices.push_back(choice);
    }
    for (int row = 1; row < table->rowCount(); ++row) {
        const auto& fields = text.rows[static_cast<std::size_t>(row - 1)].fields;
        // A row may hold fewer fields than the header, which leaves its last cells empty, or more,
        // in which case the surplus has no column to show in.
        for (int column = 0; column < columns && column < static_cast<int>(fields.size()); ++column) {
            auto* item = new QTableWidgetItem(platform::fromCodePage(fields[static_cast<std::size_t>(column)]));
            item->setFlags(Qt::ItemIsEnabled);
            table->setItem(row, column, item);
        }
    }
    table->resizeColumnsToContents();
    layout->addWidget(table, 1);

    auto* summary = new QLabel(&dialog);
    summary->setObjectName("importSummary");
    summary->setWordWrap(true);
    layout->addWidget(summary);
    auto* skip = new QRadioButton(QStringLiteral("&Skip albums I already have"), &dialog);
    skip->setObjectName("skipDuplicates");
    auto* all = new QRadioButton(QStringLiteral("&Add all"), &dialog);
    all->setObjectName("addAll");
    skip->setChecked(true);
    layout->addWidget(skip);
    layout->addWidget(all);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton* import = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    import->setObjectName("importButton");
    // Reads every choice back into the map and plans the whole file again, not just the previewed
    // rows. Since map and plan are the caller's own variables, they hold the latest state when the
    // window closes, and the plan always belongs to the map beside it.
    const auto replan = [&] {
        for (int column = 0; column < columns; ++column) {
            map[static_cast<std::size_t>(column)] = choices[static_cast<std::size_t>(column)]->currentData().toInt();
        }
        plan = interchange::planImport(text, format, map, existing);
        summary->setText(planText(text, plan));
        import->setEnabled(plan.albums != 0);
    };
    // Connected only now that every choice is filled and set: replan reads all of them, so a
    // signal sent while the table was being built would find the list incomplete.
    for (QComboBox* choice : choices) QObject::connect(choice, &QComboBox::currentIndexChanged, &dialog, replan);
    // No signal has fired yet, so the first plan, its summary and the state of the Import button
    // come from this call.
    replan();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const bool accepted = desktop.interaction().runModal(dialog) == QDialog::Accepted;
    // Set after a Cancel too; the caller ignores it then, because the result is false.
    skipDuplicates = skip->isChecked();
    return accepted;
}

}  // namespace

void IMPORTFROMSPREADSHEET(platform::Desktop& desktop, catalog::MainContext& ctx) {
    std::string path;
    if (!desktop.fileDialog("Select a Spreadsheet or Discogs Export", path,
                            "Spreadsheet files|*.csv|Text files|*.txt|All files|*.*")) {
        return;
    }
    // Binary mode hands the parser the file's bytes as they are, with no line-end translation on
    // the way.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file || bytes.str().empty()) {
        desktop.messageBox(path + " cannot be read, or holds nothing.", kImportTitle,
                           platform::MessageIcon::Exclamation);
        return;
    }
    const interchange::DelimitedText text = interchange::readDelimitedText(bytes.str());
    const ImportFormat format = looksLikeDiscogs(text.header) ? ImportFormat::Discogs : ImportFormat::Spreadsheet;
    interchange::ColumnMap map = interchange::guessColumns(text.header);
    catalog::ProgramState& s = ctx.state;
    const catalog::AlbumRecord shown = s.MOV;
    std::set<std::string> existing;
    const int read = interchange::listedAlbumKeys(ctx.ops, ctx.SHELFWRIGHT, s.MOV, existing);
    // Put back before the error check, so that the form's record is intact on the failure path and
    // while the mapping window is open.
    s.MOV = shown;
    if (read != 0) {
        ctx.CHECKERROR(kImportTitle);
        return;
    }
    bool skipDuplicates = true;
    interchange::ImportPlan plan;
    if (!chooseMapping(desktop, fileNameOf(path), text, format, existing, map, plan, skipDuplicates)) return;
    std::vector<std::int32_t> added;
    const interchange::ImportWrite written =
        interchange::addToCatalogue(ctx.ops, ctx.SHELFWRIGHT, s.MOV, text, format, map, plan, skipDuplicates, added);
    s.MOV = shown;
    // A failed write does not end the command here: albums added before the error are still in the
    // catalogue, so they get their undo step and the list is opened again to show them.
    if (written.errorCode != 0) ctx.CHECKERROR(kImportTitle);
    if (!added.empty()) catalog::pushImportUndo(ctx, std::move(added));
    catalog::OPENSHELFWRIGHT(ctx);
    ctx.view.setStatusText(std::to_string(written.written) + " albums imported from " + path);
}

}  // namespace gl::ui

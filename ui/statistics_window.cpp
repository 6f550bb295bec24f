/*
 * Gathers the collection's figures, then shows them in a modal dialog as a form of totals above
 * one tab for each chart. The figures are taken once, before the dialog exists, so it shows a
 * snapshot. Each chart description becomes a bar chart widget with its own hover text, and the
 * save button writes the chart of the current tab to a file. Money is held in hundredths and text
 * in the program's code page; both are converted for display.
 */
#include "ui/statistics_window.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <fstream>

#include "catalog/loan_commands.h"
#include "platform/code_page.h"

namespace gl::ui {

namespace {

// Money amounts are hundredths and go through moneyText; counts take the singular only for exactly
// 1, so 0 gives "0 albums".
QString amountText(const catalog::StatisticsChart& chart, std::int64_t amount) {
    if (chart.money) return platform::fromCodePage(catalog::moneyText(amount));
    return amount == 1 ? QStringLiteral("1 album") : QStringLiteral("%1 albums").arg(amount);
}

// A horizontal bar chart, the first bar on top, with the figure of a bar
// shown while the mouse is over it.
QChartView* chartView(const catalog::StatisticsChart& chart, QWidget* parent) {
    auto* set = new QBarSet(platform::fromCodePage(chart.title));
    QStringList labels;
    // Both extremes start at 0, so the range built from them includes zero: amounts of 5 and 9
    // leave smallest at 0.
    double largest = 0;
    double smallest = 0;
    // Bars are drawn bottom up; the list is reversed so the biggest is on top.
    for (auto bar = chart.bars.rbegin(); bar != chart.bars.rend(); ++bar) {
        // Hundredths become whole currency units for drawing, so 1250 is plotted as 12.5; counts
        // are plotted unchanged.
        const double shown = chart.money ? static_cast<double>(bar->amount) / 100.0 : static_cast<double>(bar->amount);
        *set << shown;
        labels << platform::fromCodePage(bar->label);
        largest = std::max(largest, shown);
        smallest = std::min(smallest, shown);
    }
    set->setLabelColor(Qt::black);
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(chart.money ? "$@value" : "@value");
    // The handler keeps its own copy of chart, because it runs while the dialog is open, after the
    // caller's loop has moved on.
    QObject::connect(set, &QBarSet::hovered, set, [chart](bool over, int index) {
        if (!over) {
            QToolTip::hideText();
            return;
        }
        // Undoes the reversal above: with five bars the topmost has index 4 and reads bars[5 - 1 -
        // 4], the first in the list.
        const auto& bar = chart.bars[chart.bars.size() - 1 - static_cast<std::size_t>(index)];
        QToolTip::showText(QCursor::pos(), platform::fromCodePage(bar.label) + ": " + amountText(chart, bar.amount));
    });

    auto* qchart = new QChart;
    qchart->addSeries(series);
    qchart->setTitle(platform::fromCodePage(chart.title));
    qchart->legend()->hide();
    auto* names = new QBarCategoryAxis;
    names->append(labels);
    names->setTruncateLabels(false);
    qchart->addAxis(names, Qt::AlignLeft);
    series->attachAxis(names);
    auto* amounts = new QValueAxis;
    // Room past the longest bar for its figure.
    amounts->setRange(smallest, largest <= 0 ? 1.0 : largest * 1.15);
    // A longest bar of 200 asks for a range up to 230, which this call may then widen to reach
    // round tick values. When no bar is above zero the upper end is 1, so an all-zero chart still
    // has a range to draw.
    amounts->applyNiceNumbers();
    amounts->setLabelFormat(chart.money ? "$%.0f" : "%.0f");
    qchart->addAxis(amounts, Qt::AlignBottom);
    series->attachAxis(amounts);

    // The view takes over the chart, the chart owns its series and axes, and parent owns the view,
    // so nothing here is deleted by hand.
    auto* view = new QChartView(qchart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setObjectName("statisticsChartView");
    return view;
}

QLabel* figure(const std::string& codePageText, QWidget* parent) {
    auto* label = new QLabel(platform::fromCodePage(codePageText), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Writes the chart shown as a PNG file the user names.
void saveChartAsPng(platform::Desktop& desktop, QChartView& view) {
    std::string path = "chart.png";
    if (!desktop.fileDialog("Save Chart as PNG", path, "PNG pictures|*.png", true)) return;
    if (path.find('.') == std::string::npos || path.rfind('/') > path.rfind('.')) path += ".png";
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is the view as it stands on screen, so resizing the dialog changes the size of
    // the saved image.
    const bool encoded = view.grab().save(&buffer, "PNG");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.constData(), png.size());
    // Closing before the test flushes the buffered bytes, so a write error that shows up only now,
    // such as a full disk, still marks the stream as failed.
    out.close();
    if (!encoded || !out) {
        desktop.messageBox("The chart could not be written to " + path + ".", kStatisticsTitle,
                           platform::MessageIcon::Exclamation);
    }
}

}  // namespace

void COLLECTIONSTATISTICS(platform::Desktop& desktop, catalog::MainContext& ctx) {
    catalog::CollectionStatistics stats;
    if (catalog::gatherStatistics(ctx, stats) != 0) {
        ctx.CHECKERROR(kStatisticsTitle);
        return;
    }
    const auto& caption = ctx.state.FIELD;
    // The dialog lives on the stack and owns the widgets below, which are destroyed with it when
    // the function returns.
    QDialog dialog;
    dialog.setObjectName("COLLECTIONSTATISTICS");
    dialog.setWindowTitle(kStatisticsTitle);
    dialog.resize(760, 560);
    auto* layout = new QVBoxLayout(&dialog);

    auto* totals = new QFormLayout;
    totals->addRow(QStringLiteral("Albums:"), figure(std::to_string(stats.albums), &dialog));
    totals->addRow(platform::fromCodePage(caption[2] + " count:"),
                   figure(std::to_string(stats.namedCategories()), &dialog));
    totals->addRow(platform::fromCodePage(caption[3] + " count:"), figure(std::to_string(stats.artists), &dialog));
    totals->addRow(platform::fromCodePage("Total " + caption[8] + ":"),
                   figure(catalog::moneyText(stats.valueHundredths), &dialog));
    totals->addRow(platform::fromCodePage("Total " + caption[14] + ":"),
                   figure(catalog::moneyText(stats.buyPriceHundredths), &dialog));
    totals->addRow(platform::fromCodePage("Average " + caption[8] + ":"),
                   figure(catalog::moneyText(stats.averageValueHundredths()), &dialog));
    layout->addLayout(totals);

    auto* tabs = new QTabWidget(&dialog);
    tabs->setObjectName("statisticsCharts");
    for (const catalog::StatisticsChart& chart : catalog::statisticsCharts(stats, caption)) {
        tabs->addTab(chartView(chart, tabs), platform::fromCodePage(chart.shortTitle));
    }
    layout->addWidget(tabs, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // A click on an ActionRole button leaves the dialog open, so several charts can be saved in
    // turn; Close emits rejected, which ends it.
    QPushButton* save = buttons->addButton(QStringLiteral("Save as PNG..."), QDialogButtonBox::ActionRole);
    save->setObjectName("saveChartButton");
    QObject::connect(save, &QPushButton::clicked, &dialog, [&desktop, tabs] {
        if (auto* view = qobject_cast<QChartView*>(tabs->currentWidget())) saveChartAsPng(desktop, *view);
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    desktop.interaction().runModal(dialog);
}

}  // namespace gl::ui

// Search as you type in the main window's album list at 100,000 albums: one
// keystroke's work is folding and scanning every row's sort text and showing
// the rows left (the window's list filter, as the filter box applies it).
// Baseline in the same run: Qt's stock way, a QSortFilterProxyModel with a
// case-insensitive fixed string over a QStringListModel of the same rows in
// the same kind of list view (it ignores case but not accents).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include "bench/album_generator.h"
#include "catalog/text_search.h"
#include "platform/code_page.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"

namespace {

constexpr int kAlbums = 100000;
// What a person types, one keystroke at a time, then clears.
const char* const kTyped[] = {"b", "bl", "blu", "blue", "blue ", "blue t", ""};

const std::vector<std::string>& sortTexts() {
    static const std::vector<std::string> texts = [] {
        gl::bench::AlbumGenerator generator;
        gl::catalog::AlbumRecord album;
        std::vector<std::string> out;
        out.reserve(kAlbums);
        for (int i = 0; i < kAlbums; ++i) {
            generator.next(album, i + 1);
            album.BUILDKEYS();
            out.push_back(album.TITLEKEY.str());
        }
        return out;
    }();
    return texts;
}

void BM_FilterBoxKeystroke(benchmark::State& state) {
    gl::platform::ScriptedInteraction script;
    gl::platform::Desktop desktop(script);
    gl::platform::StringListSource rows(sortTexts());
    gl::platform::WindowDef def;
    def.name = "LIST";
    def.width = 300;
    def.height = 300;
    def.controls = {gl::platform::listBox(1, 5, 5, 280, 280)};
    gl::platform::Window window(desktop, std::move(def));
    window.setListSource(1, &rows);
    window.widget()->show();
    std::size_t keystroke = 0;
    for (auto _ : state) {
        const std::string needle = gl::catalog::searchFold(kTyped[keystroke++ % std::size(kTyped)]);
        if (needle.empty()) {
            window.setListFilter(1, {});
        } else {
            window.setListFilter(
                1, [&rows, &needle](int row) { return gl::catalog::foldedContains(rows.text(row), needle); });
        }
        window.selectRow(1, 1);
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.shownRowCount(1));
    }
    state.counters["rows"] = kAlbums;
}

void BM_StockProxyFilterKeystroke(benchmark::State& state) {
    QStringList list;
    for (const std::string& text : sortTexts()) list << gl::platform::fromCodePage(text);
    QStringListModel model(list);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&proxy);
    view.resize(420, 420);
    view.show();
    std::size_t keystroke = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(QString::fromLatin1(kTyped[keystroke++ % std::size(kTyped)]));
        view.setCurrentIndex(proxy.index(0, 0));
        QApplication::processEvents();
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["rows"] = kAlbums;
}

}  // namespace

BENCHMARK(BM_FilterBoxKeystroke)->Unit(benchmark::kMillisecond)->Iterations(70);
BENCHMARK(BM_StockProxyFilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(70);

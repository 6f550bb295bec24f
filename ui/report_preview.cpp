/*
 * Shows the kept pages of a report as a grid of thumbnails or as one zoomed page, and tells the
 * caller whether to print them. PreviewModel does the arithmetic of paging, zoom and layout
 * without touching a widget; PreviewRun waits for window events, changes the model and calls
 * CHANGEDISPLAY, which passes the result to PreviewSurface. Mouse clicks on the surface come back
 * to that loop as posted events. Controls are bound to the model's fields, so the model must
 * outlive the window. Two small dialogs pick a page and a grid size, and scripted scenes take
 * screenshots.
 */
#include "ui/report_preview.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "platform/code_page.h"
#include "platform/widgets/print_output.h"
#include "platform/widgets/report_demo.h"
#include "platform/report_page.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"
#include "ui/page_range_window.h"

namespace gl::ui {

using namespace gl::platform;
using namespace gl::reports;

namespace {

// Height of the toolbar strip above the page area, in dialog units.
constexpr int kToolbarHeight = 18;
// Designed size of the preview window, in dialog units.
constexpr int kPreviewWidth = 480;
constexpr int kPreviewHeight = 300;
// Page images are drawn at their natural size at this resolution.
constexpr int kScreenDpi = 96;

// A zoomed mode with its scale and status bar text. NoZoom has no row, so CONFIGUREZOOMRATIO falls
// through to its own text for it.
struct ZoomRow {
    ZoomMode mode;
    double modifier;  // 0: computed from the window's width
    const char* statusText;
};

constexpr ZoomRow kZoomTable[] = {
    {ZoomMode::PageWidth, 0, "Zoom (Page Width)"}, {ZoomMode::Zoom50, 0.5, "Zoom (50%)"},
    {ZoomMode::Zoom75, 0.75, "Zoom (75%)"},        {ZoomMode::Zoom100, 1.0, "Zoom (100%)"},
    {ZoomMode::Zoom200, 2.0, "Zoom (200%)"},       {ZoomMode::Zoom300, 3.0, "Zoom (300%)"},
};

// A leading '-' marks an unticked item, and an entry that is nothing but '-' is a separator. The
// order must follow the ZoomMode numbers, because the number of the chosen item is cast straight
// to a ZoomMode.
constexpr const char* kZoomPopupText = "-No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|-300%";

std::string pageOf(int page, int count) { return "Page " + std::to_string(page) + " of " + std::to_string(count); }

}  // namespace

// ---------------------------------------------------------------- model

PreviewModel::PreviewModel(int imageCount, QSize imageSize)
    : IMAGECOUNT(imageCount), IMAGEWIDTH(std::max(1, imageSize.width())), IMAGEHEIGHT(std::max(1, imageSize.height())) {
    // Height over width, so a portrait page is above 1: 400 by 520 gives 1.3. Both sides were
    // raised to at least 1 above, which keeps this division and the one for the page width zoom
    // from dividing by zero.
    IMAGEASPECTRATIO = static_cast<double>(IMAGEHEIGHT) / IMAGEWIDTH;
}

// Returns a reference so that setMode can write through it and mode can read through it. A value
// without a case of its own ends at ZOOMNOZOOM.
std::uint8_t& PreviewModel::flag(ZoomMode mode) {
    switch (mode) {
    case ZoomMode::PageWidth: return ZOOMPAGEWIDTH;
    case ZoomMode::Zoom50: return ZOOM50;
    case ZoomMode::Zoom75: return ZOOM75;
    case ZoomMode::Zoom100: return ZOOM100;
    case ZoomMode::Zoom200: return ZOOM200;
    case ZoomMode::Zoom300: return ZOOM300;
    case ZoomMode::NoZoom: break;
    }
    return ZOOMNOZOOM;
}

// The mode is not stored by itself but read back from the flags, which are bound to the Zoom menu
// items. The first flag equal to 1 wins, and with none set the answer is NoZoom. The const_cast is
// there because flag() is not const; nothing is written here.
ZoomMode PreviewModel::mode() const {
    for (int m = static_cast<int>(ZoomMode::NoZoom); m <= static_cast<int>(ZoomMode::Zoom300); ++m) {
        if (const_cast<PreviewModel*>(this)->flag(static_cast<ZoomMode>(m)) == 1) return static_cast<ZoomMode>(m);
    }
    return ZoomMode::NoZoom;
}

// Clearing the whole set first keeps exactly one flag at 1, so the menu has a single tick.
void PreviewModel::setMode(ZoomMode mode) {
    ZOOMNOZOOM = ZOOMPAGEWIDTH = ZOOM50 = ZOOM75 = ZOOM100 = ZOOM200 = ZOOM300 = 0;
    flag(mode) = 1;
}

// Returns false when the grid on display already has the wanted shape. Otherwise it records the
// new shape and count, 2 across and 2 down giving 4. Filling, paging and click checks use
// THUMBNAILSPRESENT, so this has to run before them when the grid changes.
bool PreviewModel::rebuildThumbnails() {
    if (DISPLAYEDPAGESACROSS == PAGESACROSS && DISPLAYEDPAGESDOWN == PAGESDOWN) return false;
    DISPLAYEDPAGESACROSS = PAGESACROSS;
    DISPLAYEDPAGESDOWN = PAGESDOWN;
    THUMBNAILSPRESENT = PAGESACROSS * PAGESDOWN;
    return true;
}

// With the displayed counts at zero, the next rebuildThumbnails sees a difference and restores the
// count. Until then a THUMBNAILSPRESENT of 0 makes alert() turn down thumbnail clicks.
void PreviewModel::removeThumbnails() {
    DISPLAYEDPAGESACROSS = 0;
    DISPLAYEDPAGESDOWN = 0;
    THUMBNAILSPRESENT = 0;
}

// Splits the window into equal cells, then shrinks the cell to the page's shape. Traced for a 480
// by 300 window, a 2 by 2 grid and an aspect ratio of 1.3: the cell is (480 - 5) / 2 = 237 wide
// and (300 - 18 - 5) / 2 = 138 high, the width becomes 138 / 1.3 = 106, and the corners fall at x
// 1 and 110, y 1 and 142. Both page counts must be at least 1, since they are divisors.
std::vector<QRect> PreviewModel::POSITIONTHUMBNAILS(int windowWidth, int windowHeight) {
    // The gaps are one unit at either edge and three between neighbours: 1 + 1 + 3 * (n - 1) = 3n
    // - 1, or 5 for two thumbnails.
    TOTALXSEPARATION = 3 * PAGESACROSS - 1;
    TOTALYSEPARATION = 3 * PAGESDOWN - 1;
    // A window squeezed below the gaps still gets thumbnails of one unit.
    THUMBNAILWIDTH = std::max(1, (windowWidth - TOTALXSEPARATION) / PAGESACROSS);
    THUMBNAILHEIGHT = std::max(1, (windowHeight - kToolbarHeight - TOTALYSEPARATION) / PAGESDOWN);
    THUMBNAILASPECTRATIO = static_cast<double>(THUMBNAILHEIGHT) / THUMBNAILWIDTH;
    // A page relatively taller than its cell is limited by the height, so the width is cut;
    // otherwise the width is the limit and the height is cut. Either way the thumbnail stays
    // inside its cell.
    if (IMAGEASPECTRATIO > THUMBNAILASPECTRATIO) {
        THUMBNAILWIDTH = std::max(1, static_cast<int>(THUMBNAILHEIGHT / IMAGEASPECTRATIO));
    } else {
        THUMBNAILHEIGHT = std::max(1, static_cast<int>(THUMBNAILWIDTH * IMAGEASPECTRATIO));
    }
    std::vector<QRect> rects;
    int y = 1;
    for (int row = 0; row < PAGESDOWN; ++row) {
        int x = 1;
        for (int column = 0; column < PAGESACROSS; ++column) {
            rects.emplace_back(x, y, THUMBNAILWIDTH, THUMBNAILHEIGHT);
            x += THUMBNAILWIDTH + 3;
        }
        y += THUMBNAILHEIGHT + 3;
    }
    return rects;
}

// Works out what the grid shows from CURRENTPAGE on. With 10 pages, 4 thumbnails and CURRENTPAGE
// 9, the pages are 9, 10, 0, 0, Next is off because 9 + 4 exceeds 10, and the text reads "Pages
// 9-10 of 10". A page number of 0 marks an unused place.
ThumbnailFill PreviewModel::FILLTHUMBNAILS() const {
    ThumbnailFill fill;
    for (int k = 1; k <= THUMBNAILSPRESENT; ++k) {
        const int page = CURRENTPAGE + k - 1;
        fill.pages.push_back(page <= IMAGECOUNT ? page : 0);
    }
    // With a single page setPagingButtons is not raised here, and CHANGEDISPLAY then leaves the
    // two paging items as they are.
    if (IMAGECOUNT > 1) {
        fill.setPagingButtons = true;
        fill.previousEnabled = CURRENTPAGE != 1;
        fill.nextEnabled = CURRENTPAGE + THUMBNAILSPRESENT <= IMAGECOUNT;
    }
    // The second test gives "Page 10 of 10" on the last page, where the range form would read
    // "Pages 10-10".
    if (THUMBNAILSPRESENT == 1 || CURRENTPAGE == IMAGECOUNT) {
        fill.pageText = pageOf(CURRENTPAGE, IMAGECOUNT);
    } else {
        const int last = std::min(CURRENTPAGE + THUMBNAILSPRESENT - 1, IMAGECOUNT);
        fill.pageText =
            "Pages " + std::to_string(CURRENTPAGE) + "-" + std::to_string(last) + " of " + std::to_string(IMAGECOUNT);
    }
    return fill;
}

// Sets ZOOMMODIFIER for the current mode and returns its status text, so it must run before
// zoomedSize(). A modifier of 0 in the table means fit to width: a window 480 wide and an image
// 400 wide give 1.2. In NoZoom the modifier keeps its earlier value.
std::string PreviewModel::CONFIGUREZOOMRATIO(int windowWidth) {
    const ZoomMode current = mode();
    for (const ZoomRow& row : kZoomTable) {
        if (row.mode != current) continue;
        ZOOMMODIFIER = row.modifier > 0 ? row.modifier : static_cast<double>(windowWidth) / IMAGEWIDTH;
        return row.statusText;
    }
    return "No Zoom";
}

QSize PreviewModel::zoomedSize() const {
    return {static_cast<int>(IMAGEWIDTH * ZOOMMODIFIER), static_cast<int>(IMAGEHEIGHT * ZOOMMODIFIER)};
}

std::string PreviewModel::zoomedPageText() const { return pageOf(CURRENTPAGE, IMAGECOUNT); }

// Thumbnails advance by a full grid, and just when that lands on an existing page: with 10 pages
// and 4 thumbnails it goes 1, 5, 9 and then stays at 9. A zoomed page advances by one and stops at
// the last.
void PreviewModel::GETNEXTPAGE() {
    if (thumbnailView()) {
        if (CURRENTPAGE + THUMBNAILSPRESENT <= IMAGECOUNT) CURRENTPAGE += THUMBNAILSPRESENT;
    } else if (CURRENTPAGE < IMAGECOUNT) {
        ++CURRENTPAGE;
    }
}

// Going back past the start settles on page 1, so a grid of 4 starting at page 3 goes to -1 and
// then to 1. The grid may thus start at different pages going back than it did going forward.
void PreviewModel::GETPREVPAGE() {
    if (thumbnailView()) {
        CURRENTPAGE -= THUMBNAILSPRESENT;
        if (CURRENTPAGE <= 0) CURRENTPAGE = 1;
    } else if (CURRENTPAGE > 1) {
        --CURRENTPAGE;
    }
}

// k counts from 1 within the grid, whose first place shows CURRENTPAGE: the third thumbnail of a
// grid starting at 5 opens page 7.
void PreviewModel::clickThumbnail(int k) {
    CURRENTPAGE += k - 1;
    setMode(ZoomMode::PageWidth);
}

// Copies the popup text and turns the '-' in front of the current mode's item into '+', which
// ticks it. For a mode numbered 3 the walk counts "No Zoom" as 1, skips the separator, counts
// "Page Width" as 2 and changes "-50%" to "+50%".
std::string PreviewModel::zoomPopupMenu() const {
    std::string text = kZoomPopupText;
    // The current mode's item: items counted without the separator.
    const int wanted = static_cast<int>(mode());
    int item = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // After the last item find() returns npos, which min() turns into the text's length; start
        // then moves past the end and the loop stops.
        const std::size_t end = std::min(text.find('|', start), text.size());
        const bool separator = end - start == 1 && text[start] == '-';
        if (!separator && ++item == wanted) {
            text[start] = '+';
            break;
        }
        start = end + 1;
    }
    return text;
}

// Limits are inclusive: for 1 to 10, a value of 15 gives 10 and 0 gives 1.
int clampToRange(int value, int low, int high) { return value > high ? high : value < low ? low : value; }

// ---------------------------------------------------------------- window

namespace {

// The kept pages, read from the spool file when first shown.
class PageCache {
public:
    // Keeps a reference to the list, which must therefore outlive the cache.
    explicit PageCache(const PageImageList& list) : m_list(list) {}

    // Page numbers count from 1 here and from 0 in the list. The result is null for a number
    // outside the list or a page that can't be read; a failed read isn't remembered, so the next
    // call tries again. Use the pointer before asking for another page, because that call may
    // empty the map.
    const PageImage* page(int number) {
        if (number < 1 || number > static_cast<int>(m_list.size())) return nullptr;
        auto found = m_pages.find(number);
        if (found == m_pages.end()) {
            // Drops the whole map rather than the oldest pages. The largest grid, 10 by 10, needs
            // 100 pages, which fits under the limit of 128.
            if (m_pages.size() >= kKept) m_pages.clear();  // a long report: keep memory flat
            std::optional<PageImage> loaded = m_list.page(number - 1);
            if (!loaded) return nullptr;
            found = m_pages.emplace(number, std::move(*loaded)).first;
        }
        return &found->second;
    }

private:
    static constexpr std::size_t kKept = 128;
    const PageImageList& m_list;
    std::map<int, PageImage> m_pages;
};

void paintPage(QPainter& painter, PageCache& cache, int number, const QRect& target) {
    // A page that can't be loaded is drawn as blank white paper, so painting goes on with the
    // others.
    if (const PageImage* page = cache.page(number)) {
        page->paint(painter, target);
    } else {
        painter.fillRect(target, Qt::white);
    }
}

// The zoomed page: one page image drawn at the zoomed size, white behind it.
class ZoomedPage : public QWidget {
public:
    ZoomedPage(PageCache& cache, std::function<void()> clicked) : m_cache(cache), m_clicked(std::move(clicked)) {
        setCursor(Qt::UpArrowCursor);
        setObjectName("zoomedPage");
    }
    // Takes the place of QWidget's own show() for calls through this class; it sets the page but
    // doesn't make the widget visible. The fixed size is what the scroll area works out its scroll
    // range from.
    void show(int page, QSize pixels) {
        m_page = page;
        setFixedSize(pixels);
        update();
    }
    int page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintPage(painter, m_cache, m_page, rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_clicked();
    }

private:
    PageCache& m_cache;
    std::function<void()> m_clicked;
    int m_page = 0;
};

// The page area under the toolbar: thumbnails (a box with black outline and
// white fill with the page image over it), the zoomed page in a scroll
// area, or the notice that there are no pages.
class PreviewSurface : public QWidget {
public:
    // The surface is the parent of the scroll area and the notice, so Qt deletes them with it.
    // Both start hidden, and one of the three show methods then picks what is seen. The cache is
    // held by reference and has to outlive the surface.
    PreviewSurface(QWidget* parent, PageCache& cache, BaseUnits base, std::function<void(int control)> clicked)
        : QWidget(parent), m_cache(cache), m_base(base), m_clicked(std::move(clicked)) {
        setObjectName("previewSurface");
        setAutoFillBackground(false);
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName("zoomScroll");
        m_scroll->setBackgroundRole(QPalette::Dark);
        m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_zoomed = new ZoomedPage(cache, [this] { m_clicked(kPreviewZoomedPage); });
        // From here the scroll area owns the zoomed page.
        m_scroll->setWidget(m_zoomed);
        m_scroll->hide();
        m_notice = new QLabel("There are no pages in the chosen range.", this);
        m_notice->setObjectName("noPagesNotice");
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->setStyleSheet("color: white;");
        m_notice->hide();
    }

    // unitRects and pages run in parallel, with entry k of one belonging to entry k of the other.
    // Rectangles are turned from dialog units to pixels here, so painting and hit testing work
    // directly in widget coordinates.
    void showThumbnails(std::vector<QRect> unitRects, std::vector<int> pages) {
        m_scroll->hide();
        m_notice->hide();
        m_thumbRects.clear();
        for (const QRect& r : unitRects) m_thumbRects.push_back(unitsToPixels(r, m_base));
        m_thumbPages = std::move(pages);
        setCursor(Qt::ArrowCursor);
        update();
    }
    void showZoomed(int page, QSize units, bool horizontalScrolling) {
        // With the lists empty, neither painting nor a click on the surface can find a thumbnail
        // left from the grid.
        m_thumbRects.clear();
        m_thumbPages.clear();
        m_notice->hide();
        // At page width the page is as wide as the window, and a vertical scroll bar takes part of
        // that width. Left to appear as needed, a horizontal bar would then show up for those few
        // pixels.
        m_scroll->setHorizontalScrollBarPolicy(horizontalScrolling ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        m_scroll->setGeometry(rect());
        m_zoomed->show(page, unitsToPixels(units, m_base));
        m_scroll->show();
        update();
    }
    void showNoPages() {
        m_scroll->hide();
        // Clearing the rectangles is enough to hide the grid, since the loops for painting and
        // clicks stop at the shorter of the two lists.
        m_thumbRects.clear();
        m_notice->setGeometry(rect());
        m_notice->show();
        update();
    }

    // For tests and screenshots: where thumbnail k (1-based) is drawn, and which page it shows.
    QRect thumbnailRect(int k) const { return m_thumbRects.at(static_cast<std::size_t>(k - 1)); }
    int thumbnailPage(int k) const { return m_thumbPages.at(static_cast<std::size_t>(k - 1)); }

protected:
    // Both children are resized, even when hidden, so whichever is shown next already fits.
    void resizeEvent(QResizeEvent*) override {
        m_scroll->setGeometry(rect());
        m_notice->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Automatic background filling is off, so the grey behind the thumbnails has to be painted
        // here first.
        painter.fillRect(rect(), QColor(128, 128, 128));
        for (std::size_t k = 0; k < m_thumbRects.size() && k < m_thumbPages.size(); ++k) {
            if (m_thumbPages[k] == 0) continue;  // beyond the last page: hidden
            const QRect& r = m_thumbRects[k];
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            // Qt draws a one-pixel outline one pixel beyond the given width and height, hence the
            // -1: a box 100 wide is passed as 99 and covers 100. The page image then goes one
            // pixel inside, 98 wide, leaving the outline visible.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            paintPage(painter, m_cache, m_thumbPages[k], r.adjusted(1, 1, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        for (std::size_t k = 0; k < m_thumbRects.size() && k < m_thumbPages.size(); ++k) {
            if (m_thumbPages[k] != 0 && m_thumbRects[k].contains(event->position().toPoint())) {
                // Codes start at kPreviewThumbnail + 1 for the first thumbnail, since k counts
                // from 0; alert() subtracts the base again to get the 1-based place.
                m_clicked(kPreviewThumbnail + static_cast<int>(k) + 1);
                return;
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const bool overThumbnail = std::any_of(m_thumbRects.begin(), m_thumbRects.end(),
                                               [&](const QRect& r) { return r.contains(event->position().toPoint()); });
        setCursor(overThumbnail ? Qt::UpArrowCursor : Qt::ArrowCursor);
    }

private:
    PageCache& m_cache;
    BaseUnits m_base;
    std::function<void(int)> m_clicked;
    QScrollArea* m_scroll = nullptr;
    ZoomedPage* m_zoomed = nullptr;
    QLabel* m_notice = nullptr;
    std::vector<QRect> m_thumbRects;
    std::vector<int> m_thumbPages;
};

// A spin box refused a typed value: its variable becomes the limit the value went past.
void clampRejected(Window& window, int control, std::int32_t& variable, int low, int high) {
    // A control that isn't a spin box leaves the variable alone. The redraw comes after the
    // assignment so that it works with the corrected value.
    if (auto* spin = qobject_cast<QSpinBox*>(window.controlWidget(control))) {
        variable = clampToRange(spin->value(), low, high);
    }
    window.redraw(control);
}

// Builds the window over the given model: spin boxes and zoom items are bound to its fields, so a
// choice made there is already in the model when its event arrives.
WindowDef previewWindow(PreviewModel& model) {
    const bool onePage = model.IMAGECOUNT <= 1;
    WindowDef def;
    def.name = "PREVIEW:WINDOW";
    def.caption = "Report Preview";
    // firstPageUnits() uses this same font to convert the page size into dialog units. If the two
    // differed, page and window would be measured on different scales.
    def.font = FontSpec{"MS Sans Serif", 10, false, false};
    def.width = kPreviewWidth;
    def.height = kPreviewHeight;
    def.resizable = true;
    def.background = Rgb{128, 128, 128};
    def.statusParts = 3;
    def.alertKeys = {kPageUpKey, kPageDownKey};
    // Binding an item to its own flag makes the tick follow setMode(), whichever control changed
    // the zoom.
    auto zoomItem = [&](int number, const char* text, std::uint8_t& flag) {
        return menuItem(number, kPreviewZoomMenu, text).asCheckable().bound(bindNumber(flag));
    };
    ControlDef pageSpin = spinBox(kPreviewPageSpin, 85, 3, 33, 12, "n4", bindNumber(model.CURRENTPAGE))
                              .withRange(1, std::max(1, model.IMAGECOUNT));
    if (!onePage) pageSpin.withTip("Enter a page number from 1 to " + std::to_string(model.IMAGECOUNT));
    def.controls = {
        menu(kPreviewFileMenu, "&File"),
        menuItem(kPreviewPrintItem, kPreviewFileMenu, "&Print").withTip("Print the report"),
        menuItem(kPreviewSavePdfItem, kPreviewFileMenu, "Save as P&DF...").withTip("Save the report as a PDF file"),
        menuItem(kPreviewExitItem, kPreviewFileMenu, "E&xit").withTip("Exit without printing the report"),
        menu(kPreviewViewMenu, "&View"),
        menuItem(kPreviewNextItem, kPreviewViewMenu, "&Next Page(s)")
            .withTip("View the next page or pages of the report"),
        menuItem(kPreviewPreviousItem, kPreviewViewMenu, "&Previous Page(s)").asDisabled(),
        menuItem(kPreviewJumpItem, kPreviewViewMenu, "&Jump to a page")
            .withTip("Jump to a specific page of the report"),
        menuItem(kPreviewChangeItem, kPreviewViewMenu, "&Change Display")
            .withTip("Change the number of pages displayed"),
        menu(kPreviewZoomMenu, "&Zoom"),
        zoomItem(kPreviewNoZoomItem, "No &Zoom", model.ZOOMNOZOOM),
        zoomItem(kPreviewPageWidthItem, "Page &Width", model.ZOOMPAGEWIDTH),
        zoomItem(kPreview50Item, "&50 Percent", model.ZOOM50),
        zoomItem(kPreview75Item, "&75 Percent", model.ZOOM75),
        zoomItem(kPreview100Item, "&100 Percent", model.ZOOM100),
        zoomItem(kPreview200Item, "&200 Percent", model.ZOOM200),
        zoomItem(kPreview300Item, "&300 Percent", model.ZOOM300),
        button(kPreviewPrintButton, 3, 2, 14, 14).withIcon("print.ico").withTip("Print this report"),
        button(kPreviewExitButton, 19, 2, 14, 14).withIcon("exit.ico").withTip("Exit without printing the report"),
        button(kPreviewZoomButton, 37, 2, 14, 14).withIcon("zoom.ico").withTip("Zoom in on a page of the report"),
        text(kPreviewPageLabel, 60, 5, "&Page:", 24, 10),
        pageSpin,
        text(kPreviewAcrossLabel, 124, 5, "&Across:", 27, 10),
        spinBox(kPreviewAcrossSpin, 152, 3, 20, 12, "N2", bindNumber(model.PAGESACROSS))
            .withRange(1, 10)
            .withTip("Select the number of thumbnails in a row"),
        text(kPreviewDownLabel, 178, 5, "&Down:", 23, 10),
        spinBox(kPreviewDownSpin, 202, 3, 20, 12, "n2", bindNumber(model.PAGESDOWN))
            .withRange(1, 10)
            .withTip("Select the number of thumbnails in a column"),
        panel(kPreviewPageArea, 0, kToolbarHeight, kPreviewWidth, kPreviewHeight - kToolbarHeight),
    };
    return def;
}

// One run of the preview window: the model, the window and the routines that tie them.
class PreviewRun {
public:
    // The initialisers depend on the order in which the members are declared: the page size is
    // read through m_list to build the model, and the window's definition is bound to that model.
    PreviewRun(Desktop& desktop, const PageImageList& list)
        : m_desktop(desktop),
          m_list(list),
          m_cache(list),
          m_model(static_cast<int>(list.size()), firstPageUnits()),
          m_window(desktop, previewWindow(m_model)) {
        QWidget* area = m_window.controlWidget(kPreviewPageArea);
        area->setAttribute(Qt::WA_TransparentForMouseEvents, false);  // the surface takes clicks
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        // A click is posted to the window instead of being handled inside Qt's mouse event, so it
        // takes its turn in run()'s loop along with keys and menu choices.
        m_surface = new PreviewSurface(area, m_cache, m_window.baseUnits(), [this](int control) {
            m_window.post(EventKind::AlertKey, control, kMouseLeft);
        });
        layout->addWidget(m_surface);
    }

    // Lays out the first view, then handles events until the window closes. handle() decides
    // whether a redisplay follows, so its branches just change the model.
    void run(std::int32_t& GLOBALRESPONSE) {
        if (m_model.IMAGECOUNT == 0) {
            showNoPages();
        } else {
            // With one page there is nothing to jump to and no grid to choose, so those controls
            // are switched off.
            if (m_model.IMAGECOUNT == 1) {
                m_window.disable(kPreviewPageSpin);
                m_window.disable(kPreviewAcrossSpin);
                m_window.disable(kPreviewDownSpin);
                m_window.disable(kPreviewViewMenu, kPreviewChangeItem);
            }
            m_model.setMode(ZoomMode::NoZoom);
            CHANGEDISPLAY();
        }
        while (const std::optional<Event> event = m_window.waitEvent()) {
            if (event->kind == EventKind::CloseWindow) break;
            if (handle(*event)) CHANGEDISPLAY();
        }
        // RETURNVALUE becomes 1 only through the Print controls, so Exit and closing the window
        // both answer 2.
        GLOBALRESPONSE = m_model.RETURNVALUE == 1 ? 1 : 2;
    }

    PreviewModel& model() { return m_model; }

private:
    // The first page sets the shape used for the whole report. If it can't be read, a blank
    // letter-size page gives the measurements, so the model still gets a usable size.
    QSize firstPageUnits() const {
        const std::optional<PageImage> first = m_list.page(0);
        const QSize pixels = first ? first->naturalPixels(kScreenDpi)
                                   : PageImage(QSize(kLetterWidthMils, kLetterHeightMils), 0).naturalPixels(kScreenDpi);
        return pixelsToUnits(pixels, dialogBaseUnits(FontSpec{"MS Sans Serif", 10, false, false}));
    }

    QSize windowUnits() const {
        const QRect client = m_window.geometry();
        return {client.width(), client.height()};
    }

    // Called again on opening and on resizing, because the notice has to be fitted to the window
    // each time. Menu items that stay enabled have no effect, as handle() lets just the two Exit
    // controls through when there are no pages.
    void showNoPages() {
        for (int control : {kPreviewPrintItem, kPreviewSavePdfItem, kPreviewPrintButton, kPreviewZoomButton,
                            kPreviewPageSpin, kPreviewAcrossSpin, kPreviewDownSpin})
            m_window.disable(control);
        m_window.disable(kPreviewViewMenu, kPreviewChangeItem);
        m_window.disable(kPreviewZoomMenu, kPreview300Item);
        m_window.setStatusText(kPreviewPageTextPart, "No pages in the chosen range");
        m_window.setStatusText(kPreviewZoomTextPart, "");
        fitPageArea();
        m_surface->showNoPages();
    }

    // Returns whether the event is followed by a redisplay.
    bool handle(const Event& event) {
        if (m_model.IMAGECOUNT == 0) {
            if (event.kind == EventKind::OpenWindow) m_window.setSize(kPreviewWidth, kPreviewHeight);
            if (event.kind == EventKind::OpenWindow || event.kind == EventKind::Resized) showNoPages();
            // An Exit control carries on to the switch below, so an empty preview can still be
            // left in the usual way.
            if (event.control != kPreviewExitItem && event.control != kPreviewExitButton) return false;
        }
        switch (event.kind) {
        case EventKind::Accepted: return accepted(event.control);
        case EventKind::NewSelection:
            // The binding has already put the new number in CURRENTPAGE, so a redisplay is enough
            // and the zoom mode stays as it is.
            if (event.control == kPreviewPageSpin) return true;
            if (event.control == kPreviewAcrossSpin || event.control == kPreviewDownSpin) {
                // The grid is visible just in thumbnail view, so a change to its size leaves the
                // zoom to show the result.
                m_model.setMode(ZoomMode::NoZoom);
                return true;
            }
            return false;
        case EventKind::Rejected: return rejected(event.control);
        case EventKind::AlertKey: return alert(event.control, event.key);
        case EventKind::OpenWindow:
            // Sized once shown: only then are its menu bar and status bar laid out.
            m_window.setSize(kPreviewWidth, kPreviewHeight);
            return true;
        case EventKind::Resized: return true;
        default: return false;
        }
    }

    bool accepted(int control) {
        switch (control) {
        case kPreviewPrintItem:
        case kPreviewPrintButton:
            // Nothing is printed here. The value is noted, the window closes, and run() passes a 1
            // back to the caller.
            m_model.RETURNVALUE = 1;
            m_window.close();
            return false;
        case kPreviewExitItem:
        case kPreviewExitButton: m_window.close(); return false;
        case kPreviewSavePdfItem: saveAsPdf(); return false;
        case kPreviewNextItem: m_model.GETNEXTPAGE(); return true;
        case kPreviewPreviousItem: m_model.GETPREVPAGE(); return true;
        case kPreviewJumpItem:
            // A cancelled jump returns the page passed in, so the redisplay then shows the same
            // page.
            m_model.CURRENTPAGE = PREVIEW_JUMPTOPAGE(m_desktop, m_model.CURRENTPAGE, m_model.IMAGECOUNT);
            return true;
        // The dialog edits the model's counts in place. The mode isn't touched, so a zoomed page
        // stays up and the new grid appears when thumbnails return.
        case kPreviewChangeItem: PREVIEW_SELECTDISPLAY(m_desktop, m_model.PAGESACROSS, m_model.PAGESDOWN); return true;
        case kPreviewZoomButton: {
            const int choice = m_desktop.interaction().popupMenu(m_model.zoomPopupMenu(), QCursor::pos());
            // Guards the cast below: a result outside 1 to 7, such as none chosen, changes
            // nothing.
            if (choice < 1 || choice > 7) return false;
            m_model.setMode(static_cast<ZoomMode>(choice));
            return true;
        }
        case kPreviewPageSpin: return true;
        default:
            // Relies on the zoom items being numbered without gaps in ZoomMode's order: the No
            // Zoom item gives 1, the one after it 2.
            if (control >= kPreviewNoZoomItem && control <= kPreview300Item) {
                m_model.setMode(static_cast<ZoomMode>(control - kPreviewNoZoomItem + 1));
                return true;
            }
            return false;
        }
    }

    // Picks the field behind the refusing spin box, corrects it and redisplays. The page runs up
    // to IMAGECOUNT, the grid counts up to 10. An empty report doesn't get here, because handle()
    // has returned by then.
    bool rejected(int control) {
        std::int32_t* value = control == kPreviewPageSpin     ? &m_model.CURRENTPAGE
                              : control == kPreviewAcrossSpin ? &m_model.PAGESACROSS
                              : control == kPreviewDownSpin   ? &m_model.PAGESDOWN
                                                              : nullptr;
        if (value == nullptr) return false;
        clampRejected(m_window, control, *value, 1, control == kPreviewPageSpin ? m_model.IMAGECOUNT : 10);
        if (control != kPreviewPageSpin) m_model.setMode(ZoomMode::NoZoom);
        return true;
    }

    // Handles the paging keys, which come with control 0, and the clicks posted by the surface,
    // which come with kMouseLeft and a control code.
    bool alert(int control, int key) {
        if (control == 0 && key == kPageUpKey) {
            m_model.GETPREVPAGE();
            return true;
        }
        if (control == 0 && key == kPageDownKey) {
            m_model.GETNEXTPAGE();
            return true;
        }
        if (key != kMouseLeft) return false;
        // A click on the zoomed page goes back to thumbnails. CURRENTPAGE is kept, so the grid
        // starts at the page that was being read.
        if (control == kPreviewZoomedPage) {
            m_model.setMode(ZoomMode::NoZoom);
            return true;
        }
        // With 4 thumbnails the offsets 1 to 4 pass. While a page is zoomed the count is 0, so a
        // thumbnail click still waiting in the queue is ignored.
        if (control > kPreviewThumbnail && control <= kPreviewThumbnail + m_model.THUMBNAILSPRESENT) {
            m_model.clickThumbnail(control - kPreviewThumbnail);
            return true;
        }
        return false;
    }

    // The page area fills the window below the toolbar.
    void fitPageArea() {
        const QSize window = windowUnits();
        // The height is held to at least 1 for a window shorter than the toolbar.
        m_window.setControlSize(kPreviewPageArea, window.width(), std::max(1, window.height() - kToolbarHeight));
    }

    // Brings the window in line with the model after a change. The window is measured anew on each
    // call, so resizing needs no handling beyond calling this.
    void CHANGEDISPLAY() {
        const QSize window = windowUnits();
        fitPageArea();
        if (m_model.thumbnailView()) {
            m_model.ZOOMPRESENT = 0;
            // This must come before FILLTHUMBNAILS, which fills THUMBNAILSPRESENT places; after a
            // zoom that count is 0, and the grid would come out empty.
            m_model.rebuildThumbnails();
            std::vector<QRect> rects = m_model.POSITIONTHUMBNAILS(window.width(), window.height());
            const ThumbnailFill fill = m_model.FILLTHUMBNAILS();
            if (fill.setPagingButtons) {
                fill.previousEnabled ? m_window.enable(kPreviewPreviousItem) : m_window.disable(kPreviewPreviousItem);
                fill.nextEnabled ? m_window.enable(kPreviewNextItem) : m_window.disable(kPreviewNextItem);
            }
            m_surface->showThumbnails(std::move(rects), fill.pages);
            m_window.setStatusText(kPreviewPageTextPart, fill.pageText);
            m_window.setStatusText(kPreviewZoomTextPart, "No Zoom");
        } else {
            m_model.removeThumbnails();
            m_model.ZOOMPRESENT = 1;
            // Kept as a statement of its own ahead of showZoomed, because zoomedSize() multiplies
            // by the ratio this call sets.
            const std::string zoomText = m_model.CONFIGUREZOOMRATIO(window.width());
            m_surface->showZoomed(m_model.CURRENTPAGE, m_model.zoomedSize(), m_model.mode() != ZoomMode::PageWidth);
            m_window.setStatusText(kPreviewPageTextPart, m_model.zoomedPageText());
            m_window.setStatusText(kPreviewZoomTextPart, zoomText);
        }
        m_window.redraw();
    }

    // Leaves the preview open whatever the outcome. The path goes in as the suggested name and
    // comes back as the chosen one; a cancelled dialog writes nothing. A status other than
    // SavedAsPdf is reported with its error.
    void saveAsPdf() {
        std::string path = "report.pdf";
        if (!m_desktop.fileDialog("Save the Report as a PDF File", path, "PDF files|*.pdf", true)) return;
        const PrintResult result = writePageImagesToPdf(m_list, platform::fromOsPath(path));
        if (result.status != PrintStatus::SavedAsPdf) {
            m_desktop.messageBox("The report could not be saved as " + platform::pathToCodePage(path) + ": " +
                                     platform::toCodePage(result.error),
                                 "Save as PDF", MessageIcon::Exclamation);
        }
    }

    Desktop& m_desktop;
    const PageImageList& m_list;
    PageCache m_cache;
    // Declared before m_window on purpose: members are destroyed in reverse, so the window goes
    // while the fields its controls are bound to still exist.
    PreviewModel m_model;
    Window m_window;
    PreviewSurface* m_surface = nullptr;
};

}  // namespace

// Runs the preview to its end before returning, so the list is needed just for the length of this
// call. GLOBALRESPONSE is 1 to print and 2 otherwise.
void REPORTPREVIEW(Desktop& desktop, const PageImageList& list, std::int32_t& GLOBALRESPONSE) {
    PreviewRun run(desktop, list);
    run.run(GLOBALRESPONSE);
}

// The spin box edits JUMPPAGE, a separate copy, and answer takes it over on OK alone. Cancel or
// closing the window therefore returns currentPage, whatever was typed.
std::int32_t PREVIEW_JUMPTOPAGE(Desktop& desktop, std::int32_t currentPage, std::int32_t totalPages) {
    std::int32_t JUMPPAGE = currentPage;
    std::int32_t answer = currentPage;
    WindowDef def;
    def.name = "JUMPWINDOW";
    def.caption = "Jump to a Report Page";
    def.centred = true;
    def.width = 181;
    def.height = 26;
    def.controls = {
        text(kJumpPageLabel, 5, 8, "&Page:"),
        spinBox(kJumpPageSpin, 30, 7, 50, 12, "n5", bindNumber(JUMPPAGE))
            .withRange(1, std::max(1, totalPages))
            .withTip("Select a page of the report"),
        button(kJumpOk, 89, 7, 40, 12, "OK").asDefault().withTip("Jump to the selected page"),
        button(kJumpCancel, 134, 7, 40, 12, "Cancel").withTip("Cancel this selection"),
    };
    Window window(desktop, std::move(def));
    while (const std::optional<Event> event = window.waitEvent()) {
        if (event->kind == EventKind::CloseWindow) break;
        if (event->kind == EventKind::Rejected && event->control == kJumpPageSpin) {
            // Uses the same limits as the spin box's range; max() keeps the upper one from
            // dropping below 1.
            clampRejected(window, kJumpPageSpin, JUMPPAGE, 1, std::max(1, totalPages));
        }
        if (event->kind != EventKind::Accepted) continue;
        if (event->control == kJumpOk) {
            answer = JUMPPAGE;
            window.close();
        } else if (event->control == kJumpCancel) {
            window.close();
        }
    }
    return answer;
}

// The spin boxes are bound to the caller's variables, so changes take effect as they are made.
// There is no Cancel: closing the window keeps them just as OK does.
void PREVIEW_SELECTDISPLAY(Desktop& desktop, std::int32_t& across, std::int32_t& down) {
    WindowDef def;
    def.name = "SELECTWINDOW";
    def.caption = "Change the Report Display";
    def.width = 141;
    def.height = 64;
    def.centred = true;
    def.controls = {
        group(kSelectFrame, 3, 2, 135, 43, "Pages Displayed"),
        group(kSelectAcrossGroup, 7, 10, 62, 32, "Across"),
        spinBox(kSelectAcrossSpin, 13, 22, 50, 12, "N2", bindNumber(across)).withRange(1, 10),
        group(kSelectDownGroup, 72, 10, 62, 32, "Down"),
        spinBox(kSelectDownSpin, 79, 22, 50, 12, "N2", bindNumber(down)).withRange(1, 10),
        button(kSelectOk, 98, 47, 40, 14, "OK"),
    };
    Window window(desktop, std::move(def));
    while (const std::optional<Event> event = window.waitEvent()) {
        if (event->kind == EventKind::CloseWindow) break;
        if (event->kind == EventKind::Rejected) {
            // Events from other controls give a null pointer and are passed over.
            std::int32_t* value = event->control == kSelectAcrossSpin ? &across
                                  : event->control == kSelectDownSpin ? &down
                                                                      : nullptr;
            if (value) clampRejected(window, event->control, *value, 1, 10);
        }
        if (event->kind == EventKind::Accepted && event->control == kSelectOk) window.close();
    }
}

namespace {

using Grab = ScreenshotCatalogue::Grab;
using ScreenshotStep = ScriptedInteraction::Step;

// The demo report kept as page images, then the preview driven by steps
// that end by grabbing the window and leaving it.
void previewScene(Desktop& desktop, const Grab& grab, int albums, std::vector<ScreenshotStep> steps) {
    auto* script = dynamic_cast<ScriptedInteraction*>(&desktop.interaction());
    // Declared before the list and the report, so the folder holding the kept pages is removed
    // after both of them are gone.
    QTemporaryDir folder;
    PageImageList list;
    Report report(demoReportLayout());
    // Page keeping is switched on before the report is laid out, so that the pages go into the
    // list. Without a scripted interaction the scene ends here, as no one would close the preview.
    if (script == nullptr || !folder.isValid() || !report.keepPageImages(list, folder.path())) return;
    // With albums at 0 nothing is laid out, and the preview opens on an empty list.
    if (albums > 0 && !layOutDemoReport(report, albums)) return;
    // Steps are queued in the order given, and the grab is queued last so that it sees their
    // combined result.
    for (ScreenshotStep& step : steps) script->onWindow("PREVIEW:WINDOW", std::move(step));
    script->onWindow("PREVIEW:WINDOW", [&grab](Window& window) {
        grab(*window.widget());
        // Ends the preview's event loop, which would otherwise wait on. Exit is used because it
        // works even when there are no pages.
        window.post(EventKind::Accepted, kPreviewExitItem);
    });
    std::int32_t response = 0;
    REPORTPREVIEW(desktop, list, response);
}

// Returns a step that sets the spin box through Qt, so the change reaches the preview as the
// control's own change would. A control of another kind is skipped.
ScreenshotStep setSpin(int control, int value) {
    return [control, value](Window& window) {
        if (auto* spin = qobject_cast<QSpinBox*>(window.controlWidget(control))) spin->setValue(value);
    };
}

}  // namespace

// Adds the preview and page range scenes to the catalogue. Their functions run when a scene is
// taken, not while it is being added.
void addPreviewScreenshots(ScreenshotCatalogue& catalogue) {
    catalogue.add("preview", "the report preview with the demo report as a 2 x 2 grid of thumbnails",
                  [](Desktop& desktop, const Grab& grab) {
                      previewScene(desktop, grab, 100, {setSpin(kPreviewAcrossSpin, 2), setSpin(kPreviewDownSpin, 2)});
                  });
    catalogue.add("preview-zoom", "the report preview showing page 2 of the demo report at page width",
                  [](Desktop& desktop, const Grab& grab) {
                      // The page is turned first, while the view still shows thumbnails, and then
                      // enlarged; the zoom keeps the CURRENTPAGE reached by Next.
                      previewScene(desktop, grab, 100,
                                   {ScriptedInteraction::post(EventKind::Accepted, kPreviewNextItem),
                                    ScriptedInteraction::post(EventKind::Accepted, kPreviewPageWidthItem)});
                  });
    catalogue.add("preview-empty", "the report preview when no page lies in the chosen range",
                  [](Desktop& desktop, const Grab& grab) { previewScene(desktop, grab, 0, {}); });
    catalogue.add("page-range", "Choose Pages to Print (PRINTPAGE) with a range typed in",
                  [](Desktop& desktop, const Grab& grab) {
                      // The fields are filled before the window is built over them, and declared
                      // first so that they outlive it.
                      PrintPageLocals locals;
                      locals.choice = 2;
                      locals.ALLPAGES = 0;
                      locals.FROMPAGE = 2;
                      locals.TOPAGE = 3;
                      Window window(desktop, printPageWindow(locals));
                      // One event is enough: once it has arrived the window is up and can be
                      // grabbed, and leaving the block then destroys it.
                      if (window.waitEvent()) grab(*window.widget());
                  });
}

}  // namespace gl::ui

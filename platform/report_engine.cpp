/*
 * Lays the bands of a report out as drawing steps on pages and passes finished pages to a sink.
 * printBands stacks the bands of one call into a block with its own coordinates and adds their
 * values to the sums; placeBlock then puts the block beside or below the previous one or on a new
 * page, and placeContinuing spreads a block taller than the detail area over several pages. The
 * header is drawn when a page starts and the footer when it finishes, each with the sums as they
 * stand then. The caller must end with endPage, because close drops a page still open.
 */
#include "platform/report_engine.h"

#include <algorithm>
#include <cmath>

#include "platform/code_page.h"

namespace gl::platform {

namespace {

// FieldValues::get returns a reference, so a name it does not find needs an object that outlives
// the call. In a sum this empty text counts as 0.
const Value kBlankValue{std::string()};

constexpr const char* kContinued = " (continued)";

// Report texts (album fields, captions, the layouts' own words) are code-page text.
QString reportText(const std::string& text) { return fromCodePage(text); }

// The text a field or sum shows through its picture. The picture pads to its
// positions; the control's own alignment places the text, so the padding goes.
QString shownThrough(const std::string& picture, const Value& value) {
    return reportText(formatValue(picture, value)).trimmed();
}

// A numeric field's value for a sum: the number held, or the text read as one.
double numberOf(const Value& value) {
    if (const double* number = std::get_if<double>(&value)) return *number;
    return reportText(std::get<std::string>(value)).trimmed().toDouble();
}

QString trimmedRight(const Value& field) {
    QString value = std::holds_alternative<std::string>(field) ? reportText(std::get<std::string>(field))
                                                               : QString::number(std::get<double>(field));
    while (!value.isEmpty() && value.back().isSpace()) value.chop(1);
    return value;
}

bool isGraphic(const ReportControl& control) {
    return control.kind == BandControlKind::Line || control.kind == BandControlKind::Box;
}

}  // namespace

const Value& FieldValues::get(const std::string& name) const {
    const auto found = m_values.find(name);
    return found == m_values.end() ? kBlankValue : found->second;
}

Report::Report(ReportLayout layout) : m_layout(std::move(layout)) {
    // Each field summed over a band counts once per print of that band, however many controls show its sum.
    auto collect = [this](const Band& band) {
        for (const ReportControl& control : band.controls) {
            if (control.kind != BandControlKind::Sum) continue;
            // The key is the band being summed, not the band that holds the control. A footer
            // control with field F and sumBand 2 makes F count each time detail band 2 is printed.
            std::vector<std::string>& fields = m_summed[control.sumBand];
            if (std::find(fields.begin(), fields.end(), control.field) == fields.end()) fields.push_back(control.field);
        }
    };
    if (m_layout.header) collect(*m_layout.header);
    if (m_layout.footer) collect(*m_layout.footer);
    for (const Band& band : m_layout.details) collect(band);
}

Report::~Report() { close(); }

void Report::setPagesToKeep(int first, int last) {
    m_keepFirst = first;
    m_keepLast = last;
}

// Both ends of the range are included, and -1 for both keeps every page. Pages outside the range
// are still laid out and numbered; they are just not given to the sink.
bool Report::isKept(int pageNumber) const {
    if (m_keepFirst == -1 && m_keepLast == -1) return true;
    return pageNumber >= m_keepFirst && pageNumber <= m_keepLast;
}

bool Report::keepPageImages(PageImageList& list, const QString& folder) {
    if (!list.open(folder)) {
        m_error = QStringLiteral("cannot create a file for page images: %1").arg(list.error());
        return false;
    }
    // Only the address is kept, so the list must live until close() or until another sink replaces
    // it. When open fails, the earlier sink stays in place.
    m_sink = &list;
    return true;
}

void Report::keepPagesIn(PageSink& sink) { m_sink = &sink; }

const Band* Report::detailBand(int number) const {
    const auto found = std::find_if(m_layout.details.begin(), m_layout.details.end(),
                                    [number](const Band& band) { return band.number == number; });
    return found == m_layout.details.end() ? nullptr : &*found;
}

// The detail area is cut off at the paper's lower edge: on paper 11000 high, an area at 1000 with
// height 10500 has 10000 usable. If the area begins at or below the edge, its own height is used
// as it is.
int Report::usableAreaHeight() const {
    const int room = m_layout.paperHeight() - m_layout.detailArea.y;
    return room > 0 ? std::min(m_layout.detailArea.height, room) : m_layout.detailArea.height;
}

void Report::addToSums(int bandNumber, const FieldValues& values) {
    const auto summed = m_summed.find(bandNumber);
    if (summed == m_summed.end()) return;
    // Field and band together form the key, so one field summed over two bands has two separate
    // totals, each starting at 0.
    for (const std::string& field : summed->second) m_sums[{field, bandNumber}] += numberOf(values.get(field));
}

// A text control shows its text on one line, cut between characters to the
// control's width when it has one, and placed by its alignment within it: a
// right-aligned text too long for its control shows its beginning.
void Report::addTextStep(const ReportControl& control, QPoint at, QString text, Block& block) {
    const ReportTextMetrics& metrics = m_fonts.metrics(control.font);
    int width = control.rect.width;
    if (width == kAutoSize) {
        width = static_cast<int>(std::ceil(metrics.width(text)));
    } else {
        text = metrics.fitted(text, width);
    }
    PageStep step;
    step.kind = PageStep::Kind::Text;
    step.font = control.font;
    step.align = control.align;
    step.text = std::move(text);
    step.rect = QRect(at, QSize(width, control.rect.height != kAutoSize ? control.rect.height : metrics.lineHeight()));
    block.steps.push_back(std::move(step));
}

// Appends the band's steps to the block, placed from the block's top, and returns the height the
// band takes up. An automatic height grows to the lowest control. A fixed height grows only for
// wrapped text: 300 becomes 420 when the last line ends 420 below the band's top.
int Report::layOutBand(const Band& band, int top, const FieldValues& values, Block& block) {
    const QPoint origin(band.offsetX, top + band.offsetY);
    int height = band.rect.height == kAutoSize ? 0 : band.rect.height;
    for (const ReportControl& control : band.controls) {
        const QPoint at = origin + QPoint(control.rect.x, control.rect.y);
        switch (control.kind) {
        case BandControlKind::Line:
        case BandControlKind::Box: {
            PageStep step;
            step.kind = control.kind == BandControlKind::Line ? PageStep::Kind::Line : PageStep::Kind::Box;
            step.rect = QRect(at, QSize(std::max(control.rect.width, 0), std::max(control.rect.height, 0)));
            step.pen = control.lineColor;
            step.penWidth = control.lineWidth;
            step.fill = control.fill;
            block.steps.push_back(std::move(step));
            break;
        }
        case BandControlKind::MultiLineText: {
            const QString text =
                control.field.empty() ? reportText(control.text) : trimmedRight(values.get(control.field));
            const int width =
                control.rect.width == kAutoSize ? m_layout.detailArea.width - control.rect.x : control.rect.width;
            const ReportTextMetrics& metrics = m_fonts.metrics(control.font);
            const int lineHeight = metrics.lineHeight();
            int y = at.y();
            // Already broken to the width, so nothing is cut.
            for (QString& line : metrics.wrapped(text, width)) {
                PageStep step;
                step.kind = PageStep::Kind::Text;
                step.font = control.font;
                step.align = control.align;
                step.text = std::move(line);
                step.rect = QRect(at.x(), y, width, lineHeight);
                block.steps.push_back(std::move(step));
                y += lineHeight;
            }
            height = std::max(height, y - top);
            // Skips the automatic height step below, which would count a single line; the real
            // height of the wrapped lines is already included.
            continue;
        }
        case BandControlKind::Text: addTextStep(control, at, reportText(control.text), block); break;
        case BandControlKind::Field:
            addTextStep(control, at, shownThrough(control.picture, values.get(control.field)), block);
            break;
        case BandControlKind::PageNumber:
            addTextStep(control, at,
                        control.picture.empty() ? QString::number(m_pageNumber)
                                                : shownThrough(control.picture, Value{double(m_pageNumber)}),
                        block);
            break;
        case BandControlKind::Sum: {
            // A sum whose band has not been printed yet shows 0 through its picture.
            const auto found = m_sums.find({control.field, control.sumBand});
            addTextStep(control, at, shownThrough(control.picture, Value{found == m_sums.end() ? 0.0 : found->second}),
                        block);
            break;
        }
        }
        if (band.rect.height == kAutoSize) {
            const int controlHeight = control.rect.height != kAutoSize ? control.rect.height
                                      : isGraphic(control)             ? 0
                                                                       : m_fonts.metrics(control.font).lineHeight();
            height = std::max(height, control.rect.y + band.offsetY + controlHeight);
        }
    }
    return height;
}

// With an empty order, first and last count the block's steps directly; otherwise they are
// positions in order. Each step is copied before it is moved, so the block keeps its own
// coordinates for the next piece, which has another offset. A page must be open.
void Report::drawSteps(const Block& block, const std::vector<std::size_t>& order, std::size_t first, std::size_t last,
                       QPoint offset) {
    for (std::size_t k = first; k < last; ++k) {
        PageStep step = block.steps[order.empty() ? k : order[k]];
        step.rect.translate(offset);
        m_page->add(std::move(step));
    }
}

void Report::startPage() {
    // Counted before the header is laid out, so a page number in the header is that of the new
    // page.
    ++m_pageNumber;
    m_page.emplace(QSize(m_layout.paperWidth(), m_layout.paperHeight()), m_pageNumber);
    m_rowTop = 0;
    m_rowHeight = 0;
    m_rowWidth = 0;
    if (m_layout.header) {
        Block header;
        // The header gets no field values, so a Field control in it shows the blank value; page
        // numbers and sums still work, as they come from the report itself.
        layOutBand(*m_layout.header, 0, {}, header);
        drawSteps(header, {}, 0, header.steps.size(), {m_layout.header->rect.x, m_layout.header->rect.y});
    }
}

void Report::finishPage() {
    // With no open page there is nothing to finish, which lets newPage() serve for the first page
    // too.
    if (!m_page) return;
    if (m_layout.footer) {
        Block footer;
        layOutBand(*m_layout.footer, 0, {}, footer);
        drawSteps(footer, {}, 0, footer.steps.size(), {m_layout.footer->rect.x, m_layout.footer->rect.y});
    }
    // When the sink refuses a page, the page is dropped and layout goes on, so later pages keep
    // their numbers. m_stored carries the failure back to printBands or endPage.
    if (m_sink && isKept(m_pageNumber) && !m_sink->takePage(*m_page)) {
        m_stored = false;
        m_error = QStringLiteral("cannot keep page %1: %2").arg(m_pageNumber).arg(m_sink->error());
    }
    m_page.reset();
}

void Report::newPage() {
    finishPage();
    startPage();
}

int Report::drawContinuedTitle(const FieldValues& values) {
    if (!m_layout.continuedTitle) return 0;
    ReportControl title = *m_layout.continuedTitle;
    Block block;
    QString text = title.kind == BandControlKind::Field ? shownThrough(title.picture, values.get(title.field))
                                                        : reportText(title.text);
    title.rect.width = m_layout.detailArea.width - title.rect.x;
    // A title too long for the line is cut so that " (continued)" is always shown after it.
    const ReportTextMetrics& metrics = m_fonts.metrics(title.font);
    const QString continued = QLatin1String(kContinued);
    text = metrics.fitted(text, title.rect.width - static_cast<int>(std::ceil(metrics.width(continued))));
    addTextStep(title, {title.rect.x, title.rect.y}, text + continued, block);
    drawSteps(block, {}, 0, block.steps.size(), {m_layout.detailArea.x, m_layout.detailArea.y});
    // The space above the title is repeated below it, and the sum is where the continued piece may
    // begin. A title at 50 with a line height of 200 takes 300. Without a title the piece begins
    // at the top of the area.
    return 2 * title.rect.y + block.steps.front().rect.height();
}

bool Report::printBand(int number, const FieldValues& values) { return printBands(std::span(&number, 1), values); }

bool Report::printBands(std::span<const int> numbers, const FieldValues& values) {
    Block& block = m_block;
    block.steps.clear();
    block.width = 0;
    block.height = 0;
    for (const int number : numbers) {
        const Band* band = detailBand(number);
        if (!band) {
            m_error = QStringLiteral("the report has no detail band %1").arg(number);
            return false;
        }
        // Added before the band is laid out, so a sum shown inside the band already includes the
        // band's own values.
        addToSums(number, values);
        block.width =
            std::max(block.width,
                     (band->rect.width == kAutoSize ? m_layout.detailArea.width : band->rect.width) + band->offsetX);
        block.height += layOutBand(*band, block.height, values, block);
    }
    // Set before placing, because one block can finish several pages; a single refused page among
    // them makes the answer false.
    m_stored = true;
    placeBlock(block, values);
    return m_stored;
}

void Report::placeBlock(const Block& block, const FieldValues& values) {
    const int usable = usableAreaHeight();
    int x = 0;
    int y = 0;
    // Blocks stand side by side while they fit the area's width. With an area 6000 wide and blocks
    // of 2000, the third fits exactly (4000 + 2000) and the fourth begins a new row below.
    const bool besidePrevious = m_page && m_rowWidth > 0 && m_rowWidth + block.width <= m_layout.detailArea.width;
    if (besidePrevious) {
        x = m_rowWidth;
        y = m_rowTop;
    } else if (m_page) {
        y = m_rowTop + m_rowHeight;
    }
    const bool tallerThanArea = block.height > usable;
    // The test for y > 0 keeps a block at the top of a page from being sent on to another page. A
    // block too tall for the area also leaves a row it would have shared, so placeContinuing
    // starts at the area's top left corner.
    if (!m_page || (y > 0 && y + block.height > usable) || (x > 0 && tallerThanArea)) {
        newPage();
        x = 0;
        y = 0;
    }
    if (tallerThanArea) {
        placeContinuing(block, values);
        return;
    }
    if (x == 0) {
        m_rowTop = y;
        m_rowHeight = block.height;
        m_rowWidth = block.width;
    } else {
        m_rowWidth += block.width;
        m_rowHeight = std::max(m_rowHeight, block.height);
    }
    m_lastBandPosition = QPoint(m_layout.detailArea.x + x, m_layout.detailArea.y + y);
    drawSteps(block, {}, 0, block.steps.size(), m_lastBandPosition);
}

// A block taller than the detail area, at the top of a page: its steps in
// the order of their tops go on this page up to the lowest place where no
// step is cut, the rest on the next pages below the continued title.
void Report::placeContinuing(const Block& block, const FieldValues& values) {
    std::vector<std::size_t> order(block.steps.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // The sort must be stable: steps with the same top keep their drawing order, so a box added
    // before a text stays beneath it.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return block.steps[a].rect.top() < block.steps[b].rect.top();
    });
    auto top = [&](std::size_t k) { return block.steps[order[k]].rect.top(); };
    auto bottom = [&](std::size_t k) {
        const QRect& r = block.steps[order[k]].rect;
        return r.top() + std::max(r.height(), 0);
    };

    const int usable = usableAreaHeight();
    m_lastBandPosition = QPoint(m_layout.detailArea.x, m_layout.detailArea.y);
    int pageTop = 0;       // where on the page this piece begins
    int start = 0;         // where in the block this piece begins
    std::size_t next = 0;  // first step of the piece
    for (;;) {
        // The limit is in block coordinates: the lowest place in the block that still fits on this
        // page. With 9000 usable, a piece starting at 8800 below a title of 300 may reach 17500.
        const int limit = start + usable - pageTop;
        // The piece ends at the lowest step top (or the limit) above which every step ends.
        std::size_t last = next;
        int cut = -1;
        int reached = start;  // lowest bottom of the steps before the candidate
        while (last < order.size() && top(last) <= limit) {
            if (top(last) > start && reached <= top(last)) cut = top(last);
            reached = std::max(reached, bottom(last));
            ++last;
        }
        const bool restFits = last == order.size() && reached <= limit;
        if (restFits) {
            drawSteps(block, order, next, order.size(),
                      {m_layout.detailArea.x, m_layout.detailArea.y + pageTop - start});
            // Leaves the row as if the last piece were an ordinary block, so the next block can go
            // beside or below it.
            m_rowTop = pageTop;
            m_rowHeight = std::min(block.height - start, usable - pageTop);
            m_rowWidth = block.width;
            return;
        }
        if (reached <= limit) cut = limit;                          // the next step begins below the limit
        // The cut has to move past start, or the loop would repeat the same piece without end. A
        // first step 700 high in an area of 500 puts the cut at 700.
        if (cut <= start) cut = std::max(bottom(next), start + 1);  // one step taller than a page goes alone
        std::size_t end = next;
        while (end < order.size() && top(end) < cut) ++end;
        drawSteps(block, order, next, end, {m_layout.detailArea.x, m_layout.detailArea.y + pageTop - start});
        next = end;
        start = cut;
        // The new page must come first, since the title is drawn on the open page; its height then
        // shifts the next piece down.
        newPage();
        pageTop = drawContinuedTitle(values);
    }
}

// Leaves no page open, so the next printed block starts a new one. With no open page it returns
// true.
bool Report::endPage() {
    m_stored = true;
    finishPage();
    return m_stored;
}

// An unfinished page is dropped without a footer and without reaching the sink. The sink is not
// used again afterwards, so it may then be destroyed.
void Report::close() {
    m_page.reset();
    m_sink = nullptr;
}

}  // namespace gl::platform

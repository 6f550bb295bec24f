#include "platform/report_engine.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/code_page.h"

namespace gl::platform {

namespace {

const Value kBlankValue{std::string()};

// The text a field or sum shows through its picture. The picture pads to its
// positions; the control's own alignment places the text, so the padding goes.
QString shownThrough(const std::string& picture, const Value& value) {
    return fromCodePage(formatValue(picture, value)).trimmed();
}

// A numeric field's value for a sum: the number held, or the text read as one.
double numberOf(const Value& value) {
    if (const double* number = std::get_if<double>(&value)) return *number;
    return fromCodePage(std::get<std::string>(value)).trimmed().toDouble();
}

QString textOf(const Value& value) {
    if (const std::string* text = std::get_if<std::string>(&value)) return fromCodePage(*text);
    return QString::number(std::get<double>(value));
}

// Text lines of a multi-line control: its paragraphs, each broken at word
// boundaries (or anywhere, for a word wider than the control) to width.
QStringList wrapLines(const QString& text, const QFont& font, int width) {
    QStringList lines;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (paragraph.trimmed().isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

int lineHeight(const ReportFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(reportQFont(font)).height()));
}

QString trimmedRight(const Value& field) {
    QString value = textOf(field);
    while (!value.isEmpty() && value.back().isSpace()) value.chop(1);
    return value;
}

}  // namespace

const Value& FieldValues::get(const std::string& name) const {
    const auto found = m_values.find(name);
    return found == m_values.end() ? kBlankValue : found->second;
}

// Writes each kept page to its own file in a temporary folder and names it in the caller's list.
class Report::ImageFileSink : public PageSink {
public:
    ImageFileSink(PageImageList& list, const QString& folder)
        : m_list(list), m_folder(QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath("grooveledger-XXXXXX")) {}

    bool ready() const { return m_folder.isValid(); }
    QString folderError() const { return m_folder.errorString(); }

    bool takePage(const PageImage& page) override {
        const QString name = m_folder.filePath(QStringLiteral("page%1.glpage").arg(page.number(), 5, 10, QChar('0')));
        if (!page.save(name, &m_error)) return false;
        m_list.push_back(toOsPath(name));
        return true;
    }
    QString error() const override { return m_error; }

private:
    PageImageList& m_list;
    QTemporaryDir m_folder;  // removed with its page images when the sink goes
    QString m_error;
};

Report::Report(ReportLayout layout) : m_layout(std::move(layout)) {}

Report::~Report() { close(); }

void Report::setPagesToKeep(int first, int last) {
    m_keepFirst = first;
    m_keepLast = last;
}

bool Report::isKept(int pageNumber) const {
    if (m_keepFirst == -1 && m_keepLast == -1) return true;
    return pageNumber >= m_keepFirst && pageNumber <= m_keepLast;
}

bool Report::keepPageImages(PageImageList& list, const QString& folder) {
    auto sink = std::make_unique<ImageFileSink>(list, folder);
    if (!sink->ready()) {
        m_error = QStringLiteral("cannot create a folder for page images: %1").arg(sink->folderError());
        return false;
    }
    m_imageSink = std::move(sink);
    m_sink = m_imageSink.get();
    return true;
}

void Report::keepPagesIn(PageSink& sink) {
    m_imageSink.reset();
    m_sink = &sink;
}

const Band* Report::detailBand(int number) const {
    const auto found = std::find_if(m_layout.details.begin(), m_layout.details.end(),
                                    [number](const Band& band) { return band.number == number; });
    return found == m_layout.details.end() ? nullptr : &*found;
}

// The detail area ends at the paper's lower edge even where a layout reaches
// past it, so that every band lands on the sheet.
int Report::usableAreaHeight() const {
    const int room = m_layout.paperHeight() - m_layout.detailArea.y;
    return room > 0 ? std::min(m_layout.detailArea.height, room) : m_layout.detailArea.height;
}

int Report::bandHeight(const Band& band, const FieldValues& values) const {
    int height = band.rect.height;
    if (height == kAutoSize) {
        height = 0;
        for (const ReportControl& control : band.controls) {
            const int controlHeight = control.rect.height != kAutoSize ? control.rect.height
                                      : (control.kind == BandControlKind::Line || control.kind == BandControlKind::Box)
                                          ? 0
                                          : lineHeight(control.font);
            height = std::max(height, control.rect.y + controlHeight);
        }
    }
    for (const ReportControl& control : band.controls) {
        if (control.kind != BandControlKind::MultiLineText) continue;
        const QString text = control.field.empty() ? fromCodePage(control.text)
                                                   : trimmedRight(values.get(control.field));
        const int width = control.rect.width == kAutoSize ? m_layout.detailArea.width - control.rect.x
                                                          : control.rect.width;
        const int lines = static_cast<int>(wrappedLines(control, text, width).size());
        height = std::max(height, control.rect.y + lines * lineHeight(control.font));
    }
    return height;
}

const QStringList& Report::wrappedLines(const ReportControl& control, const QString& text, int width) const {
    Wrap& wrap = m_wraps[&control];
    if (!wrap.made || wrap.width != width || wrap.text != text) {
        wrap.made = true;
        wrap.text = text;
        wrap.width = width;
        wrap.lines = wrapLines(text, reportQFont(control.font), width);
    }
    return wrap.lines;
}

void Report::addToSums(int bandNumber, const FieldValues& values) {
    // Each field summed over this band counts once per print, however many controls show its sum.
    std::set<std::string> fields;
    auto collect = [&](const Band& band) {
        for (const ReportControl& control : band.controls)
            if (control.kind == BandControlKind::Sum && control.sumBand == bandNumber) fields.insert(control.field);
    };
    if (m_layout.header) collect(*m_layout.header);
    if (m_layout.footer) collect(*m_layout.footer);
    for (const Band& band : m_layout.details) collect(band);
    for (const std::string& field : fields) m_sums[{field, bandNumber}] += numberOf(values.get(field));
}

void Report::drawBand(const Band& band, QPoint origin, const FieldValues& values) {
    for (const ReportControl& control : band.controls) {
        const QPoint at = origin + QPoint(control.rect.x, control.rect.y);
        PageStep step;
        step.font = control.font;
        step.align = control.align;
        step.pen = control.lineColor;
        step.penWidth = control.lineWidth;
        switch (control.kind) {
            case BandControlKind::Line:
                step.kind = PageStep::Kind::Line;
                step.rect = QRect(at, QSize(std::max(control.rect.width, 0), std::max(control.rect.height, 0)));
                m_page->add(std::move(step));
                continue;
            case BandControlKind::Box:
                step.kind = PageStep::Kind::Box;
                step.fill = control.fill;
                step.rect = QRect(at, QSize(std::max(control.rect.width, 0), std::max(control.rect.height, 0)));
                m_page->add(std::move(step));
                continue;
            case BandControlKind::MultiLineText: {
                const QString text = control.field.empty() ? fromCodePage(control.text)
                                                           : trimmedRight(values.get(control.field));
                const int width = control.rect.width == kAutoSize ? m_layout.detailArea.width - control.rect.x
                                                                  : control.rect.width;
                const int height = lineHeight(control.font);
                int y = at.y();
                for (const QString& line : wrappedLines(control, text, width)) {
                    PageStep lineStep = step;
                    lineStep.kind = PageStep::Kind::Text;
                    lineStep.text = line;
                    lineStep.rect = QRect(at.x(), y, width, height);
                    lineStep.clip = false;  // already broken to the width
                    m_page->add(std::move(lineStep));
                    y += height;
                }
                continue;
            }
            case BandControlKind::Text: step.text = fromCodePage(control.text); break;
            case BandControlKind::Field:
                step.text = shownThrough(control.picture, values.get(control.field));
                break;
            case BandControlKind::PageNumber:
                step.text = control.picture.empty() ? QString::number(m_pageNumber)
                                                    : shownThrough(control.picture, Value{double(m_pageNumber)});
                break;
            case BandControlKind::Sum: {
                const auto found = m_sums.find({control.field, control.sumBand});
                const double sum = found == m_sums.end() ? 0.0 : found->second;
                step.text = shownThrough(control.picture, Value{sum});
                break;
            }
        }
        step.kind = PageStep::Kind::Text;
        const QFont font = reportQFont(control.font);
        const int width = control.rect.width != kAutoSize
                              ? control.rect.width
                              : static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(step.text)));
        const int height = control.rect.height != kAutoSize ? control.rect.height : lineHeight(control.font);
        step.clip = control.rect.width != kAutoSize;
        step.rect = QRect(at, QSize(width, height));
        m_page->add(std::move(step));
    }
}

void Report::startPage() {
    ++m_pageNumber;
    m_page.emplace(QSize(m_layout.paperWidth(), m_layout.paperHeight()), m_pageNumber);
    m_rowTop = 0;
    m_rowHeight = 0;
    m_rowWidth = 0;
    if (m_layout.header) drawBand(*m_layout.header, {m_layout.header->rect.x, m_layout.header->rect.y}, {});
}

bool Report::finishPage() {
    if (!m_page) return true;
    if (m_layout.footer) drawBand(*m_layout.footer, {m_layout.footer->rect.x, m_layout.footer->rect.y}, {});
    bool stored = true;
    if (m_sink && isKept(m_pageNumber)) {
        stored = m_sink->takePage(*m_page);
        if (!stored) m_error = QStringLiteral("cannot keep page %1: %2").arg(m_pageNumber).arg(m_sink->error());
    }
    m_page.reset();
    return stored;
}

bool Report::printBand(int number, const FieldValues& values) {
    const Band* band = detailBand(number);
    if (!band) {
        m_error = QStringLiteral("the report has no detail band %1").arg(number);
        return false;
    }
    addToSums(number, values);
    const int cellWidth = (band->rect.width == kAutoSize ? m_layout.detailArea.width : band->rect.width) + band->offsetX;
    const int cellHeight = bandHeight(*band, values) + band->offsetY;

    bool stored = true;
    int x = 0;
    int y = 0;
    if (m_page && m_rowWidth > 0 && m_rowWidth + cellWidth <= m_layout.detailArea.width) {
        x = m_rowWidth;
        y = m_rowTop;
    } else if (m_page) {
        y = m_rowTop + m_rowHeight;
    }
    // A band taller than the whole area still goes on a page of its own rather than never.
    if (!m_page || (y + cellHeight > usableAreaHeight() && y > 0)) {
        stored = finishPage();
        startPage();
        x = 0;
        y = 0;
    }
    if (x == 0) {
        m_rowTop = y;
        m_rowHeight = cellHeight;
        m_rowWidth = cellWidth;
    } else {
        m_rowWidth += cellWidth;
        m_rowHeight = std::max(m_rowHeight, cellHeight);
    }
    m_lastBandPosition = QPoint(m_layout.detailArea.x + x, m_layout.detailArea.y + y);
    drawBand(*band, m_lastBandPosition + QPoint(band->offsetX, band->offsetY), values);
    return stored;
}

bool Report::endPage() { return finishPage(); }

void Report::close() {
    m_page.reset();
    m_sink = nullptr;
    m_imageSink.reset();
}

}  // namespace gl::platform

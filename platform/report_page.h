// Page images: one finished report page as a list of drawing steps in mils
// (texts, lines, boxes). A page image is written to a compact run of bytes
// (for the page spool), read back, and drawn by one paint routine on any
// device at any scale: the preview's thumbnails and zoomed page, a printer,
// a PDF file, a PNG.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "platform/report_layout.h"

class QPainter;

namespace gl::platform {

// The font a report control asks for, sized in mils (pixel size = points *
// 1000 / 72) so that text measures the same on every device, with the
// Windows faces the layouts name mapped to their metric-compatible
// substitutes (Arial -> Liberation Sans, ...).
QFont reportQFont(const ReportFont& font);

// A text step holds text that already fits its rect (the engine cuts it);
// it is drawn on one line, placed in the rect by its alignment.
struct PageStep {
    enum class Kind : quint8 { Text, Line, Box };
    Kind kind = Kind::Text;
    QRect rect;  // mils; for a line its two ends are the corners
    QString text;
    ReportFont font;
    Align align = Align::Left;
    ReportColour pen{};
    int penWidth = 10;
    std::optional<ReportColour> fill;
};

class PageImage {
public:
    PageImage() = default;
    PageImage(QSize sizeMils, int number) : m_size(sizeMils), m_number(number) {}

    QSize sizeMils() const { return m_size; }
    int number() const { return m_number; }
    const std::vector<PageStep>& steps() const { return m_steps; }
    void add(PageStep step) { m_steps.push_back(std::move(step)); }

    // Natural size in pixels on a device of dpi dots per inch.
    QSize naturalPixels(int dpi) const;

    // Draws the page scaled into target (device coordinates of painter),
    // on a white sheet.
    void paint(QPainter& painter, const QRectF& target) const;

    // Appends the page image's bytes to out: each font once in a table at
    // the head, each text step naming its font by number.
    void encode(QByteArray& out) const;
    // Reads the bytes encode wrote; nothing when they are cut short or are
    // not a page image.
    static std::optional<PageImage> decode(QByteArrayView bytes);

private:
    QSize m_size{kLetterWidthMils, kLetterHeightMils};
    int m_number = 0;
    std::vector<PageStep> m_steps;
};

}  // namespace gl::platform

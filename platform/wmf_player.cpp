// Windows metafile playback through QPainter. A file is an optional
// 22-byte placeable header (key 0x9AC6CDD7, bounding box in logical units,
// units per inch), an 18-byte metafile header (type 1 or 2, header size 9
// words, object table size at byte 10), then records: size in 16-bit words
// (u32, header included), function (u16), parameters (u16 words, points
// given y before x). All numbers little-endian; colours are 0x00BBGGRR.
// The picture is drawn at 96 DPI (placeable) or one pixel per logical unit
// of the window extent (plain). Covered: window origin and extent, pens,
// solid and hatched brushes, fonts, text colour and background, text
// alignment, lines, rectangles, rounded rectangles, ellipses, arcs, pies,
// chords, polygons, poly-polygons, polylines, TEXTOUT, EXTTEXTOUT, clip
// rectangles, saved states, and device-independent bitmaps (STRETCHDIB,
// DIBSTRETCHBLT, DIBBITBLT). Other records are skipped. Reads are bounds
// checked and the work is capped, so a damaged file gives a partial or null
// picture, never a crash.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "platform/pictures.h"
#include "platform/code_page.h"

namespace gl::platform {

namespace {

// Read as a little-endian u32 at byte 0, this tells a placeable file from a plain one.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr int kPlaceableSize = 22;
constexpr int kHeaderSize = 18;
// Longest side of the rendered image in pixels; renderWmf shrinks larger pictures to it in
// proportion.
constexpr int kLargestSide = 4096;
// Bounds both walks over the records, the one in firstWindow and the one in Player::play.
constexpr int kMostRecords = 1'000'000;
// Upper limit for the object table, whose size comes from the file's own header.
constexpr int kMostObjects = 4096;

// The underlying type matches the function word of a record, and the enum is unscoped so that its
// names compare directly with the word read.
enum Function : std::uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kSetBkMode = 0x0102,
    kSetPolyFillMode = 0x0106,
    kRestoreDc = 0x0127,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDeleteObject = 0x01F0,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kOffsetWindowOrg = 0x020F,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kExtTextOut = 0x0A32,
    kDibBitBlt = 0x0940,
    kDibStretchBlt = 0x0B41,
    kStretchDib = 0x0F43,
    kCreatePalette = 0x00F7,
    kCreatePatternBrush = 0x01F9,
    kDibCreatePatternBrush = 0x0142,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kCreateRegion = 0x06FF,
};

// Little-endian reads that answer 0 beyond the end.
class Bytes {
public:
    // Keeps a reference, not a copy, so the byte array must outlive this object and must not be a
    // temporary.
    explicit Bytes(const QByteArray& bytes) : m_bytes(bytes) {}
    qsizetype size() const { return m_bytes.size(); }
    std::uint8_t u8(qsizetype at) const {
        return at >= 0 && at < m_bytes.size() ? static_cast<std::uint8_t>(m_bytes[at]) : 0;
    }
    // Each byte is checked on its own, so a value that straddles the end keeps its low byte and
    // reads the absent one as 0.
    std::uint16_t u16(qsizetype at) const { return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8)); }
    std::int16_t s16(qsizetype at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(qsizetype at) const { return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16); }
    QByteArray slice(qsizetype at, qsizetype length) const {
        if (at < 0 || length <= 0 || at >= m_bytes.size()) return {};
        // Cuts the length to what is left, so a slice may be shorter than asked for; a negative
        // length has already given an empty array.
        return m_bytes.mid(at, std::min(length, m_bytes.size() - at));
    }

private:
    const QByteArray& m_bytes;
};

// Red is in the lowest byte: 0x000000FF is pure red and 0x00FF0000 pure blue. The top byte is
// ignored.
QColor colourRef(std::uint32_t ref) { return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); }

// The width is in logical units and is scaled when the pen is applied, since the window may change
// between creation and use.
struct PenObject {
    int style = 0;
    int width = 0;
    QColor colour;
};
// Style 0 is solid, 1 hollow and 2 hatched; hatch matters for style 2 alone.
struct BrushObject {
    int style = 0;
    QColor colour;
    int hatch = 0;
};
// Height is in logical units and may be negative; escapement is in tenths of a degree,
// counter-clockwise.
struct FontObject {
    int height = 12;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};
// Palettes and regions take a slot of the object table but draw nothing here.
struct OtherObject {};
using GdiObject = std::variant<std::monostate, PenObject, BrushObject, FontObject, OtherObject>;

// Everything a saved state must bring back, apart from the clip region, which lives in the
// painter. The default pen and brush match those renderWmf sets on the painter before playback.
struct DrawState {
    PenObject pen{0, 0, Qt::black};
    BrushObject brush{0, Qt::white, 0};
    FontObject font;
    QColor textColour = Qt::black;
    QColor backColour = Qt::white;
    bool opaqueBack = true;
    int textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    // Held in device pixels, already mapped, so a later change of window does not move it.
    QPointF position;
    QPointF windowOrg;
    QSizeF windowExt;
    // Until this is set, window() uses the logical rectangle the Player was given and windowOrg
    // has no effect on the mapping.
    bool windowExtSet = false;
};

// A device-independent bitmap as a BMP file Qt can read.
QImage decodeDib(const QByteArray& dib) {
    // The fields read below reach byte 35, and a bitmap shorter than the usual 40-byte header is
    // refused outright.
    if (dib.size() < 40) return {};
    const Bytes b(dib);
    const std::uint32_t headerSize = b.u32(0);
    if (headerSize < 12 || headerSize > static_cast<std::uint32_t>(dib.size())) return {};
    int bitCount = 0;
    std::uint32_t colours = 0;
    std::uint32_t masks = 0;
    if (headerSize == 12) {
        bitCount = b.u16(10);
        // The 12-byte header has no colour count, so the palette is taken as full: 4 bits give 16
        // entries, 48 bytes after the multiplication by 3.
        colours = bitCount <= 8 ? (1u << bitCount) : 0;
        colours *= 3;  // RGB triples in the OS/2 form
    } else {
        bitCount = b.u16(14);
        const std::uint32_t compression = b.u32(16);
        colours = b.u32(32);
        // A count of 0 means a full palette for the depth, so 8 bits give 256 entries.
        if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
        // Tested before the multiplication, so that a huge count from the file cannot overflow
        // into a plausible offset.
        if (colours > 256) return {};
        colours *= 4;
        // With compression 3 (bit fields) a 40-byte header is followed by three 4-byte colour
        // masks, which push the pixels back by 12 bytes.
        if (compression == 3 && headerSize == 40) masks = 12;
    }
    // Where the pixels start, counted from the beginning of the BMP file: an 8-bit image with a
    // 40-byte header and 256 colours gives 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = 14 + headerSize + colours + masks;
    QByteArray file;
    file.reserve(14 + dib.size());
    const std::uint32_t total = 14 + static_cast<std::uint32_t>(dib.size());
    // The 14-byte file header a metafile leaves out: the signature, the total size, four reserved
    // zero bytes and the pixel offset, each number with its low byte first.
    const char header[14] = {'B',
                             'M',
                             static_cast<char>(total & 0xFF),
                             static_cast<char>((total >> 8) & 0xFF),
                             static_cast<char>((total >> 16) & 0xFF),
                             static_cast<char>((total >> 24) & 0xFF),
                             0,
                             0,
                             0,
                             0,
                             static_cast<char>(offset & 0xFF),
                             static_cast<char>((offset >> 8) & 0xFF),
                             static_cast<char>((offset >> 16) & 0xFF),
                             static_cast<char>((offset >> 24) & 0xFF)};
    file.append(header, 14);
    file.append(dib);
    return decodePicture(file);
}

// Far-off points (a damaged file's, or any mapped through a tiny window)
// would have the painter stroke and fill shapes hundreds of thousands of
// pixels across, for seconds, to draw the few pixels inside the picture.
// Lines and polygons are cut to a rectangle around the picture first, its
// margin wider than the pen, so what lies inside is drawn as before.

// The part of the segment a-b inside `r` (Liang-Barsky), if any.
std::optional<std::pair<QPointF, QPointF>> clipSegment(QPointF a, QPointF b, const QRectF& r) {
    // t0 and t1 bound the visible part as fractions of the way from a to b. Entering a side raises
    // t0, leaving one lowers t1, and once they cross nothing is left. From (0,5) to (10,5) with x
    // limited to 2..6 they end at 0.2 and 0.6, giving (2,5) to (6,5).
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double ps[] = {-dx, dx, -dy, dy};
    const double qs[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so there is no crossing to divide for: it is
        // either wholly outside or not limited by this side.
        if (ps[i] == 0) {
            if (qs[i] < 0) return std::nullopt;
            continue;
        }
        const double t = qs[i] / ps[i];
        if (ps[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return std::nullopt;
    }
    return std::pair{a + t0 * (b - a), a + t1 * (b - a)};
}

// A polyline as the runs of it inside `r`.
std::vector<QPolygonF> clipPolyline(const QPolygonF& line, const QRectF& r) {
    std::vector<QPolygonF> runs;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const auto part = clipSegment(line[i], line[i + 1], r);
        if (!part) continue;
        // A new run starts only where the line re-enters the rectangle. Segments that meet inside
        // it stay in one polyline, which keeps the pen's joins and dash pattern continuous;
        // QPointF compares approximately, so rounding does not split a run.
        if (runs.empty() || runs.back().last() != part->first) runs.push_back(QPolygonF{part->first});
        runs.back() << part->second;
    }
    return runs;
}

// A polygon cut to `r` (Sutherland-Hodgman): inside `r` it covers the same
// points, under either fill rule, and the edges it gains run along `r`.
QPolygonF clipPolygon(const QPolygonF& polygon, const QRectF& r) {
    QPolygonF out = polygon;
    // One pass against one side. Each pass consumes the previous result, keeps the points inside
    // and adds a point wherever an edge crosses the side; the modulo makes the last point connect
    // back to the first.
    const auto cut = [&](auto inside, auto crossing) {
        QPolygonF in;
        in.swap(out);
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF a = in[i], b = in[(i + 1) % in.size()];
            if (inside(a)) out << a;
            if (inside(a) != inside(b)) out << crossing(a, b);
        }
    };
    // The division is by a nonzero number because a crossing is asked for only when a and b lie on
    // different sides of the line. From (0,0) to (10,20) at x = 4 the result is y = 20 * 4 / 10 =
    // 8.
    const auto atX = [](QPointF a, QPointF b, double x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    const auto atY = [](QPointF a, QPointF b, double y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    cut([&](QPointF q) { return q.x() >= r.left(); }, [&](QPointF a, QPointF b) { return atX(a, b, r.left()); });
    cut([&](QPointF q) { return q.x() <= r.right(); }, [&](QPointF a, QPointF b) { return atX(a, b, r.right()); });
    cut([&](QPointF q) { return q.y() >= r.top(); }, [&](QPointF a, QPointF b) { return atY(a, b, r.top()); });
    cut([&](QPointF q) { return q.y() <= r.bottom(); }, [&](QPointF a, QPointF b) { return atY(a, b, r.bottom()); });
    return out;
}

class Player {
public:
    // The bytes and the painter are kept by reference and must outlive the player. The object
    // table gets its final size here and does not grow later.
    Player(const Bytes& bytes, QPainter& painter, QRectF logical, QSizeF device, int objects)
        : m_b(bytes),
          m_p(painter),
          m_logical(logical),
          m_device(device),
          m_objects(static_cast<std::size_t>(objects)) {}

    void play(qsizetype at) {
        // At least the 6 bytes of size and function must be left for a record to be read.
        for (int count = 0; count < kMostRecords && at + 6 <= m_b.size(); ++count) {
            const std::uint32_t words = m_b.u32(at);
            const std::uint16_t function = m_b.u16(at + 4);
            // A record counts its own 3-word header, so a smaller size is malformed; a size of 0
            // would also leave the position where it is.
            if (function == kEof || words < 3) return;
            const qsizetype length = static_cast<qsizetype>(words) * 2;
            // A record reaching past the end stops playback, keeping what was drawn so far. The
            // check also comes before the cast to int below, which therefore works on a size the
            // data can hold.
            if (length > m_b.size() - at) return;
            // p(), pu() and the record handlers all read relative to these two members, so they
            // must be set before record() is called.
            m_at = at + 6;
            m_words = static_cast<int>(words - 3);
            record(function);
            at += length;
        }
    }

private:
    // The i-th parameter word of the current record.
    std::int16_t p(int i) const { return i < m_words ? m_b.s16(m_at + 2 * i) : 0; }
    // Words beyond the record read as 0, so a short record cannot pick up parameters from the one
    // after it.
    std::uint16_t pu(int i) const { return i < m_words ? m_b.u16(m_at + 2 * i) : 0; }
    std::uint32_t pu32(int i) const {
        return static_cast<std::uint32_t>(pu(i)) | (static_cast<std::uint32_t>(pu(i + 1)) << 16);
    }

    // The mapping in force: the window the records have set, or the starting rectangle until an
    // extent arrives.
    QRectF window() const {
        if (!m_state.windowExtSet) return m_logical;
        return QRectF(m_state.windowOrg, m_state.windowExt);
    }
    QPointF map(double x, double y) const {
        const QRectF w = window();
        // The sign of the extent is kept, so a negative one flips the axis. With origin y 1000,
        // extent -1000 and a height of 500 pixels, y = 1000 maps to 0 and y = 0 maps to 500.
        const double sx = w.width() != 0 ? m_device.width() / w.width() : 1.0;
        const double sy = w.height() != 0 ? m_device.height() / w.height() : 1.0;
        return {(x - w.x()) * sx, (y - w.y()) * sy};
    }
    QRectF mapRect(double left, double top, double right, double bottom) const {
        // Normalized because a negative extent, or corners given in reverse, would otherwise yield
        // a negative width or height.
        return QRectF(map(left, top), map(right, bottom)).normalized();
    }
    // One factor for pen widths when the axes scale differently: the geometric mean, so factors of
    // 2 and 0.5 give 1.
    double scale() const {
        const QRectF w = window();
        if (w.width() == 0 || w.height() == 0) return 1.0;
        return std::sqrt(std::fabs(m_device.width() / w.width() * m_device.height() / w.height()));
    }
    double scaleY() const {
        const QRectF w = window();
        return w.height() != 0 ? std::fabs(m_device.height() / w.height()) : 1.0;
    }

    // The rectangle lines and polygons are cut to: the picture, with a
    // margin that keeps the cuts and any pen drawn along them outside it.
    QRectF reach() const {
        // Reads the painter's current pen, so the pen must be applied before shapes are cut. A 200
        // by 100 picture with a 3-pixel pen gets a margin of 6 + 200 + 16 = 222.
        const double margin = 2 * m_p.pen().widthF() + std::max(m_device.width(), m_device.height()) + 16;
        return QRectF(QPointF(0, 0), m_device).adjusted(-margin, -margin, margin, margin);
    }

    void applyPen() {
        const PenObject& pen = m_state.pen;
        // Style 5 is the null pen: shapes are filled without an outline.
        if (pen.style == 5) {
            m_p.setPen(Qt::NoPen);
            return;
        }
        QPen qpen(pen.colour);
        // Widths of 0 and 1 mean the thinnest line and stay at one pixel at any scale; wider pens
        // scale but do not drop below a pixel.
        qpen.setWidthF(pen.width <= 1 ? 1.0 : std::max(1.0, pen.width * scale()));
        static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                   Qt::DashDotDotLine};
        qpen.setStyle(pen.style >= 0 && pen.style < 5 ? kStyles[pen.style] : Qt::SolidLine);
        m_p.setPen(qpen);
    }
    void applyBrush() {
        const BrushObject& brush = m_state.brush;
        if (brush.style == 1) {
            m_p.setBrush(Qt::NoBrush);
        } else if (brush.style == 2) {
            static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                          Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            // A hatch number outside the six known ones falls back to a solid fill.
            m_p.setBrush(
                QBrush(brush.colour, brush.hatch >= 0 && brush.hatch < 6 ? kHatches[brush.hatch] : Qt::SolidPattern));
        } else {
            m_p.setBrush(QBrush(brush.colour));
        }
    }
    void apply() {
        applyPen();
        applyBrush();
    }

    // Puts the object in the lowest free slot. Records refer to objects by slot number alone, so
    // this order decides which object a later select finds. With no free slot the object is
    // dropped.
    void store(GdiObject object) {
        for (auto& slot : m_objects) {
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(object);
                return;
            }
        }
    }

    // Point arrays hold x before y, unlike the single points of other records. The caller limits
    // count to what the record holds; beyond that the points would come from zero words.
    QPolygonF points(int first, int count) const {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i) polygon << map(p(first + 2 * i), p(first + 2 * i + 1));
        return polygon;
    }

    // Draws in a coordinate system moved to the reference point and turned by the escapement, so
    // dx and baseline are plain offsets along and across the text. Alignment bit 1 takes the
    // reference point from the current position instead of x and y.
    void drawText(double x, double y, const QString& text) {
        const FontObject& f = m_state.font;
        QFont font(f.face.isEmpty() ? QStringLiteral("Liberation Sans") : f.face);
        // The sign of the height is dropped and 0 stands for 12. A height of -240 at a vertical
        // scale of 1/15 gives 16 pixels.
        font.setPixelSize(std::max(1, qRound(std::abs(f.height == 0 ? 12 : f.height) * scaleY())));
        font.setBold(f.weight >= 600);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        const QFontMetricsF metrics(font);
        const QPointF at = (m_state.textAlign & 1) ? m_state.position : map(x, y);
        const double width = metrics.horizontalAdvance(text);
        double dx = 0;
        // Centre is 6 and includes the right-align bit 2, so it must be tested first; the same
        // holds for baseline, 24, and bottom, 8, below.
        if ((m_state.textAlign & 6) == 6) {
            dx = -width / 2;
        } else if (m_state.textAlign & 2) {
            dx = -width;
        }
        // The painter draws from the baseline, so top alignment moves it down by the ascent.
        double baseline = metrics.ascent();
        if ((m_state.textAlign & 24) == 24) {
            baseline = 0;
        } else if (m_state.textAlign & 8) {
            baseline = -metrics.descent();
        }
        // The save also shields the pen: the text colour set below must not remain for the shapes
        // that follow.
        m_p.save();
        m_p.translate(at);
        // Negated because the painter turns clockwise for positive angles while escapement runs
        // counter-clockwise.
        if (f.escapement != 0) m_p.rotate(-f.escapement / 10.0);
        if (m_state.opaqueBack) {
            m_p.fillRect(QRectF(dx, baseline - metrics.ascent(), width, metrics.height()), m_state.backColour);
        }
        m_p.setFont(font);
        m_p.setPen(m_state.textColour);
        m_p.drawText(QPointF(dx, baseline), text);
        m_p.restore();
        // Moves the current position on by the text's width, so the next text drawn with this bit
        // continues after it.
        if (m_state.textAlign & 1) m_state.position.rx() += width;
    }

    QString text(qsizetype at, int length) const {
        const QByteArray raw = m_b.slice(at, length);
        return fromCodePage(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())));
    }

    // The start and end points only give directions from the centre of the box; they need not lie
    // on the curve.
    void arcLike(std::uint16_t function) {
        const QRectF box = mapRect(p(7), p(6), p(5), p(4));
        const QPointF start = map(p(3), p(2));
        const QPointF end = map(p(1), p(0));
        const QPointF c = box.center();
        // The y difference is reversed because device y grows downwards while Qt measures angles
        // counter-clockwise.
        const double a0 = qRadiansToDegrees(std::atan2(c.y() - start.y(), start.x() - c.x()));
        double span = qRadiansToDegrees(std::atan2(c.y() - end.y(), end.x() - c.x())) - a0;
        // Keeps the sweep counter-clockwise: from 90 to 0 degrees becomes 270. Equal start and end
        // directions give the full 360.
        if (span <= 0) span += 360;
        // Qt takes angles in sixteenths of a degree, so a quarter turn is 1440.
        const int qa0 = qRound(a0 * 16);
        const int qspan = qRound(span * 16);
        if (function == kArc) {
            m_p.drawArc(box, qa0, qspan);
        } else if (function == kPie) {
            m_p.drawPie(box, qa0, qspan);
        } else {
            m_p.drawChord(box, qa0, qspan);
        }
    }

    // Without stretch the one width and height serve both source and destination. rectStart is the
    // first word after the raster operation and, for STRETCHDIB, the colour usage word.
    void blit(int rectStart, bool hasSource, bool stretch) {
        // Parameters from rectStart: [srcH, srcW,] ySrc, xSrc, [destH, destW | h, w], yDest, xDest
        QRectF source;
        QRectF dest;
        int dibWord = 0;
        if (stretch) {
            source = QRectF(p(rectStart + 3), p(rectStart + 2), p(rectStart + 1), p(rectStart));
            dest = mapRect(p(rectStart + 7), p(rectStart + 6), p(rectStart + 7) + p(rectStart + 5),
                           p(rectStart + 6) + p(rectStart + 4));
            dibWord = rectStart + 8;
        } else {
            source = QRectF(p(rectStart + 1), p(rectStart), p(rectStart + 3), p(rectStart + 2));
            dest = mapRect(p(rectStart + 5), p(rectStart + 4), p(rectStart + 5) + p(rectStart + 3),
                           p(rectStart + 4) + p(rectStart + 2));
            dibWord = rectStart + 6;
        }
        if (!hasSource) return;
        // The bitmap fills the rest of the record. If the record ends before dibWord the length is
        // not positive, the slice is empty and decodeDib returns a null image.
        const QImage image = decodeDib(m_b.slice(m_at + 2 * dibWord, 2 * (m_words - dibWord)));
        if (image.isNull()) return;
        // DIB rows are stored bottom-up, but source y counts from the top row here.
        if (source.width() <= 0 || source.height() <= 0) source = image.rect();
        m_p.drawImage(dest, image, source);
    }

    void record(std::uint16_t function) {
        switch (function) {
        case kSaveDc:
            m_saved.push_back(m_state);
            // Saved together with m_state because the clip region exists only in the painter.
            m_p.save();
            break;
        case kRestoreDc: {
            // A negative count restores that many levels, so -2 pops two; any other value pops
            // one. Popping ends quietly when no saved state is left.
            int n = p(0) < 0 ? -p(0) : 1;
            while (n-- > 0 && !m_saved.empty()) {
                m_state = m_saved.back();
                m_saved.pop_back();
                m_p.restore();
            }
            apply();
            break;
        }
        case kSetBkMode: m_state.opaqueBack = pu(0) == 2; break;
        case kSetPolyFillMode: m_state.fillRule = pu(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case kSetTextAlign: m_state.textAlign = pu(0); break;
        case kSetBkColor: m_state.backColour = colourRef(pu32(0)); break;
        case kSetTextColor: m_state.textColour = colourRef(pu32(0)); break;
        case kSetWindowOrg: m_state.windowOrg = QPointF(p(1), p(0)); break;
        case kOffsetWindowOrg: m_state.windowOrg += QPointF(p(1), p(0)); break;
        case kSetWindowExt:
            // A zero extent would leave an axis without a scale, so the previous window is kept.
            if (p(0) != 0 && p(1) != 0) {
                m_state.windowExt = QSizeF(p(1), p(0));
                m_state.windowExtSet = true;
                // Pen widths depend on the window's scale, so the pen is rebuilt here.
                apply();
            }
            break;
        case kMoveTo: m_state.position = map(p(1), p(0)); break;
        case kLineTo: {
            const QPointF to = map(p(1), p(0));
            // The current position moves to the unclipped end point below, even when nothing of
            // the line was visible.
            if (const auto part = clipSegment(m_state.position, to, reach())) m_p.drawLine(part->first, part->second);
            m_state.position = to;
            break;
        }
        case kSetPixel: m_p.fillRect(QRectF(map(p(3), p(2)), QSizeF(1, 1)), colourRef(pu32(0))); break;
        case kRectangle: m_p.drawRect(mapRect(p(3), p(2), p(1), p(0))); break;
        case kEllipse: m_p.drawEllipse(mapRect(p(3), p(2), p(1), p(0))); break;
        case kRoundRect: {
            const QRectF box = mapRect(p(5), p(4), p(3), p(2));
            // Maps the corner ellipse as a rectangle from the origin, so the window's offset
            // cancels out and just its scaled size remains; the radii are half of that.
            const QRectF corner = mapRect(0, 0, p(1), p(0));
            m_p.drawRoundedRect(box, corner.width() / 2, corner.height() / 2);
            break;
        }
        case kArc:
        case kPie:
        case kChord: arcLike(function); break;
        case kPolygon:
        case kPolyline: {
            // Limits the count to the pairs that follow the count word: 9 words hold at most 4
            // points.
            const int count = std::min<int>(pu(0), (m_words - 1) / 2);
            if (function == kPolygon) {
                m_p.drawPolygon(clipPolygon(points(1, count), reach()), m_state.fillRule);
            } else {
                for (const QPolygonF& run : clipPolyline(points(1, count), reach())) m_p.drawPolyline(run);
            }
            break;
        }
        // All polygons go into one path, so the fill rule applies across them and an inner one can
        // cut a hole. The counts come first, then the points: with 2 polygons of 3 and 4 points,
        // the points start at words 3 and 9.
        case kPolyPolygon: {
            const int polygons = std::min<int>(pu(0), m_words - 1);
            QPainterPath path;
            path.setFillRule(m_state.fillRule);
            int next = 1 + polygons;
            for (int i = 0; i < polygons; ++i) {
                const int count = std::min<int>(pu(1 + i), (m_words - next) / 2);
                if (count <= 0) break;
                path.addPolygon(clipPolygon(points(next, count), reach()));
                path.closeSubpath();
                next += 2 * count;
            }
            m_p.drawPath(path);
            break;
        }
        case kTextOut: {
            const int length = pu(0);
            // Text is padded to whole words, and y and x follow it. A length of 5 takes words 1 to
            // 3, which puts y at word 4, x at word 5 and needs 6 words in all.
            const int textWords = (length + 1) / 2;
            if (1 + textWords + 2 > m_words) break;
            drawText(p(2 + textWords), p(1 + textWords), text(m_at + 2, length));
            break;
        }
        case kExtTextOut: {
            const int length = pu(2);
            const int options = pu(3);
            // Either option bit means that four words of rectangle stand before the text, so the
            // text starts at word 8 instead of 4.
            const int first = (options & 0x6) ? 8 : 4;
            if (first + (length + 1) / 2 > m_words) break;
            if ((options & 0x2) && m_state.opaqueBack) {
                m_p.fillRect(mapRect(p(4), p(5), p(6), p(7)), m_state.backColour);
            }
            drawText(p(1), p(0), text(m_at + 2 * first, length));
            break;
        }
        case kIntersectClipRect: m_p.setClipRect(mapRect(p(3), p(2), p(1), p(0)), Qt::IntersectClip); break;
        case kStretchDib: blit(3, true, true); break;
        // Raster operation and rectangles take 10 words; a record of 11 or fewer has no room for a
        // bitmap and is left undrawn. DIBBITBLT below works the same way with 8 and 9.
        case kDibStretchBlt: blit(2, m_words > 11, true); break;
        case kDibBitBlt: blit(2, m_words > 9, false); break;
        // The pen width is a point, of which x is used; its y in word 2 is skipped, so the colour
        // starts at word 3.
        case kCreatePenIndirect: store(PenObject{pu(0), p(1), colourRef(pu32(3))}); break;
        case kCreateBrushIndirect: store(BrushObject{pu(0), colourRef(pu32(1)), pu(3)}); break;
        case kCreatePatternBrush:
        // Pattern brushes are replaced by a solid mid grey, which also keeps their slot in the
        // table taken.
        case kDibCreatePatternBrush: store(BrushObject{0, QColor(128, 128, 128), 0}); break;
        case kCreateFontIndirect: {
            FontObject font;
            font.height = p(0);
            font.escapement = p(2);
            font.weight = p(4);
            font.italic = (pu(5) & 0xFF) != 0;
            font.underline = (pu(5) >> 8) != 0;
            font.strikeOut = (pu(6) & 0xFF) != 0;
            // The name follows 18 bytes of fixed fields and takes up to 32 bytes, ending at the
            // first NUL if there is one. A record too short for it gives an empty name, for which
            // drawText picks its default face.
            QByteArray face = m_b.slice(m_at + 18, std::min(32, 2 * m_words - 18));
            const auto nul = face.indexOf('\0');
            if (nul >= 0) face.truncate(nul);
            font.face = fromCodePage(std::string_view(face.constData(), static_cast<std::size_t>(face.size())));
            store(std::move(font));
            break;
        }
        case kCreatePalette:
        // Stored although nothing is drawn with them: without the slot, later objects would get
        // lower numbers than the file's select records expect.
        case kCreateRegion: store(OtherObject{}); break;
        case kSelectObject: {
            const std::size_t index = pu(0);
            if (index >= m_objects.size()) break;
            const GdiObject& object = m_objects[index];
            // The object is copied into the state, so deleting it later does not disturb what is
            // selected. Empty slots and palettes or regions change nothing.
            if (const auto* pen = std::get_if<PenObject>(&object)) m_state.pen = *pen;
            if (const auto* brush = std::get_if<BrushObject>(&object)) m_state.brush = *brush;
            if (const auto* font = std::get_if<FontObject>(&object)) m_state.font = *font;
            apply();
            break;
        }
        case kDeleteObject:
            // Emptying the slot makes it available to the next create record.
            if (pu(0) < m_objects.size()) m_objects[pu(0)] = std::monostate{};
            break;
        default: break;
        }
    }

    const Bytes& m_b;
    QPainter& m_p;
    QRectF m_logical;
    QSizeF m_device;
    // Slot numbers are the file's object handles, so entries must not be moved or compacted.
    std::vector<GdiObject> m_objects;
    DrawState m_state;
    // Grows and shrinks in step with the painter's own save stack; a save or restore on one
    // without the other would pair states wrongly.
    std::vector<DrawState> m_saved;
    qsizetype m_at = 0;
    int m_words = 0;
};

// The first window origin and extent a plain metafile sets, which give its size.
std::optional<QRectF> firstWindow(const Bytes& b, qsizetype at) {
    QPointF origin;
    for (int count = 0; count < kMostRecords && at + 6 <= b.size(); ++count) {
        const std::uint32_t words = b.u32(at);
        const std::uint16_t function = b.u16(at + 4);
        if (function == kEof || words < 3 || static_cast<qsizetype>(words) * 2 > b.size() - at) break;
        // Parameters start 6 bytes into the record, y first, so x is at byte 8.
        if (function == kSetWindowOrg) origin = QPointF(b.s16(at + 8), b.s16(at + 6));
        if (function == kSetWindowExt && b.s16(at + 6) != 0 && b.s16(at + 8) != 0) {
            return QRectF(origin, QSizeF(b.s16(at + 8), b.s16(at + 6)));
        }
        at += static_cast<qsizetype>(words) * 2;
    }
    return std::nullopt;
}

}  // namespace

bool looksLikeWmf(const QByteArray& bytes) {
    const Bytes b(bytes);
    // A placeable file is accepted on its key and length alone; renderWmf checks the metafile
    // header behind it.
    if (b.u32(0) == kPlaceableKey) return bytes.size() >= kPlaceableSize + kHeaderSize;
    const std::uint16_t type = b.u16(0);
    return bytes.size() >= kHeaderSize && (type == 1 || type == 2) && b.u16(2) == 9 &&
           (b.u16(4) == 0x0300 || b.u16(4) == 0x0100);
}

QImage renderWmf(const QByteArray& bytes) {
    if (!looksLikeWmf(bytes)) return {};
    const Bytes b(bytes);
    const bool placeable = b.u32(0) == kPlaceableKey;
    const qsizetype header = placeable ? kPlaceableSize : 0;
    // Repeats the header size check at its real place, which for a placeable file is 22 bytes
    // further on.
    if (b.u16(header + 2) != 9) return {};
    const int objects = std::min<int>(b.u16(header + 10), kMostObjects);
    const qsizetype records = header + kHeaderSize;

    QRectF logical;
    QSizeF device;
    if (placeable) {
        const double left = b.s16(6), top = b.s16(8), right = b.s16(10), bottom = b.s16(12);
        // Zero units per inch would divide by zero, so 1440 is used instead. At 1440, a box of
        // 2880 by 1440 units becomes 192 by 96 pixels.
        const int inch = b.u16(14) == 0 ? 1440 : b.u16(14);
        logical = QRectF(QPointF(left, top), QPointF(right, bottom));
        device = QSizeF(std::fabs(right - left) * 96.0 / inch, std::fabs(bottom - top) * 96.0 / inch);
    } else {
        const auto window = firstWindow(b, records);
        // Without a usable extent a plain metafile has no size, so there is nothing to render
        // into.
        if (!window) return {};
        logical = *window;
        // The device size is positive even for a flipped window; the flip stays in the logical
        // rectangle, where the mapping applies it.
        device = QSizeF(std::fabs(window->width()), std::fabs(window->height()));
    }
    if (device.width() < 1 || device.height() < 1) return {};
    // Scales down and not up: 8192 by 1024 gets a factor of 0.5 and becomes 4096 by 512. The lower
    // bound of 1 below keeps a very thin side from rounding to nothing.
    const double shrink = std::min(1.0, kLargestSide / std::max(device.width(), device.height()));
    device =
        QSizeF(std::max(1.0, std::round(device.width() * shrink)), std::max(1.0, std::round(device.height() * shrink)));

    QImage image(device.toSize(), QImage::Format_RGB32);
    if (image.isNull()) return {};
    // A new QImage has undefined contents, and the format has no alpha, so areas the records leave
    // alone would otherwise show garbage.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    Player player(b, painter, logical, device, objects);
    player.play(records);
    // Ends painting before the image is handed back, so that no active painter still refers to it.
    painter.end();
    return image;
}

}  // namespace gl::platform

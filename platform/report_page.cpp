/*
 * Draws page images and turns them into bytes and back. Encoding first gathers the distinct fonts
 * of the text steps into a table, then writes the steps, and decoding reads the same members in
 * the same order, so the two must be changed together. The reader remembers a failed read, which
 * lets decoding check for damage at a few points instead of after each number. Painting maps mils
 * onto the target once, after which the steps are drawn in their stored order with their mil
 * coordinates unchanged, later ones over earlier ones.
 */
#include "platform/report_page.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/code_page.h"

namespace gl::platform {

namespace {

constexpr quint32 kPageImageMagic = 0x474c5047;  // "GLPG"
// Decoding accepts this number alone, so a change to the byte layout needs a new one; otherwise
// older bytes would be read with their members shifted.
constexpr quint16 kPageImageVersion = 3;

struct FaceSubstitute {
    const char* face;
    const char* substitute;
};
// Faces the layouts and windows name, and the installed faces with the same
// metrics that stand in for them.
constexpr std::array<FaceSubstitute, 5> kFaceSubstitutes{{
    {"Arial", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
}};

QColor toQColor(ReportColour rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// Gives the horizontal part only; paintStep adds the vertical flag.
Qt::Alignment toQtAlign(Align align) {
    switch (align) {
    case Align::Right: return Qt::AlignRight;
    case Align::Center: return Qt::AlignHCenter;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

// The bytes of a page image, little-endian:
//   magic u32, version u16, width i32, height i32, number i32,
//   font count u16, each font: face length u16, face (code page), points i32,
//     weight i32, italic u8, colour 3 x u8,
//   step count u32, each step: kind u8, rect 4 x i32, then
//     a text: font number u16, alignment u8, length u32 (the top bit set for
//       UTF-16 units, clear for one byte per character), the characters;
//     a line or box: pen colour 3 x u8, pen width i32, filled u8, fill colour 3 x u8.
constexpr quint32 kUtf16Text = 0x80000000u;

class PageWriter {
public:
    explicit PageWriter(QByteArray& out) : m_out(out) {}
    void u8(quint8 value) { m_out.append(char(value)); }
    void u16(quint16 value) { raw(&value, sizeof value); }
    void u32(quint32 value) { raw(&value, sizeof value); }
    void i32(qint32 value) { raw(&value, sizeof value); }
    void colour(ReportColour rgb) {
        u8(rgb.red);
        u8(rgb.green);
        u8(rgb.blue);
    }
    // One character above 0xff makes the whole text wide. Three characters that all fit in a byte
    // take a length of 3 and 3 bytes; if one of them is the euro sign (0x20ac), the length is
    // written as 0x80000003 and 6 bytes follow. An empty text counts as narrow and is just a
    // length of 0.
    void text(const QString& text) {
        const bool narrow = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; });
        if (narrow) {
            u32(quint32(text.size()));
            const qsizetype at = m_out.size();
            m_out.resize(at + text.size());
            char* bytes = m_out.data() + at;
            for (const QChar c : text) *bytes++ = char(c.unicode());
        } else {
            u32(quint32(text.size()) | kUtf16Text);
            for (const QChar c : text) u16(c.unicode());
        }
    }
    // The length and the bytes are cut at the same 65535, so the reader still finds the next
    // member where it expects it.
    void bytes(const std::string& bytes) {
        u16(quint16(std::min<std::size_t>(bytes.size(), 0xffff)));
        m_out.append(bytes.data(), std::min<qsizetype>(qsizetype(bytes.size()), 0xffff));
    }

private:
    void raw(const void* value, std::size_t size) {
        static_assert(std::endian::native == std::endian::little, "page images are written little-endian");
        m_out.append(static_cast<const char*>(value), qsizetype(size));
    }
    QByteArray& m_out;
};

// Reads what PageWriter wrote; once a read runs past the end every further
// read gives zero and ok() is false.
class PageReader {
public:
    // The view does not own its bytes; they must stay in place while the reader is used.
    explicit PageReader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    quint8 u8() { return number<quint8>(); }
    quint16 u16() { return number<quint16>(); }
    quint32 u32() { return number<quint32>(); }
    qint32 i32() { return number<qint32>(); }
    ReportColour colour() {
        ReportColour rgb;
        rgb.red = u8();
        rgb.green = u8();
        rgb.blue = u8();
        return rgb;
    }
    QString text() {
        const quint32 header = u32();
        const qsizetype length = qsizetype(header & ~kUtf16Text);
        const bool wide = (header & kUtf16Text) != 0;
        const char* at = take(wide ? 2 * length : length);
        // The length has been checked against the bytes left before a string of that size is made,
        // so a damaged length gives an empty text and not a huge allocation.
        if (!at) return {};
        if (!wide) return QString::fromLatin1(at, length);
        QString text(length, Qt::Uninitialized);
        for (qsizetype k = 0; k < length; ++k) {
            quint16 unit = 0;
            // Copied rather than read through a pointer, because the characters may start at an
            // odd address.
            std::memcpy(&unit, at + 2 * k, sizeof unit);
            text[k] = QChar(unit);
        }
        return text;
    }
    std::string bytes() {
        const quint16 length = u16();
        const char* at = take(length);
        return at ? std::string(at, length) : std::string();
    }

private:
    // Compares with the bytes left instead of adding size to the position, so a huge size cannot
    // overflow the sum. After one failure even a small read fails, which keeps later members from
    // being taken from the wrong place.
    const char* take(qsizetype size) {
        if (!m_ok || size > m_bytes.size() - m_at) {
            m_ok = false;
            return nullptr;
        }
        const char* at = m_bytes.data() + m_at;
        m_at += size;
        return at;
    }
    template <typename Number>
    Number number() {
        // Stays zero when raw finds too few bytes.
        Number value = 0;
        raw(&value, sizeof value);
        return value;
    }
    void raw(void* value, std::size_t size) {
        if (const char* at = take(qsizetype(size))) std::memcpy(value, at, size);
    }
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

QRect readRect(PageReader& in) {
    // Read in separate steps because the order in which function arguments are evaluated is not
    // fixed.
    const qint32 x = in.i32(), y = in.i32(), width = in.i32(), height = in.i32();
    return QRect(x, y, width, height);
}

void paintStep(QPainter& painter, const PageStep& step) {
    switch (step.kind) {
    case PageStep::Kind::Text: {
        painter.setFont(reportQFont(step.font));
        painter.setPen(toQColor(step.font.color));
        // The text may run past its rect without being cut or wrapped; the rect only places it.
        const int flags = int(toQtAlign(step.align)) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        painter.drawText(QRectF(step.rect), flags, step.text);
        break;
    }
    case PageStep::Kind::Line:
        // The pen width is in mils too and scales with the page, except that Qt draws a width of 0
        // one device pixel wide.
        painter.setPen(QPen(toQColor(step.pen), step.penWidth));
        // The far end is worked out from the size because QRect's own right and bottom edges lie
        // one unit short: x 1000 with width 6500 must end at 7500, not 7499.
        painter.drawLine(step.rect.topLeft(), step.rect.topLeft() + QPoint(step.rect.width(), step.rect.height()));
        break;
    case PageStep::Kind::Box:
        painter.setPen(QPen(toQColor(step.pen), step.penWidth));
        painter.setBrush(step.fill ? QBrush(toQColor(*step.fill)) : QBrush(Qt::NoBrush));
        painter.drawRect(QRectF(step.rect));
        painter.setBrush(Qt::NoBrush);
        break;
    }
}

}  // namespace

// The substitute goes before the named face, which remains as the fallback; a face outside the
// table is asked for as it is.
QFont reportQFont(const ReportFont& font) {
    const QString face = fromCodePage(font.face);
    QStringList families{face};
    for (const auto& entry : kFaceSubstitutes) {
        if (face.compare(QLatin1String(entry.face), Qt::CaseInsensitive) == 0) {
            families.prepend(QLatin1String(entry.substitute));
            break;
        }
    }
    QFont qfont;
    qfont.setFamilies(families);
    // 9 points give 125 mils and 10 points give 139 (138.9 rounded). The lower bound of 1 is there
    // because Qt refuses a pixel size of zero or less.
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.points * 1000.0 / 72.0))));
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    qfont.setItalic(font.italic);
    // Hinting and kerning are off so that text widths follow the scale and text cut to fit its
    // rect still fits at other sizes.
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setKerning(false);
    return qfont;
}

// A letter page of 8500 by 11000 mils at 96 dpi gives 816 by 1056 pixels.
QSize PageImage::naturalPixels(int dpi) const {
    return {static_cast<int>(std::lround(m_size.width() * dpi / 1000.0)),
            static_cast<int>(std::lround(m_size.height() * dpi / 1000.0))};
}

void PageImage::paint(QPainter& painter, const QRectF& target) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(target, Qt::white);
    // Intersecting keeps a clip the caller has already set. The sheet and clip use device
    // coordinates, so both come before the move and scaling.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    // Each direction has its own scale, so a target of other proportions stretches the page; 850
    // pixels for 8500 mils give 0.1.
    painter.scale(target.width() / m_size.width(), target.height() / m_size.height());
    for (const PageStep& step : m_steps) paintStep(painter, step);
    painter.restore();
}

void PageImage::encode(QByteArray& out) const {
    PageWriter writer(out);
    writer.u32(kPageImageMagic);
    writer.u16(kPageImageVersion);
    writer.i32(m_size.width());
    writer.i32(m_size.height());
    writer.i32(m_number);

    // Points into m_steps, which does not change during the call.
    std::vector<const ReportFont*> fonts;
    std::vector<quint16> fontOfStep(m_steps.size(), 0);
    for (std::size_t k = 0; k < m_steps.size(); ++k) {
        if (m_steps[k].kind != PageStep::Kind::Text) continue;
        const ReportFont& font = m_steps[k].font;
        const auto known = std::find_if(fonts.begin(), fonts.end(), [&](const ReportFont* f) { return *f == font; });
        // Taken before the push, which may invalidate the iterator. For a new font, the distance
        // to the end is the place it is about to get: fonts A, B, A give 0, 1, 0.
        fontOfStep[k] = quint16(known - fonts.begin());
        if (known == fonts.end()) fonts.push_back(&font);
    }
    writer.u16(quint16(fonts.size()));
    for (const ReportFont* font : fonts) {
        writer.bytes(font->face);
        writer.i32(font->points);
        writer.i32(font->weight);
        writer.u8(font->italic);
        writer.colour(font->color);
    }

    writer.u32(quint32(m_steps.size()));
    for (std::size_t k = 0; k < m_steps.size(); ++k) {
        const PageStep& step = m_steps[k];
        writer.u8(quint8(step.kind));
        writer.i32(step.rect.x());
        writer.i32(step.rect.y());
        writer.i32(step.rect.width());
        writer.i32(step.rect.height());
        if (step.kind == PageStep::Kind::Text) {
            writer.u16(fontOfStep[k]);
            writer.u8(quint8(step.align));
            writer.text(step.text);
        } else {
            writer.colour(step.pen);
            writer.i32(step.penWidth);
            writer.u8(step.fill.has_value());
            // A colour is written even without a fill, so lines and boxes all take 28 bytes and
            // the reader needs no special case.
            writer.colour(step.fill.value_or(ReportColour{}));
        }
    }
}

std::optional<PageImage> PageImage::decode(QByteArrayView bytes) {
    PageReader in(bytes);
    if (in.u32() != kPageImageMagic || in.u16() != kPageImageVersion) return std::nullopt;
    const qint32 width = in.i32(), height = in.i32(), number = in.i32();
    // Sizes of zero or less are refused because paint divides by them.
    if (!in.ok() || width <= 0 || height <= 0) return std::nullopt;
    PageImage page(QSize(width, height), number);

    // At most 65535 entries; if the bytes run out, the remaining ones are filled with blanks and
    // zeros and the check after the step count rejects the page.
    std::vector<ReportFont> fonts(in.u16());
    for (ReportFont& font : fonts) {
        font.face = in.bytes();
        font.points = in.i32();
        font.weight = in.i32();
        font.italic = in.u8() != 0;
        font.color = in.colour();
    }
    const quint32 count = in.u32();
    // Every step takes at least 20 bytes, so a count beyond the bytes left is damage.
    if (!in.ok() || count > quint32(bytes.size() / 20)) return std::nullopt;
    // The count is bounded by now, so damaged bytes cannot make this reserve an enormous list:
    // 2000 bytes allow at most 100 steps.
    page.m_steps.reserve(count);
    for (quint32 k = 0; k < count; ++k) {
        PageStep step;
        const quint8 kind = in.u8();
        // Checked before the cast, so the switch in paintStep meets only kinds it knows.
        if (kind > quint8(PageStep::Kind::Box)) return std::nullopt;
        step.kind = static_cast<PageStep::Kind>(kind);
        step.rect = readRect(in);
        if (step.kind == PageStep::Kind::Text) {
            const quint16 font = in.u16();
            const quint8 align = in.u8();
            if (font >= fonts.size() || align > quint8(Align::Center)) return std::nullopt;
            step.font = fonts[font];
            step.align = static_cast<Align>(align);
            step.text = in.text();
        } else {
            step.pen = in.colour();
            step.penWidth = in.i32();
            const bool filled = in.u8() != 0;
            // Read even when unfilled, to stay in step with encode.
            const ReportColour fill = in.colour();
            if (filled) step.fill = fill;
        }
        // A page cut short in the middle of a step is dropped whole, not returned with the steps
        // read so far.
        if (!in.ok()) return std::nullopt;
        page.m_steps.push_back(std::move(step));
    }
    return page;
}

}  // namespace gl::platform

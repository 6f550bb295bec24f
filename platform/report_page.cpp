#include "platform/report_page.h"

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/code_page.h"

namespace gl::platform {

namespace {

constexpr quint32 kPageImageMagic = 0x474c5047;  // "GLPG"
constexpr quint16 kPageImageVersion = 2;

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

Qt::Alignment toQtAlign(Align align) {
    switch (align) {
        case Align::Right: return Qt::AlignRight;
        case Align::Center: return Qt::AlignHCenter;
        case Align::Left: break;
    }
    return Qt::AlignLeft;
}

QDataStream& operator<<(QDataStream& out, ReportColour rgb) { return out << rgb.red << rgb.green << rgb.blue; }
QDataStream& operator>>(QDataStream& in, ReportColour& rgb) { return in >> rgb.red >> rgb.green >> rgb.blue; }

void writeStep(QDataStream& out, const PageStep& step) {
    out << static_cast<quint8>(step.kind) << step.rect << step.text << fromCodePage(step.font.face)
        << qint32(step.font.points) << qint32(step.font.weight) << step.font.italic << step.font.color
        << static_cast<quint8>(step.align) << step.pen << qint32(step.penWidth)
        << step.fill.has_value() << step.fill.value_or(ReportColour{});
}

bool readStep(QDataStream& in, PageStep& step) {
    quint8 kind = 0, align = 0;
    QString face;
    qint32 points = 0, weight = 0, penWidth = 0;
    bool hasFill = false;
    ReportColour fill;
    in >> kind >> step.rect >> step.text >> face >> points >> weight >> step.font.italic >> step.font.color >> align
        >> step.pen >> penWidth >> hasFill >> fill;
    if (in.status() != QDataStream::Ok || kind > quint8(PageStep::Kind::Box) || align > quint8(Align::Center))
        return false;
    step.kind = static_cast<PageStep::Kind>(kind);
    step.align = static_cast<Align>(align);
    step.font.face = toCodePage(face);
    step.font.points = points;
    step.font.weight = weight;
    step.penWidth = penWidth;
    step.fill = hasFill ? std::optional<ReportColour>(fill) : std::nullopt;
    return true;
}

void paintStep(QPainter& painter, const PageStep& step) {
    switch (step.kind) {
        case PageStep::Kind::Text: {
            painter.setFont(reportQFont(step.font));
            painter.setPen(toQColor(step.font.color));
            const int flags = int(toQtAlign(step.align)) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
            painter.drawText(QRectF(step.rect), flags, step.text);
            break;
        }
        case PageStep::Kind::Line:
            painter.setPen(QPen(toQColor(step.pen), step.penWidth));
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
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.points * 1000.0 / 72.0))));
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    qfont.setItalic(font.italic);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setKerning(false);
    return qfont;
}

QSize PageImage::naturalPixels(int dpi) const {
    return {static_cast<int>(std::lround(m_size.width() * dpi / 1000.0)),
            static_cast<int>(std::lround(m_size.height() * dpi / 1000.0))};
}

void PageImage::paint(QPainter& painter, const QRectF& target) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(target, Qt::white);
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    painter.scale(target.width() / m_size.width(), target.height() / m_size.height());
    for (const PageStep& step : m_steps) paintStep(painter, step);
    painter.restore();
}

// Page images are temporary and live only as long as their report run, so
// they are written without being forced to the disk.
bool PageImage::save(const QString& path, QString* error) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = file.errorString();
        return false;
    }
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << kPageImageMagic << kPageImageVersion << m_size << qint32(m_number) << quint32(m_steps.size());
    for (const PageStep& step : m_steps) writeStep(out, step);
    const bool written = out.status() == QDataStream::Ok && file.flush();
    if (!written) {
        if (error) *error = file.errorString();
        file.close();
        file.remove();
        return false;
    }
    return true;
}

std::optional<PageImage> PageImage::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    qint32 number = 0;
    QSize size;
    in >> magic >> version;
    if (magic != kPageImageMagic || version != kPageImageVersion) return std::nullopt;
    in >> size >> number >> count;
    if (in.status() != QDataStream::Ok || size.width() <= 0 || size.height() <= 0) return std::nullopt;
    PageImage page(size, number);
    for (quint32 k = 0; k < count; ++k) {
        PageStep step;
        if (!readStep(in, step)) return std::nullopt;
        page.add(std::move(step));
    }
    return page;
}

}  // namespace gl::platform

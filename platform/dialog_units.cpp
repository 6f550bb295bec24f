/*
 * Converts between dialog units and pixels and builds the fonts that go with them. A FontSpec
 * leads to base units, either from a fixed table or by measuring the font that qtFont makes, and
 * the conversions scale by those units through mulDiv. The only shared state changed here is Qt's
 * font substitution list, which installFontSubstitutions fills and which should be in place before
 * fonts with the substituted faces are drawn.
 */
#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "platform/code_page.h"

namespace gl::platform {

namespace {

constexpr int kLayoutDpi = 96;
constexpr const char* kStandInFace = "Liberation Sans";

// Windows faces drawn with the stand-in face.
constexpr std::array<const char*, 5> kSubstitutedFaces{"MS Sans Serif", "Arial", "Ariel", "MS Shell Dlg",
                                                       "Microsoft Sans Serif"};

struct DesignedUnits {
    const char* face;
    int points;
    BaseUnits units;
};

// Base units of the window fonts as designed at 96 DPI.
// Arial is metric-compatible with its stand-in, so measuring it is exact.
constexpr std::array<DesignedUnits, 2> kDesigned{{
    {"MS Sans Serif", 8, {6, 13}},
    {"MS Sans Serif", 10, {7, 16}},
}};

bool sameFace(const std::string& a, const char* b) {
    const std::string other(b);
    // The sizes are compared first because std::equal takes no end for the second string and would
    // read past a shorter one.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

int mulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Half the divisor is added to the magnitude and the sign put back afterwards, so both signs
    // round alike: -7 * 6 / 4 is -10.5 and gives -11, as 10.5 gives 11.
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

void installFontSubstitutions() {
    for (const char* face : kSubstitutedFaces) {
        if (QFont::substitute(face) != kStandInFace) {
            QFont::insertSubstitution(face, kStandInFace);
        }
    }
}

QFont qtFont(const FontSpec& wanted) {
    QFont font(fromCodePage(wanted.face));
    // 8 points give 8 * 96 / 72 = 10.67, so 11 pixels. The minimum of 1 is there because Qt
    // accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, mulDiv(wanted.points, kLayoutDpi, 72)));
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    return font;
}

BaseUnits measuredBaseUnits(const QFont& font) {
    // Nothing is drawn on this image; it only lends the metrics its fixed resolution, 3780 dots
    // per metre for 96 DPI.
    QImage device(1, 1, QImage::Format_ARGB32);
    const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    const QFontMetrics metrics(font, &device);
    const int sum = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The sum covers 52 letters, so dividing by 26 gives twice the average, and adding 1 before
    // halving rounds it: 330 gives 12, then 6. The minimum of 1 keeps the divisor in the
    // pixel-to-unit conversions from being zero.
    return {std::max(1, (sum / 26 + 1) / 2), std::max(1, metrics.ascent() + metrics.descent())};
}

BaseUnits dialogBaseUnits(const FontSpec& wanted) {
    for (const auto& row : kDesigned) {
        // Bold and italic are not compared, so a bold 8-point "MS Sans Serif" also gets 6 by 13.
        if (row.points == wanted.points && sameFace(wanted.face, row.face)) return row.units;
    }
    return measuredBaseUnits(qtFont(wanted));
}

// With base units 6 by 13, 50 units across are 75 pixels, and 14 units down are 22.75, rounded to
// 23; back again, 23 pixels give 14 units.
int unitsToPixelsX(int units, BaseUnits base) { return mulDiv(units, base.x, 4); }
int unitsToPixelsY(int units, BaseUnits base) { return mulDiv(units, base.y, 8); }
int pixelsToUnitsX(int pixels, BaseUnits base) { return mulDiv(pixels, 4, base.x); }
int pixelsToUnitsY(int pixels, BaseUnits base) { return mulDiv(pixels, 8, base.y); }

QRect unitsToPixels(const QRect& units, BaseUnits base) {
    // Position and size are rounded separately, so the far edge can differ from a converted edge:
    // at base 6, x 1 and width 1 each become 2 and end at 4, while 2 units alone make 3.
    return {unitsToPixelsX(units.x(), base), unitsToPixelsY(units.y(), base), unitsToPixelsX(units.width(), base),
            unitsToPixelsY(units.height(), base)};
}

QSize unitsToPixels(const QSize& units, BaseUnits base) {
    return {unitsToPixelsX(units.width(), base), unitsToPixelsY(units.height(), base)};
}

QSize pixelsToUnits(const QSize& pixels, BaseUnits base) {
    return {pixelsToUnitsX(pixels.width(), base), pixelsToUnitsY(pixels.height(), base)};
}

}  // namespace gl::platform

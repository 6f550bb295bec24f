// Dialog units and window fonts. Window geometry is designed in dialog units
// of the window's font: x pixels = units * base x / 4, y pixels = units *
// base y / 8. The faces the windows name ("MS Sans Serif", "Arial" and the
// misspelt "Ariel") are drawn with the metric-compatible Liberation Sans, but
// their base units come from a fixed table of the designed values so layouts
// keep their proportions whatever face stands in; only other fonts are
// measured. Pure functions, safe from any thread that may use QFont.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <string>

namespace gl::platform {

struct FontSpec {
    std::string face = "MS Sans Serif";
    int points = 8;
    bool bold = false;
    bool italic = false;

    bool operator==(const FontSpec&) const = default;
};

struct BaseUnits {
    int x = 6;
    int y = 13;

    bool operator==(const BaseUnits&) const = default;
};

// (a * b) / c rounded half away from zero with a 64-bit intermediate; 0 when
// c is 0 (the arithmetic window geometry has always used).
int mulDiv(int a, int b, int c);

// Registers the substitutions that send the named Windows faces to
// Liberation Sans. Idempotent; call once after the QApplication exists.
void installFontSubstitutions();

// The QFont that draws a font spec (point size at the 96 DPI the layouts
// assume, expressed as a pixel size so the screen's DPI does not matter).
QFont qtFont(const FontSpec& spec);

// Base units of a window font: the designed value for the named faces,
// otherwise measured (average advance of A-Z and a-z, and the font height)
// on a fixed 96 DPI device.
BaseUnits dialogBaseUnits(const FontSpec& spec);
// Measured base units, used for fonts outside the table.
BaseUnits measuredBaseUnits(const QFont& font);

int unitsToPixelsX(int units, BaseUnits base);
int unitsToPixelsY(int units, BaseUnits base);
int pixelsToUnitsX(int pixels, BaseUnits base);
int pixelsToUnitsY(int pixels, BaseUnits base);
QRect unitsToPixels(const QRect& units, BaseUnits base);
QSize unitsToPixels(const QSize& units, BaseUnits base);
QSize pixelsToUnits(const QSize& pixels, BaseUnits base);

}  // namespace gl::platform

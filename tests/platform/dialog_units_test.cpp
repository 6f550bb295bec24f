/*
 * Checks how dialog units become pixels and which fonts they rest on. A font gives a pair of base
 * units, and mulDiv scales by them: a quarter of the x unit across, an eighth of the y unit down.
 * Tests that measure or resolve fonts call installFontSubstitutions first and need Liberation Sans
 * on the machine.
 */
#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/dialog_units.h"

namespace gl::platform {
namespace {

struct MulDivCase {
    int a, b, c, expected;
};

TEST(DialogUnitsTest, MulDivRoundsHalfAwayFromZero) {
    // 205 * 6 / 4 is 307.5 and gives 308, and -4.5 gives -5. A zero divisor yields 0. The last
    // case passes through 4000000000, which does not fit a 32-bit int, so the product must be held
    // wider.
    const MulDivCase cases[] = {
        {205, 6, 4, 308}, {20, 13, 8, 33}, {25, 6, 4, 38}, {3, 6, 4, 5}, {-3, 6, 4, -5},
        {1, 1, 3, 0},     {2, 1, 3, 1},    {7, 0, 5, 0},   {5, 5, 0, 0}, {2000000000, 2, 4, 1000000000},
    };
    for (const auto& c : cases) EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnitsTest, NamedWindowFontsUseTheirDesignedBaseUnits) {
    EXPECT_EQ(dialogBaseUnits(FontSpec{"MS Sans Serif", 8}), (BaseUnits{6, 13}));
    EXPECT_EQ(dialogBaseUnits(FontSpec{"ms sans serif", 8}), (BaseUnits{6, 13}));
    EXPECT_EQ(dialogBaseUnits(FontSpec{"MS Sans Serif", 10}), (BaseUnits{7, 16}));
}

TEST(DialogUnitsTest, OtherFontsAreMeasured) {
    installFontSubstitutions();
    const BaseUnits arial = dialogBaseUnits(FontSpec{"Arial", 8});
    EXPECT_EQ(arial, measuredBaseUnits(qtFont(FontSpec{"Arial", 8})));
    EXPECT_EQ(arial.x, 6);  // Liberation Sans has Arial's advance widths
    const BaseUnits big = dialogBaseUnits(FontSpec{"Arial", 18});
    EXPECT_GT(big.x, arial.x);
    EXPECT_GT(big.y, arial.y);
}

TEST(DialogUnitsTest, ConvertsUnitsToPixelsAndBack) {
    const BaseUnits base{6, 13};
    // Height 25 * 13 / 8 is 40.625, hence 41.
    EXPECT_EQ(unitsToPixels(QRect(205, 20, 25, 25), base), QRect(308, 33, 38, 41));
    EXPECT_EQ(unitsToPixels(QSize(50, 14), base), QSize(75, 23));
    EXPECT_EQ(unitsToPixelsX(4, base), 6);
    EXPECT_EQ(unitsToPixelsY(8, base), 13);
    EXPECT_EQ(pixelsToUnits(QSize(80, 100), base), QSize(53, 62));
    EXPECT_EQ(pixelsToUnitsX(unitsToPixelsX(400, base), base), 400);
}

TEST(DialogUnitsTest, WindowsFacesAreDrawnWithLiberationSans) {
    installFontSubstitutions();
    for (const char* face : {"MS Sans Serif", "Arial", "Ariel"}) {
        // QFontInfo tells the face Qt really resolved, while QFont would repeat the name asked
        // for.
        EXPECT_EQ(QFontInfo(qtFont(FontSpec{face, 8})).family(), "Liberation Sans") << face;
    }
}

TEST(DialogUnitsTest, PointSizesBecomePixelSizesAt96Dpi) {
    // 8 * 96 / 72 is 10.67, rounded to 11.
    EXPECT_EQ(qtFont(FontSpec{"Arial", 8}).pixelSize(), 11);
    EXPECT_EQ(qtFont(FontSpec{"Arial", 18, true, true}).pixelSize(), 24);
    EXPECT_TRUE(qtFont(FontSpec{"Arial", 18, true, true}).bold());
}

}  // namespace
}  // namespace gl::platform

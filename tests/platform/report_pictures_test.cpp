/*
 * Checks how a picture string turns a field value into the text shown. Each table row gives a
 * picture, a value held as text or as a number, and the expected result, and one parameterized
 * test runs over the rows.
 */
#include "platform/report_pictures.h"

#include <gtest/gtest.h>

namespace gl::platform {
namespace {

struct PictureCase {
    const char* picture;
    FieldValue value;
    const char* shown;
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, ShowsValueThroughPicture) {
    const PictureCase& c = GetParam();
    EXPECT_EQ(formatPicture(c.picture, c.value), c.shown) << c.picture;
}

// The d2 rows take a day count in which 4 is 01/01/1801; 72687 is 72683 days later, 01/01/2000.
// Zero and blank text show nothing. With N$9.2B, 0.004 rounds to zero cents and is blank too, and
// numbers held as text may have spaces around them.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureTest,
    ::testing::Values(
        PictureCase{"s5", FieldValue::ofText("Abbey Road"), "Abbey"},
        PictureCase{"s45", FieldValue::ofText("Blue Train" + std::string(90, ' ')), "Blue Train"},
        PictureCase{"@s3", FieldValue::ofText("\xC3\xA9t\xC3\xA9s"), "\xC3\xA9t\xC3\xA9"},  // characters, not bytes
        PictureCase{"N$9.2B", FieldValue::ofNumber(1234.5), "$1,234.50"},
        PictureCase{"N$9.2B", FieldValue::ofNumber(0), ""},
        PictureCase{"N$9.2B", FieldValue::ofNumber(0.004), ""},
        PictureCase{"N$9.2B", FieldValue::ofNumber(-3), "-$3.00"},
        PictureCase{"N$9.2B", FieldValue::ofNumber(99999.99), "$99,999.99"},
        PictureCase{"N$9.2B", FieldValue::ofText(" 12.5 "), "$12.50"},
        PictureCase{"n6", FieldValue::ofNumber(42), "42"},
        PictureCase{"N3", FieldValue::ofNumber(7), "7"},
        PictureCase{"d2", FieldValue::ofNumber(4), "01/01/1801"},
        PictureCase{"d2", FieldValue::ofText("72687"), "01/01/2000"},
        PictureCase{"d2", FieldValue::ofText("81812               "), "12/25/2024"},
        PictureCase{"d2", FieldValue::ofText("                    "), ""},
        PictureCase{"d2", FieldValue::ofNumber(0), ""}));

}  // namespace
}  // namespace gl::platform

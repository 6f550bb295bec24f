/*
 * Checks entry pictures in both directions: a value formatted for display, and typed text parsed
 * back into a value or refused. Dates travel through the same path as numbers, being day serials
 * that a date picture writes out as month, day and year.
 */
#include <gtest/gtest.h>

#include "platform/entry_picture.h"

namespace gl::platform {
namespace {

struct FormatCase {
    const char* picture;
    Value value;
    const char* shown;
};

TEST(EntryPictureTest, FormatsValuesThroughPictures) {
    // Width 9 counts the dollar sign, commas and point. 99999.99 with a comma would need ten
    // places, so the comma is dropped. 123456.00 needs ten even without one, so the field fills
    // with '#'. Zero under the B picture gives nine blanks, while N3 shows it as a digit.
    const FormatCase cases[] = {
        {"s10", Value{std::string("abc")}, "abc"},
        {"s3", Value{std::string("abcdef")}, "abc"},
        {"@s5", Value{std::string("Hello world")}, "Hello"},
        {"N$9.2B", Value{0.0}, "         "},
        {"N$9.2B", Value{12.5}, "   $12.50"},
        {"N$9.2B", Value{1234.5}, "$1,234.50"},
        {"N$9.2B", Value{-3.0}, "   -$3.00"},
        {"N$9.2B", Value{123456.0}, "#########"},
        {"N$9.2B", Value{99999.99}, "$99999.99"},
        {"N$9.2B", Value{12345678.0}, "#########"},
        {"N3", Value{1.0}, "  1"},
        {"N3", Value{100.0}, "100"},
        {"N3", Value{0.0}, "  0"},
        {"n6", Value{123456.0}, "123456"},
        {"n6", Value{12345.0}, "12,345"},
        {"n4", Value{7.0}, "   7"},
        {"d2", Value{static_cast<double>(dateSerial(2001, 12, 25))}, "12/25/2001"},
        {"d2", Value{static_cast<double>(dateSerial(1999, 3, 4))}, "03/04/1999"},
        {"d2", Value{0.0}, "          "},
        {"n6", Value{std::string("42")}, "    42"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatValue(c.picture, c.value), c.shown) << c.picture;
}

TEST(EntryPictureTest, DateSerialsCountFromTheEighteenHundreds) {
    // The first valid day has serial 4, so 0 is free to mean "no date", and civilDate refuses 3.
    EXPECT_EQ(dateSerial(1801, 1, 1), 4);
    EXPECT_EQ(dateSerial(1801, 1, 2), 5);
    EXPECT_EQ(dateSerial(2000, 1, 1), 72687);
    EXPECT_EQ(dateSerial(2001, 2, 29), 0);
    EXPECT_EQ(dateSerial(1800, 12, 31), 0);
    const auto date = civilDate(dateSerial(2024, 2, 29));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->year, 2024);
    EXPECT_EQ(date->month, 2);
    EXPECT_EQ(date->day, 29);
    EXPECT_FALSE(civilDate(3));
}

// What typed text reads back as; "rejected" when the picture refuses it.
std::string readBack(const char* picture, const char* typed) {
    // The starting text would show up in the result if parseEntry reported success without storing
    // a value. The picture must be one parsePicture accepts, since its result is used unchecked.
    Value value{std::string("unchanged")};
    if (!parseEntry(*parsePicture(picture), typed, value)) return "rejected";
    if (const double* number = std::get_if<double>(&value)) return std::to_string(*number);
    return std::get<std::string>(value);
}

TEST(EntryPictureTest, ReadsTypedTextBackOrRejectsIt) {
    const std::string christmas = std::to_string(static_cast<double>(dateSerial(2001, 12, 25)));
    const struct {
        const char* picture;
        const char* typed;
        std::string read;
    } cases[] = {
        {"N$9.2B", "$1,234.50", "1234.500000"},
        {"N$9.2B", "  12.499 ", "12.500000"},
        {"N$9.2B", "", "0.000000"},
        {"N$9.2B", "abc", "rejected"},
        {"N$9.2B", "1.2.3", "rejected"},
        {"n6", "-42", "-42.000000"},
        {"d2", "12/25/2001", christmas},
        {"d2", " ", "0.000000"},
        {"d2", "13/01/2001", "rejected"},
        {"d2", "02/30/2001", "rejected"},
        {"d2", "yesterday", "rejected"},
        {"s4", "abcdef", "abcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(readBack(c.picture, c.typed), c.read) << c.picture << " " << c.typed;
}

TEST(EntryPictureTest, UnknownPicturesAreRefused) {
    for (const char* bad : {"", "x10", "s", "s0", "n", "d7", "n3.5", "n2.x"}) {
        EXPECT_FALSE(parsePicture(bad)) << bad;
    }
    // Formatting does not refuse an unknown picture: the text passes through unchanged.
    EXPECT_EQ(formatValue("zz", Value{std::string("as is")}), "as is");
}

}  // namespace
}  // namespace gl::platform

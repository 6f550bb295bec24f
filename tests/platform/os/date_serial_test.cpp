/*
 * Checks the day and time serials: known days both ways, dates that do not exist, and the ends of
 * the time range.
 */
#include <gtest/gtest.h>

#include "platform/os/date_serial.h"

namespace gl::os {
namespace {

TEST(DateSerialTest, KnownDays) {
    struct Case {
        CivilDate date;
        std::int32_t serial;
    };
    // 1801-03-01 is 4 + 31 + 28 = 63. Serial 0 converts to a day here, since this form does not
    // check its range.
    const Case cases[] = {
        {{1801, 1, 1}, 4},      {{1800, 12, 28}, 0},
        {{1801, 3, 1}, 63},     {{1900, 3, 1}, 36222},  // 1900 is not a leap year
        {{2000, 2, 29}, 72746},                         // 2000 is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateSerial(c.date), c.serial) << c.date.year;
        EXPECT_EQ(civilDate(c.serial), c.date);
    }
}

TEST(DateSerialTest, CheckedRejectsDaysThatDoNotExist) {
    EXPECT_TRUE(checkedDateSerial(2000, 2, 29).has_value());
    EXPECT_FALSE(checkedDateSerial(1900, 2, 29).has_value());
    EXPECT_FALSE(checkedDateSerial(2001, 4, 31).has_value());
    EXPECT_FALSE(checkedDateSerial(2001, 13, 1).has_value());
}

TEST(TimeSerialTest, MidnightAndLastHundredth) {
    EXPECT_EQ(timeSerial({0, 0, 0, 0}), 1);
    // A day has 24 * 60 * 60 * 100 = 8640000 hundredths, and counting starts at 1, so midnight
    // differs from 0.
    EXPECT_EQ(timeSerial({23, 59, 59, 99}), 8640000);
    EXPECT_EQ(clockTime(8640000), (ClockTime{23, 59, 59, 99}));
    EXPECT_EQ(clockTime(1), (ClockTime{0, 0, 0, 0}));
}

TEST(TimeSerialTest, NowIsInRange) {
    const Stamp now = nowStamp();
    // This needs a machine clock set later than the first day of 2020.
    EXPECT_GT(now.date, dateSerial({2020, 1, 1}));
    EXPECT_GE(now.time, 1);
    EXPECT_LE(now.time, 8640000);
}

}  // namespace
}  // namespace gl::os

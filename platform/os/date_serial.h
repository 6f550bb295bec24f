// Date and time serials as the catalogue stores them. A date is a day number
// in the Gregorian calendar in which 1 January 1801 is 4 (so 28 December 1800
// is 0); a time is hundredths of a second since midnight plus one, so
// midnight is 1 and 23:59:59.99 is 8640000. Zero means "no date" / "no time".
#pragma once

#include <cstdint>
#include <optional>

namespace gl::os {

struct CivilDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    bool operator==(const CivilDate&) const = default;
};

struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
    bool operator==(const ClockTime&) const = default;
};

std::int32_t dateSerial(const CivilDate& date);
CivilDate civilDate(std::int32_t serial);
// The serial of a date given by its parts, or none when the date does not
// exist (31 April, 29 February of a common year, month 13).
std::optional<std::int32_t> checkedDateSerial(int year, int month, int day);

std::int32_t timeSerial(const ClockTime& time);
ClockTime clockTime(std::int32_t serial);

// Today's date and the time now, in local time.
struct Stamp {
    std::int32_t date = 0;
    std::int32_t time = 0;
};
Stamp nowStamp();

}  // namespace gl::os

/*
 * Converts dates and clock times to serials and back. Dates pass through a day count from 1970,
 * shifted by kSerialEpoch; times are split by whole hours, minutes and seconds. dateSerial and
 * timeSerial take their parts as given, while checkedDateSerial tests them first. nowStamp uses
 * both on one clock reading.
 */
#include "platform/os/date_serial.h"

#include <ctime>
#include <sys/time.h>

namespace gl::os {

namespace {

// Days since 1 January 1970 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years run from March, which puts the leap day last; January and February count in the year
    // before.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month, with March as 0: April gives 155 / 5 = 31, May 308 / 5 = 61.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days first, so that dividing by 365 gives the year within the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 28 December 1800, serial 0.
const std::int64_t kSerialEpoch = daysFromCivil(1800, 12, 28);

constexpr std::int32_t kHour = 360000;
constexpr std::int32_t kMinute = 6000;
constexpr std::int32_t kSecond = 100;

}  // namespace

std::int32_t dateSerial(const CivilDate& date) {
    return static_cast<std::int32_t>(
        daysFromCivil(date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day)) - kSerialEpoch);
}

CivilDate civilDate(std::int32_t serial) { return civilFromDays(serial + kSerialEpoch); }

std::optional<std::int32_t> checkedDateSerial(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999) return std::nullopt;
    const CivilDate date{year, month, day};
    const std::int32_t serial = dateSerial(date);
    // An impossible day rolls over, 31 April becoming 1 May, so the round trip exposes it.
    if (civilDate(serial) != date) return std::nullopt;
    return serial;
}

std::int32_t timeSerial(const ClockTime& time) {
    return time.hour * kHour + time.minute * kMinute + time.second * kSecond + time.hundredths + 1;
}

ClockTime clockTime(std::int32_t serial) {
    // Undoes the plus one of timeSerial. Serial 0 is not treated specially and gives hundredths of
    // -1.
    std::int32_t rest = serial - 1;
    ClockTime time;
    time.hour = rest / kHour;
    rest %= kHour;
    time.minute = rest / kMinute;
    rest %= kMinute;
    time.second = rest / kSecond;
    time.hundredths = rest % kSecond;
    return time;
}

Stamp nowStamp() {
    // Read once for both parts, so date and time cannot fall on different sides of midnight.
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    Stamp stamp;
    stamp.date = dateSerial(CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    stamp.time =
        timeSerial(ClockTime{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 10000)});
    return stamp;
}

}  // namespace gl::os

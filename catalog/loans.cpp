/*
 * Turns the lending fields of an album record into a loan entry, then sorts, counts and judges
 * such entries. loanOf is the main path: readLendDate tries the stored text as a serial and then
 * as a date picture, and lendDateText words the outcome. The resulting kind decides the rest,
 * since only a dated loan gets days out, can be overdue and sorts ahead of the others. The overdue
 * limit is passed in by the caller; overdueDaysSetting reads it from the settings.
 */
#include "catalog/loans.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "catalog/text_compare.h"
#include "platform/os/date_serial.h"

namespace gl::catalog {

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Nine digits reach at most 999999999, which fits a 32-bit int, so the conversion cannot overflow.
// Empty text, signs and inner blanks give none.
std::optional<int> number(std::string_view digits) {
    if (!allDigits(digits) || digits.size() > 9) return std::nullopt;
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

}  // namespace

std::optional<std::int32_t> readDatePicture(std::string_view text) {
    const std::size_t first = text.find('/');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find('/', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view monthText = text.substr(0, first);
    const std::string_view dayText = text.substr(first + 1, second - first - 1);
    const std::string_view yearText = text.substr(second + 1);
    // 3/7/2024 passes and 3/7/24 does not. A third slash stays in yearText and fails there, on
    // length or as a non-digit.
    if (monthText.size() > 2 || dayText.size() > 2 || yearText.size() != 4) return std::nullopt;
    const auto month = number(monthText), day = number(dayText), year = number(yearText);
    if (!month || !day || !year) return std::nullopt;
    return os::checkedDateSerial(*year, *month, *day);
}

LendDate readLendDate(std::string_view stored) {
    const std::string_view text = trimBlanks(stored);
    if (text.empty()) return {};
    // The serial of 1 January 1801 is 4; 9 digits keep clear of overflow.
    if (const auto serial = number(text); serial && *serial >= 4) return {LendDate::Kind::Date, *serial};
    // A number below 4 or one of ten digits also gets here; having no slash, it ends as
    // unreadable.
    if (const auto serial = readDatePicture(text)) return {LendDate::Kind::Date, *serial};
    return {LendDate::Kind::Unreadable, 0};
}

std::string lendDateText(const LendDate& date, std::string_view stored) {
    switch (date.kind) {
    case LendDate::Kind::Blank: return {};
    case LendDate::Kind::Unreadable: return std::string(trimBlanks(stored)) + " (unreadable)";
    case LendDate::Kind::Date: break;
    }
    const os::CivilDate civil = os::civilDate(date.serial);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", civil.month, civil.day, civil.year);
    return text;
}

std::optional<Loan> loanOf(const AlbumRecord& album, std::int32_t pointer, std::int32_t today, int overdueDays) {
    if (album.LENTTO.blank()) return std::nullopt;
    Loan loan;
    loan.pointer = pointer;
    loan.title = album.TITLE.str();
    loan.artist = album.ARTIST.str();
    loan.borrower = std::string(trimBlanks(album.LENTTO.raw()));
    loan.date = readLendDate(album.LENDDATE.raw());
    loan.lendDate = lendDateText(loan.date, album.LENDDATE.raw());
    if (loan.date.kind == LendDate::Kind::Date) {
        loan.daysOut = today - loan.date.serial;
        // The limit itself is still in time: with 60 days allowed, 60 days out is not overdue and
        // 61 is.
        loan.overdue = *loan.daysOut > overdueDays;
    }
    return loan;
}

std::size_t overdueCount(const std::vector<Loan>& loans) {
    return static_cast<std::size_t>(std::count_if(loans.begin(), loans.end(), [](const Loan& l) { return l.overdue; }));
}

void sortOldestFirst(std::vector<Loan>& loans) {
    std::stable_sort(loans.begin(), loans.end(), [](const Loan& a, const Loan& b) {
        const bool aDated = a.date.kind == LendDate::Kind::Date;
        const bool bDated = b.date.kind == LendDate::Kind::Date;
        // Kinds are compared before serials, because an undated loan's serial of 0 would otherwise
        // sort it first. Loans with equal dates fall back to the title, and the stable sort keeps
        // full ties in the order they were gathered.
        if (aDated != bDated) return aDated;
        if (aDated && a.date.serial != b.date.serial) return a.date.serial < b.date.serial;
        return a.title < b.title;
    });
}

int overdueDaysSetting(const os::SettingsFiles& settings) {
    const std::string text = settings.readEntry("Loans", "OverdueDays", "", "grooveledger.ini");
    const auto days = number(trimBlanks(text));
    // A minus sign already fails the digit test, so the comparison is there to turn 0 into the
    // default.
    return days && *days > 0 ? *days : kDefaultOverdueDays;
}

}  // namespace gl::catalog

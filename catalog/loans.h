// Albums out on loan: who has them, since when, and which are overdue. The
// lend date is stored as its date serial in decimal digits; a date in the
// program's date picture ("mm/dd/yyyy", as imports may bring it) is read too,
// and anything else is kept as unreadable text rather than guessed at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/album_record.h"
#include "platform/os/settings.h"

namespace gl::catalog {

struct LendDate {
    enum class Kind : std::uint8_t { Blank, Unreadable, Date };
    Kind kind = Kind::Blank;
    std::int32_t serial = 0;  // when kind is Date
};
LendDate readLendDate(std::string_view stored);

// The serial of a date in the date picture "mm/dd/yyyy" (one- or two-digit
// month and day); none for other text or a day that does not exist.
std::optional<std::int32_t> readDatePicture(std::string_view text);

// "mm/dd/yyyy" for a date, "" for a blank one, and for unreadable text the
// text itself followed by " (unreadable)".
std::string lendDateText(const LendDate& date, std::string_view stored);

struct Loan {
    std::int32_t pointer = 0;
    std::string title;
    std::string artist;
    std::string borrower;
    std::string lendDate;  // as lendDateText shows it
    LendDate date;
    std::optional<std::int32_t> daysOut;  // none when the date is blank or unreadable
    bool overdue = false;
};

// The loan of an album whose LENTTO is not blank; none otherwise. An album is
// overdue when it has been out longer than `overdueDays` days on `today`.
std::optional<Loan> loanOf(const AlbumRecord& album, std::int32_t pointer, std::int32_t today, int overdueDays);

std::size_t overdueCount(const std::vector<Loan>& loans);

// Oldest loan first; loans without a readable date after the dated ones, by title.
void sortOldestFirst(std::vector<Loan>& loans);

// How many days out makes a loan overdue: the "Loans" section's "OverdueDays"
// entry of the settings file, 60 when it is missing or not a positive number.
inline constexpr int kDefaultOverdueDays = 60;
int overdueDaysSetting(const os::SettingsFiles& settings);

}  // namespace gl::catalog

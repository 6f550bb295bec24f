/*
 * Adds up albums one at a time and turns the totals into chart bars and amount texts.
 * StatisticsTally::add fills a CollectionStatistics, from which statisticsCharts later builds five
 * charts. Money stays in whole hundredths throughout, so sums are exact and only the average is
 * rounded. Groups are keyed by the field's text, with the empty text as a group of its own that
 * gets a label only for display.
 */
#include "catalog/collection_stats.h"

#include <algorithm>

#include "catalog/loans.h"
#include "catalog/text_compare.h"
#include "platform/os/date_serial.h"

namespace gl::catalog {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Expects digits only; the caller passes exactly four, so the value cannot overflow.
int digitsValue(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

// The biggest groups by the chosen amount (ties in name order), the rest as
// one "Other (N)" bar.
std::vector<ChartBar> groupBars(const std::map<std::string, GroupTotals>& groups, bool byValue) {
    std::vector<ChartBar> bars;
    for (const auto& [name, totals] : groups) {
        bars.push_back({groupLabel(name), byValue ? totals.valueHundredths : totals.albums});
    }
    std::stable_sort(bars.begin(), bars.end(),
                     [](const ChartBar& a, const ChartBar& b) { return a.amount > b.amount; });
    // One place is given up for the collecting bar, so the limit holds with it included. With
    // three groups more than the limit, the last four become "Other (4)".
    if (bars.size() > kChartBarLimit) {
        const std::size_t kept = kChartBarLimit - 1;
        ChartBar other{"Other (" + std::to_string(bars.size() - kept) + ")", 0};
        for (std::size_t i = kept; i < bars.size(); ++i) other.amount += bars[i].amount;
        bars.resize(kept);
        bars.push_back(other);
    }
    return bars;
}

}  // namespace

std::string moneyText(std::int64_t hundredths) {
    // Negating as unsigned also works for the lowest 64-bit value, which has no positive
    // counterpart.
    const std::uint64_t magnitude =
        hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
    std::string whole = std::to_string(magnitude / 100);
    // Inserts from the right so earlier positions stay valid: 123456789 hundredths give "1234567",
    // then "1234,567", then "1,234,567", and the result is "$1,234,567.89".
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    return (hundredths < 0 ? "-$" : "$") + whole + "." + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
}

// The same split without dollar sign or thousands commas: -5 gives "-0.05". The sign is written
// separately because the whole part, 0, could not carry it.
std::string amountText(std::int64_t hundredths) {
    const std::uint64_t magnitude =
        hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    return (hundredths < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
}

std::string groupLabel(const std::string& name) { return name.empty() ? "(none)" : name; }

std::vector<StatisticsChart> statisticsCharts(const CollectionStatistics& stats,
                                              const std::array<std::string, kCaptionCount + 1>& captions) {
    const std::string& category = captions[2];
    std::vector<StatisticsChart> charts;
    charts.push_back({"Albums per " + category, category, groupBars(stats.categories, false), false});
    charts.push_back({"Albums per " + captions[5], captions[5], groupBars(stats.media, false), false});
    // Decades skip groupBars, so they are neither ordered by amount nor merged into "Other". The
    // two bars for dates without a decade appear only when they count something.
    StatisticsChart decades{"Albums per decade of " + captions[10], "Decade", {}, false};
    for (const auto& [decade, albums] : stats.decades) decades.bars.push_back({std::to_string(decade) + "s", albums});
    if (stats.blankCopyDates != 0) decades.bars.push_back({"(no date)", stats.blankCopyDates});
    if (stats.unreadableCopyDates != 0) decades.bars.push_back({"(unreadable)", stats.unreadableCopyDates});
    charts.push_back(std::move(decades));
    charts.push_back({"Albums per " + captions[6], captions[6], groupBars(stats.ratings, false), false});
    // The category groups serve twice, here with their value in place of the number of albums.
    charts.push_back(
        {captions[8] + " by " + category, captions[8] + " by " + category, groupBars(stats.categories, true), true});
    return charts;
}

// Tries the whole text as a date first, then looks for the first run of exactly four digits
// between 1000 and 2999. A year of 0 means not found yet. If "c. 1987" is not read as a date, the
// run 1987 gives the decade 1980.
CopyDateDecade decadeOfCopyDate(std::string_view copyDate) {
    const std::string_view text = trimBlanks(copyDate);
    if (text.empty()) return {CopyDateDecade::Kind::Blank, 0};
    const auto pictureDate = readDatePicture(text);
    int year = pictureDate ? os::civilDate(*pictureDate).year : 0;
    for (std::size_t i = 0; year == 0 && i < text.size();) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        // Takes the whole run of digits, so "19875" is skipped as five digits and not read as
        // 1987.
        std::size_t end = i;
        while (end < text.size() && isDigit(text[end])) ++end;
        if (end - i == 4) {
            const int candidate = digitsValue(text.substr(i, 4));
            if (candidate >= 1000 && candidate <= 2999) year = candidate;
        }
        i = end;
    }
    if (year == 0) return {CopyDateDecade::Kind::Unreadable, 0};
    return {CopyDateDecade::Kind::Decade, year - year % 10};
}

std::int64_t CollectionStatistics::namedCategories() const {
    // Albums without a category sit under the empty key, which is not a named category.
    const auto blank = categories.find("");
    return static_cast<std::int64_t>(categories.size()) - (blank == categories.end() ? 0 : 1);
}

std::int64_t CollectionStatistics::averageValueHundredths() const {
    if (albums == 0) return 0;
    // Adding half the divisor rounds to the nearest hundredth, halves away from zero: 10 over 4
    // albums gives 12 / 4 = 3, and -10 gives -3.
    const std::int64_t half = albums / 2;
    return valueHundredths >= 0 ? (valueHundredths + half) / albums : -((-valueHundredths + half) / albums);
}

void StatisticsTally::add(const AlbumRecord& album) {
    CollectionStatistics& s = m_stats;
    const std::int64_t value = album.VALUE.hundredths();
    ++s.albums;
    s.valueHundredths += value;
    s.buyPriceHundredths += album.BUYPRICE.hundredths();
    const auto count = [value](std::map<std::string, GroupTotals>& groups, const auto& field) {
        // A name seen for the first time gets a zeroed entry here.
        GroupTotals& group = groups[field.str()];
        ++group.albums;
        group.valueHundredths += value;
    };
    count(s.categories, album.CATEGORY);
    count(s.media, album.MEDIA);
    count(s.ratings, album.RATING);
    if (!album.ARTIST.blank()) {
        // insert reports true only for a new name, so an artist with several albums counts once;
        // blank artists are left out.
        if (m_artists.insert(album.ARTIST.str()).second) ++s.artists;
    }
    const CopyDateDecade decade = decadeOfCopyDate(album.COPYDATE.raw());
    switch (decade.kind) {
    case CopyDateDecade::Kind::Blank: ++s.blankCopyDates; break;
    case CopyDateDecade::Kind::Unreadable: ++s.unreadableCopyDates; break;
    case CopyDateDecade::Kind::Decade: ++s.decades[decade.decade]; break;
    }
}

}  // namespace gl::catalog

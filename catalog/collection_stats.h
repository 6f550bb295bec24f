// The collection at a glance: totals and group counts over the live albums of
// a catalogue, gathered in one pass. A tally takes one album at a time (from
// a scan of the file, or from records a test builds) and never reads the file
// itself; texts stay the code-page bytes of the record.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/album_record.h"
#include "catalog/program_state.h"

namespace gl::catalog {

// The decade of a copyright date, read from its free text: the year of a
// "mm/dd/yyyy" date, else the first run of exactly four digits from 1000 to
// 2999 ("1998", "(P) 2003 Sony", "1998-05-01"). Blank text has no decade;
// text without such a year is unreadable ("'98", "spring").
struct CopyDateDecade {
    enum class Kind : std::uint8_t { Blank, Unreadable, Decade };
    Kind kind = Kind::Blank;
    int decade = 0;  // first year of the decade, e.g. 1990, when kind is Decade
};
CopyDateDecade decadeOfCopyDate(std::string_view copyDate);

// Counts and sums of one group (a category, a media, ...).
struct GroupTotals {
    std::int64_t albums = 0;
    std::int64_t valueHundredths = 0;
};

struct CollectionStatistics {
    std::int64_t albums = 0;
    std::int64_t artists = 0;             // distinct non-blank artists
    std::int64_t valueHundredths = 0;     // sum of VALUE
    std::int64_t buyPriceHundredths = 0;  // sum of BUYPRICE
    // Groups keyed by the field's text with trailing blanks removed; a blank
    // field is the group "" (shown as "(none)").
    std::map<std::string, GroupTotals> categories;
    std::map<std::string, GroupTotals> media;
    std::map<std::string, GroupTotals> ratings;
    std::map<int, std::int64_t> decades;  // albums per decade (1990 -> 1990s)
    std::int64_t blankCopyDates = 0;
    std::int64_t unreadableCopyDates = 0;

    // Categories other than the blank one.
    std::int64_t namedCategories() const;
    // VALUE averaged over every album, in hundredths, rounded half away from zero.
    std::int64_t averageValueHundredths() const;
};

class StatisticsTally {
public:
    void add(const AlbumRecord& album);
    const CollectionStatistics& result() const { return m_stats; }

private:
    CollectionStatistics m_stats;
    std::set<std::string> m_artists;
};

// Money as a user reads it: "$1,234.56", "-$5.00"; never cut.
std::string moneyText(std::int64_t hundredths);
// An amount as other programs read numbers: "1234.56", "-5.00".
std::string amountText(std::int64_t hundredths);

// How a group is named on screen and paper: its text, "(none)" for the blank group.
std::string groupLabel(const std::string& name);

// What one chart of the statistics window shows: bars with their labels, in
// the order drawn. Labels are code-page text; titles are built from the
// field captions the user has set (caption slots as in ProgramState::FIELD).
struct ChartBar {
    std::string label;
    std::int64_t amount = 0;  // albums, or hundredths for a money chart
};
struct StatisticsChart {
    std::string title;
    std::string shortTitle;  // for a tab: the grouping alone
    std::vector<ChartBar> bars;
    bool money = false;
};

// At most this many groups get a bar of their own; the rest share one bar
// "Other (N)", so a collection of 300 categories still gives a readable chart.
inline constexpr std::size_t kChartBarLimit = 15;

// The five charts: albums per category, per media, per decade of the
// copyright date (blank and unreadable dates as bars of their own), per
// rating, and value by category.
std::vector<StatisticsChart> statisticsCharts(const CollectionStatistics& stats,
                                              const std::array<std::string, kCaptionCount + 1>& captions);

}  // namespace gl::catalog

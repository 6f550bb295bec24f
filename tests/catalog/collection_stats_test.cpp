// Statistics and loans over a small hand-made catalogue: the albums the main
// window lists are counted (not the header record, flagged versions or blank
// titles), groups keep their code-page bytes, dates are read or counted apart,
// never guessed.
#include <gtest/gtest.h>

#include <cstring>

#include "catalog/catalogue_declaration.h"
#include "catalog/catalogue_scan.h"
#include "catalog/collection_stats.h"
#include "catalog/loans.h"
#include "platform/os/date_serial.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"

namespace gl::catalog {
namespace {

// Feeds hand-made albums to the statistics and loan code and compares the results with figures
// worked out by hand. For the catalogue tests each row becomes an AlbumRecord, is added to a
// temporary file after a header record, and is read back through forEachListedAlbum into a
// StatisticsTally, whose result also feeds the charts. The remaining tests skip the file and pass
// records or plain texts straight to the functions. Amounts are in hundredths, so 1250 stands for
// 12.50.
struct Album {
    const char* title;
    const char* artist;
    const char* category;
    const char* media;
    const char* copyDate;
    const char* rating;
    std::int64_t value;
    std::int64_t buyPrice;
    std::uint8_t deleted = 0;
};

// Starts from a cleared record so that fields an Album does not carry stay blank, and builds the
// keys last because they depend on the fields set before.
AlbumRecord recordOf(const Album& album) {
    AlbumRecord r;
    r.clear();
    r.TITLE.set(album.title);
    r.ARTIST.set(album.artist);
    r.CATEGORY.set(album.category);
    r.MEDIA.set(album.media);
    r.COPYDATE.set(album.copyDate);
    r.RATING.set(album.rating);
    r.VALUE.setHundredths(album.value);
    r.BUYPRICE.setHundredths(album.buyPrice);
    r.DELETED = album.deleted;
    r.BUILDKEYS();
    return r;
}

// "Música" and "Électronique" as Windows-1252 bytes.
const char* const kMusica = "M\xFAsica";
// A hex escape takes in every hex digit that follows it. These work because the next letter, s or
// l, is not one; before a letter from a to f the literal would have to be split.
const char* const kElectronique = "\xC9lectronique";

// The first five rows are the listed ones, and the expected totals, groups and decades below are
// worked out from them. A new or changed row means new figures in those tests.
const Album kAlbums[] = {
    {"Fjord Lights", "Bj\xF6rna Lund", kMusica, "CD", "1998", "***", 1250, 999},
    {"Harbour Songs", "Bj\xF6rna Lund", kMusica, "LP", "03/12/1994", "***", -500, 0},
    {"Night Bus", "The Quiet Ones", kElectronique, "CD", "(P) 2003 Sony", "", 9999999, 100},
    {"No Year", "", "", "Cassette", "", "*", 0, 0},
    {"Vague", "Anon", kElectronique, "cd", "'98", "*", 1, 1},
    {"Old Version", "Anon", kElectronique, "cd", "1950", "*", 777, 777, 1},  // superseded: not counted
    {"", "Blank Title", kMusica, "CD", "1950", "", 555, 555},                // purged at open: not counted
};

class CollectionStatsTest : public ::testing::Test {
protected:
    CollectionStatsTest() {
        const std::string path = dir.file("albums.grv");
        name.fill(' ');
        std::memcpy(name.data(), path.data(), path.size());
        file = makeAlbumDeclaration({"SHELFWRIGHT", "MOV", std::span<const char>(name), &record, &kind, true, true});
        ops.CREATE(file);
        ops.OPEN(file, storage::kProgramOpenMode);
        record.clear();
        ops.ADD(file);  // header record
        for (const Album& album : kAlbums) {
            record = recordOf(album);
            ops.ADD(file);
        }
        EXPECT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }
    // Runs before the members are destroyed, so the file is closed while its folder still exists;
    // dir, declared first, goes last.
    ~CollectionStatsTest() override { ops.CLOSE(file); }

    // Walks the catalogue anew on each call. The walk leaves each album in the shared record
    // buffer and the tally takes it from there; a return of 0 means it ended without an error.
    CollectionStatistics scan() {
        StatisticsTally tally;
        EXPECT_EQ(forEachListedAlbum(ops, file, record, [&](std::int32_t, const AlbumRecord& a) { tally.add(a); }), 0);
        return tally.result();
    }

    gl::testing::TempDir dir;
    std::array<char, 100> name{};
    AlbumRecord record{};
    os::FileSystem files;
    storage::TpsFileKind kind{files};
    storage::FileOps ops;
    storage::FileDeclaration file;
};

TEST_F(CollectionStatsTest, TotalsCountTheListedAlbumsOnly) {
    const CollectionStatistics s = scan();
    EXPECT_EQ(s.albums, 5);
    EXPECT_EQ(s.artists, 3);  // "Björna Lund" twice, the blank artist not at all
    EXPECT_EQ(s.namedCategories(), 2);
    // The negative value of "Harbour Songs" lowers the sum: 1250 - 500 + 9999999 + 0 + 1 is
    // 10000750, and a fifth of that is 2000150.
    EXPECT_EQ(s.valueHundredths, 1250 - 500 + 9999999 + 0 + 1);
    EXPECT_EQ(s.buyPriceHundredths, 999 + 100 + 1);
    EXPECT_EQ(s.averageValueHundredths(), 2000150);  // 100,007.50 / 5
}

TEST_F(CollectionStatsTest, GroupsKeepTheirBytesAndSumValues) {
    const CollectionStatistics s = scan();
    // Stops the test here if the group is missing, before at() would throw on the absent key.
    ASSERT_EQ(s.categories.count(kMusica), 1u);
    EXPECT_EQ(s.categories.at(kMusica).albums, 2);
    EXPECT_EQ(s.categories.at(kMusica).valueHundredths, 750);
    EXPECT_EQ(s.categories.at(kElectronique).albums, 2);
    // Albums with a blank category form a group of their own, although namedCategories leaves that
    // group out.
    EXPECT_EQ(s.categories.at("").albums, 1);
    // Media are grouped as typed: "CD" and "cd" are two groups.
    EXPECT_EQ(s.media.at("CD").albums, 2);
    EXPECT_EQ(s.media.at("cd").albums, 1);
    EXPECT_EQ(s.ratings.at("***").albums, 2);
    EXPECT_EQ(s.ratings.at("").albums, 1);
}

TEST_F(CollectionStatsTest, DecadesCountBlankAndUnreadableDatesApart) {
    const CollectionStatistics s = scan();
    // 1998 and 1994 fall in the 1990s and 2003 in the 2000s. The two rows dated 1950 would add a
    // third decade if unlisted albums were counted.
    EXPECT_EQ(s.decades, (std::map<int, std::int64_t>{{1990, 2}, {2000, 1}}));
    // "No Year" has the blank date; "'98" is the unreadable one, since its century is not guessed.
    EXPECT_EQ(s.blankCopyDates, 1);
    EXPECT_EQ(s.unreadableCopyDates, 1);
}

TEST_F(CollectionStatsTest, ChartsFollowTheCaptionsAndKeepLabelsReadable) {
    // Caption slots run from 1, hence the extra element. Giving each slot its own text shows which
    // caption a chart title was built from: slot 2 turns up in two titles, as "Genre".
    std::array<std::string, kCaptionCount + 1> captions;
    for (int slot = 1; slot <= kCaptionCount; ++slot)
        captions[static_cast<std::size_t>(slot)] = "F" + std::to_string(slot);
    captions[2] = "Genre";
    const std::vector<StatisticsChart> charts = statisticsCharts(scan(), captions);
    std::vector<std::string> titles;
    for (const StatisticsChart& chart : charts) titles.push_back(chart.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Albums per Genre", "Albums per F5", "Albums per decade of F10",
                                                "Albums per F6", "F8 by Genre"}));
    const auto bars = [](const StatisticsChart& chart) {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const ChartBar& bar : chart.bars) out.emplace_back(bar.label, bar.amount);
        return out;
    };
    using Bars = std::vector<std::pair<std::string, std::int64_t>>;
    // Both groups have two albums, so the bytes decide: M is 0x4D and comes before 0xC9.
    EXPECT_EQ(bars(charts[0]), (Bars{{kMusica, 2}, {kElectronique, 2}, {"(none)", 1}}));  // ties in byte order
    // Decades run in time order, with the blank and unreadable dates as two bars after them.
    EXPECT_EQ(bars(charts[2]), (Bars{{"1990s", 2}, {"2000s", 1}, {"(no date)", 1}, {"(unreadable)", 1}}));
    EXPECT_TRUE(charts[4].money);
    // Here the bars follow the summed value, not the number of albums: 9999999 + 1 puts one
    // category ahead of the other, with its 750.
    EXPECT_EQ(bars(charts[4]), (Bars{{kElectronique, 10000000}, {kMusica, 750}, {"(none)", 0}}));
}

TEST(StatisticsCharts, ManyGroupsShareOneOtherBar) {
    StatisticsTally tally;
    for (int i = 0; i < 40; ++i) {
        AlbumRecord r;
        r.clear();
        r.TITLE.set("T");
        r.CATEGORY.set("C" + std::to_string(100 + i));
        // i / 20 is 0 for the first twenty categories and 1 for the rest, so C100 to C119 get one
        // album and C120 to C139 two: 20 + 40 = 60 in all.
        for (int copies = 0; copies <= i / 20; ++copies) tally.add(r);  // C120 ... C139 twice
    }
    std::array<std::string, kCaptionCount + 1> captions{};
    const StatisticsChart chart = statisticsCharts(tally.result(), captions)[0];
    ASSERT_EQ(chart.bars.size(), kChartBarLimit);
    EXPECT_EQ(chart.bars.front().label, "C120");
    EXPECT_EQ(chart.bars.front().amount, 2);
    // Forty groups with 26 folded leave 14 bars of their own, so the chart has 15 bars with this
    // one. It holds 6 x 2 + 20 = 32 albums, and the 14 others hold 28.
    EXPECT_EQ(chart.bars.back().label, "Other (26)");
    std::int64_t total = 0;
    for (const ChartBar& bar : chart.bars) total += bar.amount;
    EXPECT_EQ(total, 60);
}

// A year is a run of exactly four digits, wherever it stands in the text: "19985" is too long, and
// "12345" is passed over to find 1971. "0999" has four digits but is not taken as a year. Without
// a decade the number stays 0.
TEST(CopyDateDecade, ReadsYearsFromFreeText) {
    using Kind = CopyDateDecade::Kind;
    const struct {
        const char* text;
        Kind kind;
        int decade;
    } cases[] = {
        {"", Kind::Blank, 0},
        {"    ", Kind::Blank, 0},
        {"1998", Kind::Decade, 1990},
        {"03/12/1994", Kind::Decade, 1990},
        {"1/2/2020", Kind::Decade, 2020},
        {"1998-05-01", Kind::Decade, 1990},
        {"(P) 2003 Sony", Kind::Decade, 2000},
        {"'98", Kind::Unreadable, 0},
        {"spring", Kind::Unreadable, 0},
        {"19985", Kind::Unreadable, 0},
        {"0999", Kind::Unreadable, 0},
        {"cat 12345 from 1971", Kind::Decade, 1970},
    };
    for (const auto& c : cases) {
        const CopyDateDecade d = decadeOfCopyDate(c.text);
        EXPECT_EQ(d.kind, c.kind) << c.text;
        EXPECT_EQ(d.decade, c.decade) << c.text;
    }
}

// A lend date may be stored as a day number or as a written date. "2" is a number but not accepted
// as a date, and 30 February does not exist; such texts are shown as typed with a note added.
// Where shown is null, the display text is not compared.
TEST(Loans, LendDatesAreReadOrShownAsUnreadable) {
    const std::int32_t may5 = os::dateSerial({2024, 5, 5});
    const struct {
        const char* stored;
        LendDate::Kind kind;
        std::int32_t serial;
        const char* shown;
    } cases[] = {
        {"", LendDate::Kind::Blank, 0, ""},
        {"80000", LendDate::Kind::Date, 80000, nullptr},
        {"05/05/2024", LendDate::Kind::Date, may5, "05/05/2024"},
        {"5/5/2024", LendDate::Kind::Date, may5, "05/05/2024"},
        {"02/30/2024", LendDate::Kind::Unreadable, 0, "02/30/2024 (unreadable)"},
        {"last week", LendDate::Kind::Unreadable, 0, "last week (unreadable)"},
        {"2", LendDate::Kind::Unreadable, 0, "2 (unreadable)"},
    };
    for (const auto& c : cases) {
        const LendDate date = readLendDate(c.stored);
        EXPECT_EQ(date.kind, c.kind) << c.stored;
        EXPECT_EQ(date.serial, c.serial) << c.stored;
        if (c.shown) {
            EXPECT_EQ(lendDateText(date, c.stored), c.shown) << c.stored;
        }
    }
}

TEST(Loans, OverdueAfterTheLimitAndOldestFirst) {
    const std::int32_t today = os::dateSerial({2024, 6, 30});
    const auto lent = [](const char* title, const char* to, const std::string& date) {
        AlbumRecord r;
        r.clear();
        r.TITLE.set(title);
        r.LENTTO.set(to);
        r.LENDDATE.set(date);
        return r;
    };
    std::vector<Loan> loans;
    const AlbumRecord albums[] = {
        lent("Recent", "Ann", std::to_string(today - 60)),  // exactly 60 days: not yet overdue
        lent("Oldest", "Bo", std::to_string(today - 200)),
        lent("Undated", "Cy", ""),
        lent("Garbled", "Di", "soon"),
        lent("Late", "Ed", std::to_string(today - 61)),
        lent("Home", "", std::to_string(today - 500)),  // not lent: no loan
    };
    std::int32_t pointer = 10;
    for (const AlbumRecord& album : albums) {
        // The pointer moves on for every album, lent or not, because it is raised in the call
        // itself. An album with no borrower gives no loan.
        if (auto loan = loanOf(album, pointer++, today, kDefaultOverdueDays)) loans.push_back(*loan);
    }
    sortOldestFirst(loans);
    std::vector<std::string> order;
    for (const Loan& loan : loans) order.push_back(loan.title + (loan.overdue ? "!" : ""));
    // 200, 61 and 60 days out come in that order, and with the limit at 60 the mark starts at 61.
    // Loans without a usable date follow, "Garbled" ahead of "Undated" although it was entered
    // after it.
    EXPECT_EQ(order, (std::vector<std::string>{"Oldest!", "Late!", "Recent", "Garbled", "Undated"}));
    EXPECT_EQ(loans[0].daysOut, 200);
    // With an unreadable date there is no number of days, yet the loan stays in the list with its
    // borrower.
    EXPECT_FALSE(loans[3].daysOut.has_value());
    EXPECT_EQ(loans[3].borrower, "Di");
}

TEST(Loans, OverdueLimitComesFromTheSettingsFile) {
    gl::testing::TempDir dir;
    const os::SettingsFiles settings(dir.path());
    // No entry has been written yet, so this is the default.
    EXPECT_EQ(overdueDaysSetting(settings), 60);
    // The first pair fixes the element type and the other braces convert to it. Blanks around a
    // number are accepted; zero, a negative number or a word falls back to 60.
    for (const auto& [text, days] : {std::pair{"30", 30}, {" 90 ", 90}, {"0", 60}, {"-5", 60}, {"soon", 60}}) {
        ASSERT_TRUE(settings.writeEntry("Loans", "OverdueDays", text, "grooveledger.ini"));
        EXPECT_EQ(overdueDaysSetting(settings), days) << text;
    }
}

}  // namespace
}  // namespace gl::catalog

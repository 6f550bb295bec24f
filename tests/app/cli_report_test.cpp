// The report command against real catalogue files: the PDF holds the right
// albums in the right order and page count, the page range, the captions of
// a given settings file, and the failures.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "app/cli_report.h"
#include "catalog/catalogue_declaration.h"
#include "platform/os/os_file.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"

namespace gl::app {
namespace {

// One album as the tests describe it. The defaults let a test name just a title and an artist and
// get a live album with no notes or songs; a nonzero deleted flags it as deleted.
struct Album {
    std::string title;
    std::string artist;
    int deleted = 0;
    bool everyField = false;  // every other field filled too
    std::string notes = {};
    std::string songs = {};
    std::int64_t valueHundredths = 0;
};

// Writes a catalogue file: the header record, then the albums in order.
void writeCatalogue(const std::string& path, const std::vector<Album>& albums) {
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    storage::FileOps ops;
    catalog::AlbumRecord record{};
    catalog::Text<100> name{};
    name.set(path);
    storage::FileDeclaration file = catalog::makeAlbumDeclaration(
        {"SHELFWRIGHT", "MOV", std::span<const char>(name.bytes), &record, &kind, true, true});
    ops.CREATE(file);
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    ops.OPEN(file, storage::kAccessReadWrite | storage::kDenyNone);
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    // The first record added is a cleared one, the header, so albums start at the second record.
    record.clear();
    ops.ADD(file);
    for (const Album& album : albums) {
        record.clear();
        record.TITLE.set(album.title);
        record.ARTIST.set(album.artist);
        record.DELETED = static_cast<std::uint8_t>(album.deleted);
        record.CONTENTS.set(album.notes);
        record.SONGS.set(album.songs);
        record.VALUE.setHundredths(album.valueHundredths);
        // Comes after the single fields, so everyField wins over the notes, songs and value given
        // with the album.
        if (album.everyField) {
            for (auto* text : {&record.CATEGORY, &record.LOCATION, &record.MEDIA, &record.PRODUCER, &record.CONDITION})
                text->set("text");
            for (auto* text :
                 {&record.LENTTO, &record.LABEL, &record.COPYDATE, &record.ENGINEER, &record.CUSTOM1, &record.CUSTOM2})
                text->set("some");
            record.RATING.set("***");
            record.LENGTH.set("40:00");
            record.LENDDATE.set("80000");
            record.VALUE.setHundredths(1250);
            record.CONTENTS.set("Notes of the album.");
            record.SONGS.set("One\r\nTwo");
        }
        record.BUILDKEYS();
        ops.ADD(file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }
    ops.CLOSE(file);
}

// Output of a poppler tool, or nothing when it is not installed.
std::optional<std::string> runTool(const char* tool, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput().toStdString();
}

// A word of a PDF's text with its page and box in points (pdftotext -bbox).
struct PdfWord {
    int page = 0;
    double top = 0;
    double bottom = 0;
    std::string text;
};

// Reads the listing a line at a time, as pdftotext puts each page tag and each word on a line of
// its own. Pages are counted from 1 as their tags go by. The text is kept as the listing escapes
// it, so a word with an ampersand would not compare equal to its plain form.
std::optional<std::vector<PdfWord>> pdfWords(const std::string& pdf) {
    const auto html = runTool("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
    if (!html) return std::nullopt;
    std::vector<PdfWord> words;
    int page = 0;
    std::istringstream lines(*html);
    const std::regex word(
        R"re(<word xMin="[-0-9.]+" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos) ++page;
        std::smatch match;
        if (std::regex_search(line, match, word))
            words.push_back({page, std::stod(match[1]), std::stod(match[2]), match[3]});
    }
    return words;
}

// Points from the top of the page of a place in thousandths of an inch.
constexpr double points(int mils) { return mils * 72.0 / 1000.0; }

// Gives -1 when pdfinfo is not installed and 0 when its output names no page count, so a caller
// can tell a missing tool from an unreadable PDF. The 6 steps over the label, and stoi skips the
// blanks after it.
int pageCount(const std::string& pdf) {
    const auto info = runTool("pdfinfo", {QString::fromStdString(pdf)});
    if (!info) return -1;
    const std::size_t at = info->find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info->substr(at + 6));
}

// Each line ends in CR LF, the last one too: numberedLines("note", 2) gives note001 and note002.
// The number makes a lost, doubled or misplaced line show up, and a count of 0 gives an empty
// text.
std::string numberedLines(const std::string& prefix, int count) {
    std::string text;
    for (int k = 1; k <= count; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%s%03d\r\n", prefix.c_str(), k);
        text += line;
    }
    return text;
}

// Runs the report command inside the test process, with temporary streams in place of standard
// output and error. Each run replaces output and errors, so a test must look at them, or copy what
// it needs, before the next run. Files live in a temporary folder of the test's own.
class CliReportTest : public ::testing::Test {
protected:
    int run(std::vector<std::string> args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = runReportCommand(args, out, err, faults);
        output = contents(out);
        errors = contents(err);
        std::fclose(out);
        std::fclose(err);
        return status;
    }
    static std::string contents(std::FILE* f) {
        // The stream was just written, so it has to be repositioned before it may be read, and its
        // text starts at the front.
        std::rewind(f);
        std::string text;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
        return text;
    }
    // The usual catalogue path lies directly in the temporary folder, so tests that list the
    // subfolder of the PDF do not see it.
    std::string grv() { return dir.file("music.grv"); }
    // A catalogue of 300 albums with notes and songs (a report of many
    // pages), and the path of a PDF in the empty folder `out`.
    std::string writeManyPagesCatalogue(const std::string& out) {
        std::vector<Album> albums;
        for (int i = 1; i <= 300; ++i) {
            char title[32];
            std::snprintf(title, sizeof title, "Album %03d", i);
            albums.push_back({title, "Someone", 0, false, numberedLines("note", 30), numberedLines("s", 20)});
        }
        writeCatalogue(grv(), albums);
        std::filesystem::create_directory(out);
        return out + "/report.pdf";
    }
    // Points to a plan owned by the test. It stays in force for each run until set back to null,
    // which a test does before a run that is meant to succeed.
    os::FaultPlan* faults = nullptr;  // injected into the run's files
    gl::testing::TempDir dir;
    std::string output;
    std::string errors;
};

TEST_F(CliReportTest, ListNamesEveryProcedureWithItsMenuText) {
    ASSERT_EQ(run({"--list"}), 0);
    EXPECT_NE(output.find("JUSTARTISTREPORT\tPrint Sorted by Artist - Short Report\n"), std::string::npos);
    EXPECT_NE(output.find("AVERY5160\tPrint Address Labels (1\" x 2.63\")\n"), std::string::npos);
    // One line for each procedure, so the count of line ends is the number of reports; a report
    // added or dropped changes it.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 23);
}

TEST_F(CliReportTest, SettingsFileCaptionsReachTheMenuTexts) {
    const std::string ini = dir.file("other.ini");
    // The temporary stream closes at the end of the statement, so the settings are on disk before
    // the command reads them.
    std::ofstream(ini) << "[field3]\nf3=Composer\n";
    ASSERT_EQ(run({"--list", "--settings", ini}), 0);
    EXPECT_NE(output.find("JUSTARTISTREPORT\tPrint Sorted by Composer - Short Report\n"), std::string::npos);
}

// The albums are stored out of artist order, so the order in the PDF must come from the report.
// The blank artist and the deleted album must both be missing. "the Doors" comes after Cream
// whether it is filed under D or T, so the test does not settle how the article is treated.
TEST_F(CliReportTest, ArtistReportListsLiveAlbumsWithArtistInArtistOrder) {
    const std::string grv = dir.file("music.grv");
    writeCatalogue(grv, {{"Disraeli Gears", "Cream"},
                         {"Abbey Road", "Beatles"},
                         {"No Artist", ""},
                         {"Old Version", "Aardvark", 1},
                         {"L.A. Woman", "the Doors"}});
    const std::string pdf = dir.file("artists.pdf");
    ASSERT_EQ(run({"JUSTARTISTREPORT", grv, "--pdf", pdf}), 0) << errors;
    // Checked before the skip, so the exit status and the message are tested even without
    // pdftotext; the wording keeps its plural for a single page.
    EXPECT_EQ(output, "1 pages written to " + pdf + "\n");
    const auto text = runTool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    if (!text) GTEST_SKIP() << "pdftotext is not installed";
    const std::size_t beatles = text->find("Beatles");
    const std::size_t cream = text->find("Cream");
    const std::size_t doors = text->find("the Doors");
    ASSERT_NE(beatles, std::string::npos);
    EXPECT_LT(beatles, cream);
    EXPECT_LT(cream, doors);
    EXPECT_EQ(text->find("No Artist"), std::string::npos);
    EXPECT_EQ(text->find("Aardvark"), std::string::npos);
    EXPECT_NE(text->find("GrooveLedger sorted by - Artist"), std::string::npos);
}

// The 90 labels fill 3 pages of 30, so pages 2-3 must start with album 031 and end with 090. The
// padded numbers keep title order equal to number order and stop one title from matching inside
// another.
TEST_F(CliReportTest, PageRangeKeepsThoseTitlePagesOnly) {
    std::vector<Album> albums;
    for (int i = 1; i <= 90; ++i) {
        char title[32];
        std::snprintf(title, sizeof title, "Album %03d", i);
        albums.push_back({title, "Someone"});
    }
    const std::string grv = dir.file("many.grv");
    writeCatalogue(grv, albums);
    const std::string all = dir.file("all.pdf");
    ASSERT_EQ(run({"AVERY5160", grv, "--pdf", all}), 0) << errors;
    EXPECT_EQ(output, "3 pages written to " + all + "\n");
    const std::string part = dir.file("part.pdf");
    ASSERT_EQ(run({"AVERY5160", grv, "--pdf", part, "--pages", "2-3"}), 0) << errors;
    EXPECT_EQ(output, "2 pages written to " + part + "\n");
    if (pageCount(part) < 0) GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_EQ(pageCount(part), 2);
    const auto text = runTool("pdftotext", {QString::fromStdString(part), "-"});
    EXPECT_EQ(text->find("Album 030"), std::string::npos);
    EXPECT_NE(text->find("Album 031"), std::string::npos);
    EXPECT_NE(text->find("Album 090"), std::string::npos);
}

// Takes the names from the list itself, so a newly listed report is tried as well. Both albums
// have every field filled, because a report that no album passes exits with 1. Each listed
// procedure has to work with nothing but a catalogue and a target.
TEST_F(CliReportTest, EveryProcedureWritesAPdf) {
    const std::string grv = dir.file("full.grv");
    writeCatalogue(grv, {{"Album One", "Artist", 0, true}, {"Album Two", "Band", 0, true}});
    ASSERT_EQ(run({"--list"}), 0);
    std::vector<std::string> names;
    // Each line is a name, a tab and the menu text. The names are gathered before the loop below,
    // whose runs overwrite output.
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t tab = output.find('\t', at);
        names.push_back(output.substr(at, tab - at));
        at = output.find('\n', tab) + 1;
    }
    ASSERT_EQ(names.size(), 23u);
    for (const std::string& name : names) {
        const std::string pdf = dir.file(name + ".pdf");
        EXPECT_EQ(run({name, grv, "--pdf", pdf}), 0) << name << ": " << errors;
        EXPECT_TRUE(std::filesystem::file_size(pdf) > 0) << name;
    }
}

// Tells the two kinds of failure apart: 1 for a run that was asked for properly but could not
// deliver, such as no album left or a missing catalogue, and 2 for a command that is wrong in
// itself, such as an unknown report, no target or a page range without its second number.
TEST_F(CliReportTest, FailuresAndUsage) {
    const std::string grv = dir.file("empty.grv");
    writeCatalogue(grv, {{"Flagged", "A", 1}});
    EXPECT_EQ(run({"JUSTARTISTREPORT", grv, "--pdf", dir.file("none.pdf")}), 1);
    EXPECT_NE(errors.find("no album passes"), std::string::npos);
    EXPECT_EQ(run({"NOSUCHREPORT", grv, "--pdf", dir.file("x.pdf")}), 2);
    EXPECT_EQ(run({"JUSTARTISTREPORT", dir.file("missing.grv"), "--pdf", dir.file("x.pdf")}), 1);
    EXPECT_EQ(run({"JUSTARTISTREPORT", grv}), 2);
    EXPECT_EQ(run({"JUSTARTISTREPORT", grv, "--pdf", dir.file("x.pdf"), "--pages", "3"}), 2);
}


// One tall album: the report to print, how many song and note lines it has, and the top and bottom
// of the report's detail area, measured from the top edge of the page.
struct TallCase {
    const char* report;
    int songLines;
    int noteLines;
    int detailTop;     // mils
    int detailBottom;  // mils
};

class TallBandsOnPaperTest : public CliReportTest, public ::testing::WithParamInterface<TallCase> {};

// Read back from the PDF: every song and note line of the tall album once,
// in order, none below the detail area or over the footer, the album's
// title with "(continued)" above each further piece, and the next album
// after the last piece.
TEST_P(TallBandsOnPaperTest, EveryLineOnceInOrderInsideTheDetailArea) {
    const TallCase& c = GetParam();
    const std::string grv = dir.file("tall.grv");
    // The titles sort as Before, Middle, Zafter, so the tall album has a neighbour on either side.
    // The first one's songs begin with neither "song" nor "note", which keeps them out of the
    // lines collected below.
    writeCatalogue(grv,
                   {{"Before", "A", 0, false, "", "short\r\nlist"},
                    {"Middle", "B", 0, false, numberedLines("note", c.noteLines), numberedLines("song", c.songLines)},
                    {"Zafter", "C"}});
    const std::string pdf = dir.file("tall.pdf");
    ASSERT_EQ(run({c.report, grv, "--pdf", pdf}), 0) << errors;
    const auto words = pdfWords(pdf);
    if (!words) GTEST_SKIP() << "pdftotext is not installed";
    std::vector<std::string> lines;
    int continued = 0;
    int middlePage = 0;
    int lastLinePage = 0;
    int zafterPage = 0;
    for (const PdfWord& word : *words) {
        // Only the first sighting counts: the title is printed again above each further piece, and
        // the page where the album starts is wanted.
        if (word.text == "Middle" && middlePage == 0) middlePage = word.page;
        // The order matters: footer and header words are dropped before the check of the lower
        // edge. The point of slack allows for rounding in the PDF, and a detail word that starts
        // above the footer but runs into it still fails that check.
        if (word.top >= points(10005) - 1) continue;       // the footer
        if (word.bottom <= points(c.detailTop)) continue;  // the header
        EXPECT_LE(word.bottom, points(c.detailBottom) + 1) << word.text << " on page " << word.page;
        if (word.text.rfind("song", 0) == 0 || word.text.rfind("note", 0) == 0) {
            lines.push_back(word.text);
            lastLinePage = word.page;
        }
        continued += word.text == "(continued)";
        if (word.text == "Zafter") zafterPage = word.page;
    }
    std::vector<std::string> expected;
    // Notes come before songs in the expected list, as the report must print them in that order.
    for (const auto& [prefix, count] : {std::pair{"note", c.noteLines}, std::pair{"song", c.songLines}})
        for (int k = 1; k <= count; ++k) {
            char line[32];
            std::snprintf(line, sizeof line, "%s%03d", prefix, k);
            expected.push_back(line);
        }
    // Comparing whole lists catches a line that is missing, printed twice or out of place, which a
    // count alone would not.
    EXPECT_EQ(lines, expected);
    // An album that starts on page 1 and has its last line on page 5 needs 4 continued titles, one
    // for each of pages 2 to 5.
    EXPECT_EQ(continued, lastLinePage - middlePage) << "each page of the tall album but its first";
    // A following album that was never printed leaves zafterPage at 0 and fails here too, as pages
    // count from 1.
    EXPECT_GE(zafterPage, lastLinePage);
}

// The song lists and notes that ran off the paper: 59 song lines reached the
// footer, 67 went past the sheet's edge, 326 covered more than four pages,
// 120 note lines left 50 off the paper.
INSTANTIATE_TEST_SUITE_P(Reports, TallBandsOnPaperTest,
                         ::testing::Values(TallCase{"TITLEREPORT", 59, 0, 2500, 9698},
                                           TallCase{"TITLEREPORT", 67, 3, 2500, 9698},
                                           TallCase{"TITLEREPORT", 326, 0, 2500, 9698},
                                           TallCase{"TITLEREPORT", 20, 100, 2500, 9698},
                                           TallCase{"TITLEREVIEWREPORT", 0, 120, 2000, 10000}));

// Gives the albums song lists of uneven length so that page breaks fall at varying places, then
// checks that each song stands on the page of its own title. Song lines carry the album's title,
// as in Album01-001, so a stray one can be traced to its album.
TEST_F(CliReportTest, SongsArePrintedOnThePageOfTheirAlbum) {
    std::vector<Album> albums;
    for (int i = 1; i <= 40; ++i) {
        char title[16];
        std::snprintf(title, sizeof title, "Album%02d", i);
        // The lengths run from 0 to 30: album 1 has 7 songs, album 31 has none, and album 40 has
        // 280 % 31 = 1.
        albums.push_back({title, "A", 0, false, "", numberedLines(std::string(title) + "-", (i * 7) % 31)});
    }
    const std::string grv = dir.file("songs.grv");
    writeCatalogue(grv, albums);
    const std::string pdf = dir.file("songs.pdf");
    ASSERT_EQ(run({"TITLEREPORT", grv, "--pdf", pdf}), 0) << errors;
    const auto words = pdfWords(pdf);
    if (!words) GTEST_SKIP() << "pdftotext is not installed";
    std::map<std::string, int> titlePage;
    int songs = 0;
    for (const PdfWord& word : *words)
        if (word.text.size() == 7 && word.text.rfind("Album", 0) == 0) titlePage[word.text] = word.page;
    // Needs the finished map of title pages, hence the second pass. Titles are exactly 7
    // characters and song lines longer, which tells them apart. A title that was not found gives
    // page 0, which no word has.
    for (const PdfWord& word : *words) {
        if (word.text.size() <= 8 || word.text.rfind("Album", 0) != 0) continue;
        ++songs;
        EXPECT_EQ(word.page, titlePage[word.text.substr(0, 7)]) << word.text;
    }
    // The same formula summed over the 40 albums gives 594, so songs lost from the PDF are noticed
    // as well as misplaced ones.
    int expectedSongs = 0;
    for (int i = 1; i <= 40; ++i) expectedSongs += (i * 7) % 31;
    EXPECT_EQ(songs, expectedSongs);
    EXPECT_EQ(titlePage.size(), 40u);
}

// Covers field choice, sorting and range together, with the artist caption replaced by the
// settings file. The command must know the field by that new caption, and must accept "title" in
// lower case.
TEST_F(CliReportTest, CustomReportFromTheCommandLine) {
    const std::string ini = dir.file("captions.ini");
    std::ofstream(ini) << "[field3]\nf3=Composer\n";
    Album cream{"Disraeli Gears", "Cream"};
    cream.notes = "Psychedelic";
    Album beatles{"Abbey Road", "Beatles"};
    beatles.notes = "Last recorded";
    Album c{"Single Letter", "C"};
    writeCatalogue(grv(), {cream, beatles, c, {"Zoo", "Blur"}, {"Too Early", "Abba"}});
    const std::string pdf = dir.file("custom.pdf");
    ASSERT_EQ(run({"CUSTOMREPORT2", grv(), "--pdf", pdf, "--fields", "title,Composer,Notes", "--sort", "Composer",
                   "--range", "B..C", "--settings", ini}),
              0)
        << errors;
    const auto text = runTool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    if (!text) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_NE(text->find("Groove Ledger - Custom Report"), std::string::npos);
    // Artists from B to C in artist order: Beatles, Blur, C; not Cream (above C), not Abba.
    const std::size_t beatlesAt = text->find("Beatles");
    const std::size_t blurAt = text->find("Blur");
    // The artist C is found through its title, since a single letter would match inside many other
    // words. Its presence shows that the upper bound itself is included, while Cream, which sorts
    // after C, is not.
    const std::size_t cAt = text->find("Single Letter");
    ASSERT_NE(beatlesAt, std::string::npos);
    EXPECT_LT(beatlesAt, blurAt);
    EXPECT_LT(blurAt, cAt);
    EXPECT_EQ(text->find("Cream"), std::string::npos);
    EXPECT_EQ(text->find("Abba"), std::string::npos);
    EXPECT_NE(text->find("Composer"), std::string::npos);
    EXPECT_NE(text->find("Last recorded"), std::string::npos);
    EXPECT_NE(text->find("Notes:"), std::string::npos);
    // Only chosen fields may bring their headings: notes were asked for, songs were not.
    EXPECT_EQ(text->find("Songs:"), std::string::npos);

    // An unknown field, a custom report without fields, and fields given to a fixed report are all
    // usage errors. None of them may create the target, which the last check covers for all three.
    EXPECT_EQ(run({"CUSTOMREPORT2", grv(), "--pdf", dir.file("x.pdf"), "--fields", "Title,Nonsense"}), 2);
    EXPECT_NE(errors.find("Nonsense"), std::string::npos);
    EXPECT_EQ(run({"CUSTOMREPORT2", grv(), "--pdf", dir.file("x.pdf")}), 2);
    EXPECT_EQ(run({"JUSTTITLEREPORT", grv(), "--pdf", dir.file("x.pdf"), "--fields", "Title"}), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.pdf")));
}

// One album lacks a title and another is flagged deleted; only the third may be printed. The help
// text must mention the rule, so that a user can find out why an album is missing.
TEST_F(CliReportTest, AlbumsThePurgeWouldRemoveAreLeftOutAndHelpSaysSo) {
    writeCatalogue(grv(), {{"", "Nameless"}, {"Kept", "Someone"}, {"Old", "Superseded", 1}});
    const std::string pdf = dir.file("purged.pdf");
    ASSERT_EQ(run({"JUSTARTISTREPORT", grv(), "--pdf", pdf}), 0) << errors;
    const auto text = runTool("pdftotext", {QString::fromStdString(pdf), "-"});
    // An if instead of a skip, so that the help checks below run even where pdftotext is not
    // installed.
    if (text) {
        EXPECT_EQ(text->find("Nameless"), std::string::npos);
        EXPECT_NE(text->find("Someone"), std::string::npos);
    }
    ASSERT_EQ(run({"--help"}), 0);
    EXPECT_NE(output.find("blank title"), std::string::npos);
    EXPECT_NE(output.find("purge"), std::string::npos);
}

// Only the files a run leaves in the folder of its target.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory is listed in no particular order, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CliReportTest, FailedRunsExitOneAndLeaveNoFile) {
    writeCatalogue(grv(), {{"Kept", "Someone"}});
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    const std::string pdf = out + "/report.pdf";

    // An existing target stays as it is unless --force is given.
    std::ofstream(pdf) << "precious";
    EXPECT_EQ(run({"JUSTARTISTREPORT", grv(), "--pdf", pdf}), 1);
    EXPECT_NE(errors.find("--force"), std::string::npos);
    // The 8 bytes of "precious" show that the refused run left the old file alone.
    EXPECT_EQ(std::filesystem::file_size(pdf), 8u);
    EXPECT_EQ(run({"JUSTARTISTREPORT", grv(), "--pdf", pdf, "--force"}), 0) << errors;
    EXPECT_GT(std::filesystem::file_size(pdf), 8u);
    // Has to go first: the runs below would otherwise be refused for the existing target, and the
    // folder would not be empty at the check.
    std::filesystem::remove(pdf);

    // No page in the range, a folder that is not there: nothing anywhere.
    EXPECT_EQ(run({"JUSTARTISTREPORT", grv(), "--pdf", pdf, "--pages", "5-9"}), 1);
    EXPECT_EQ(run({"JUSTARTISTREPORT", grv(), "--pdf", out + "/missing/report.pdf"}), 1);
    EXPECT_EQ(filesIn(out), std::vector<std::string>{});

    // A catalogue damaged part-way: the read fails after the first albums.
    std::vector<Album> albums;
    for (int i = 1; i <= 400; ++i) {
        char title[32];
        std::snprintf(title, sizeof title, "Album %03d", i);
        albums.push_back({title, "Someone", 0, false, std::string(2000, char('a' + i % 26)), numberedLines("s", 20)});
    }
    const std::string damaged = dir.file("damaged.grv");
    writeCatalogue(damaged, albums);
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::streamoff>(std::filesystem::file_size(damaged));
        // Overwrites a quarter of the file starting at six tenths, so the bytes from 60 to 85
        // percent are noise while the front stays readable and the size is unchanged. The block
        // closes the stream, which puts the noise on disk before the run.
        file.seekp(size * 6 / 10);
        std::string noise(static_cast<std::size_t>(size / 4), '\0');
        // A fixed formula gives the same bytes on each run, so the damage can be repeated; the
        // first is 13, the second 7932 % 251 = 151.
        for (std::size_t k = 0; k < noise.size(); ++k) noise[k] = static_cast<char>((k * 7919 + 13) % 251);
        file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    EXPECT_EQ(run({"TITLEREPORT", damaged, "--pdf", pdf}), 1);
    EXPECT_NE(errors.find("nothing written"), std::string::npos) << errors;
    EXPECT_EQ(filesIn(out), std::vector<std::string>{});
}

// The disk fills while the PDF is written: at its first write, part-way
// through the pages (a write refused, or taken only in part), or when the
// finished file is flushed. Exit 1 with the disk's message, and the folder
// holds what it held before: nothing, or the old file --force would replace.
TEST_F(CliReportTest, FullDiskWhileWritingThePdfExitsOneAndLeavesNoFile) {
    const std::string out = dir.file("out");
    const std::string pdf = writeManyPagesCatalogue(out);

    // One way for the disk to fill up. The number passed to the plan says which write or flush
    // fails, and oldFile whether a file to be replaced already stands at the target.
    struct Case {
        const char* what;
        std::function<void(os::FaultPlan&)> fill;
        bool oldFile;
    };
    const std::vector<Case> cases{
        {"first write", [](os::FaultPlan& plan) { plan.failWrite(1, os::FaultPlan::Effect::Fail, ENOSPC); }, false},
        {"part-way", [](os::FaultPlan& plan) { plan.failWrite(4, os::FaultPlan::Effect::Fail, ENOSPC); }, true},
        {"a short write", [](os::FaultPlan& plan) { plan.failWrite(3, os::FaultPlan::Effect::Short, ENOSPC); }, false},
        {"the flush", [](os::FaultPlan& plan) { plan.failFlush(1, ENOSPC); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.oldFile) std::ofstream(pdf) << "precious";
        // A fresh plan for each case, since a plan keeps count of the calls it has seen.
        os::FaultPlan plan;
        c.fill(plan);
        faults = &plan;
        std::vector<std::string> args{"TITLEREPORT", grv(), "--pdf", pdf};
        // Without it the run would stop at the existing file and never reach the failing write.
        if (c.oldFile) args.push_back("--force");
        EXPECT_EQ(run(args), 1);
        faults = nullptr;
        EXPECT_NE(errors.find("Disk Full"), std::string::npos) << errors;
        EXPECT_NE(errors.find("nothing written"), std::string::npos) << errors;
        // A full disk must not be reported as an empty selection, although both end with status 1.
        EXPECT_EQ(errors.find("no album passes"), std::string::npos) << errors;
        if (c.oldFile) {
            EXPECT_EQ(filesIn(out), std::vector<std::string>{"report.pdf"});
            std::ifstream kept(pdf);
            // The old contents, not just the name, must survive: a run that emptied the target
            // before it failed would pass the folder check above.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");
            // Clears the folder, because the next case expects to find nothing in it.
            std::filesystem::remove(pdf);
        } else {
            EXPECT_EQ(filesIn(out), std::vector<std::string>{});
        }
    }
    // The same run with room on the disk writes the whole report.
    EXPECT_EQ(run({"TITLEREPORT", grv(), "--pdf", pdf}), 0) << errors;
    EXPECT_GT(pageCount(pdf), 20);
}

// A read that fails once the report has laid out pages (the disk reports an
// input/output error two thirds of the way): exit 1, the read error named,
// and no file, rather than a PDF of the first pages.
TEST_F(CliReportTest, ReadErrorPartWayExitsOneAndLeavesNoFile) {
    const std::string out = dir.file("out");
    const std::string pdf = writeManyPagesCatalogue(out);

    // A plan with no fault set serves only to count the reads of a good run, so the failure can be
    // placed by proportion instead of by a fixed number that would shift with the catalogue.
    os::FaultPlan counting;
    faults = &counting;
    ASSERT_EQ(run({"TITLEREPORT", grv(), "--pdf", pdf}), 0) << errors;
    ASSERT_GT(pageCount(pdf), 20);
    // The second run gives no --force and would be refused for the existing file before it met the
    // read error.
    std::filesystem::remove(pdf);

    os::FaultPlan plan;
    // If the good run made 900 reads, the 600th fails. Both runs read the same catalogue with the
    // same arguments, so the count carries over.
    plan.failRead(counting.reads() * 2 / 3, os::FaultPlan::Effect::Fail, EIO);
    faults = &plan;
    EXPECT_EQ(run({"TITLEREPORT", grv(), "--pdf", pdf}), 1);
    faults = nullptr;
    EXPECT_NE(errors.find("nothing written"), std::string::npos) << errors;
    // The albums read before the error were fine, so the message must not claim that none passed.
    EXPECT_EQ(errors.find("no album passes"), std::string::npos) << errors;
    EXPECT_EQ(filesIn(out), std::vector<std::string>{});
}

}  // namespace
}  // namespace gl::app

// The report command against real catalogue files: the PDF holds the right
// albums in the right order and page count, the page range, the captions of
// a given settings file, and the failures.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <fstream>

#include "app/cli_report.h"
#include "catalog/catalogue_declaration.h"
#include "platform/os/os_file.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"

namespace gl::app {
namespace {

struct Album {
    std::string title;
    std::string artist;
    int deleted = 0;
    bool everyField = false;  // every other field filled too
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
    record.clear();
    ops.ADD(file);
    for (const Album& album : albums) {
        record.clear();
        record.TITLE.set(album.title);
        record.ARTIST.set(album.artist);
        record.DELETED = static_cast<std::uint8_t>(album.deleted);
        if (album.everyField) {
            for (auto* text : {&record.CATEGORY, &record.LOCATION, &record.MEDIA, &record.PRODUCER, &record.CONDITION})
                text->set("text");
            for (auto* text : {&record.LENTTO, &record.LABEL, &record.COPYDATE, &record.ENGINEER, &record.CUSTOM1,
                               &record.CUSTOM2})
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

int pageCount(const std::string& pdf) {
    const auto info = runTool("pdfinfo", {QString::fromStdString(pdf)});
    if (!info) return -1;
    const std::size_t at = info->find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info->substr(at + 6));
}

class CliReportTest : public ::testing::Test {
protected:
    int run(std::vector<std::string> args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = runReportCommand(args, out, err);
        output = contents(out);
        errors = contents(err);
        std::fclose(out);
        std::fclose(err);
        return status;
    }
    static std::string contents(std::FILE* f) {
        std::rewind(f);
        std::string text;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
        return text;
    }
    gl::testing::TempDir dir;
    std::string output;
    std::string errors;
};

TEST_F(CliReportTest, ListNamesEveryProcedureWithItsMenuText) {
    ASSERT_EQ(run({"--list"}), 0);
    EXPECT_NE(output.find("JUSTARTISTREPORT\tPrint Sorted by Artist - Short Report\n"), std::string::npos);
    EXPECT_NE(output.find("AVERY5160\tPrint Address Labels (1\" x 2.63\")\n"), std::string::npos);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 23);
}

TEST_F(CliReportTest, SettingsFileCaptionsReachTheMenuTexts) {
    const std::string ini = dir.file("other.ini");
    std::ofstream(ini) << "[field3]\nf3=Composer\n";
    ASSERT_EQ(run({"--list", "--settings", ini}), 0);
    EXPECT_NE(output.find("JUSTARTISTREPORT\tPrint Sorted by Composer - Short Report\n"), std::string::npos);
}

TEST_F(CliReportTest, ArtistReportListsLiveAlbumsWithArtistInArtistOrder) {
    const std::string grv = dir.file("music.grv");
    writeCatalogue(grv, {{"Disraeli Gears", "Cream"}, {"Abbey Road", "Beatles"}, {"No Artist", ""},
                         {"Old Version", "Aardvark", 1}, {"L.A. Woman", "the Doors"}});
    const std::string pdf = dir.file("artists.pdf");
    ASSERT_EQ(run({"JUSTARTISTREPORT", grv, "--pdf", pdf}), 0) << errors;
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

TEST_F(CliReportTest, EveryProcedureWritesAPdf) {
    const std::string grv = dir.file("full.grv");
    writeCatalogue(grv, {{"Album One", "Artist", 0, true}, {"Album Two", "Band", 0, true}});
    ASSERT_EQ(run({"--list"}), 0);
    std::vector<std::string> names;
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

}  // namespace
}  // namespace gl::app

// Readers beside a writer: a child process adds albums to a catalogue as fast
// as it can, one commit per album, holding the catalogue as the desktop
// program does, while `list --all`, `export`, `report` and `check` run again
// and again. Every listing and every exported file of a run that ends with
// exit status 0 must be a state the writer committed; a reader that cannot
// settle on one fails with exit status 1 and leaves the earlier file alone.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/cli_catalogue.h"
#include "app/cli_report.h"
#include "app/cli_tool.h"
#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "platform/os/os_file.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"
#include "tests/support/captured_stream.h"

namespace gl::app {
namespace {

using gl::testing::Capture;

std::string titleOf(int n) { return "Album " + std::to_string(n); }

constexpr int kAlbums = 300;

std::string passOf(int generation) { return "Pass " + std::to_string(generation); }

// The writer: creates the catalogue with its header record and its albums in
// one commit, says so through `ready`, then until it is killed rewrites the
// albums' artist one album per commit, album after album, pass after pass.
// So a committed state is: the first m albums carry pass g + 1, the others
// pass g.
[[noreturn]] void writeForever(const std::string& path, int ready) {
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    storage::FileOps ops;
    catalog::AlbumRecord MOV{};
    std::string name = path;
    storage::FileDeclaration SHELFWRIGHT = catalog::makeAlbumDeclaration(
        {"SHELFWRIGHT", "MOV", std::span<const char>(name.data(), name.size()), &MOV, &kind, true, true});
    ops.CREATE(SHELFWRIGHT);
    ops.OPEN(SHELFWRIGHT, storage::kProgramOpenMode);
    ops.LOGOUT(1, {&SHELFWRIGHT});
    MOV.clear();
    ops.ADD(SHELFWRIGHT);
    const std::int32_t header = ops.POINTER(SHELFWRIGHT);
    for (int n = 1; n <= kAlbums && ops.ERRORCODE() == 0; ++n) {
        MOV.clear();
        MOV.TITLE.set(titleOf(n));
        MOV.ARTIST.set(passOf(0));
        MOV.SONGS.set(std::string(static_cast<std::size_t>(n * 37 % 4000), 's'));
        ops.ADD(SHELFWRIGHT);
    }
    if (ops.ERRORCODE() == 0) ops.COMMIT();
    const char byte = ops.ERRORCODE() == 0 ? 'y' : 'n';
    (void)!::write(ready, &byte, 1);
    for (int generation = 1; ops.ERRORCODE() == 0; ++generation) {
        for (int n = 1; n <= kAlbums && ops.ERRORCODE() == 0; ++n) {
            ops.GET(SHELFWRIGHT, header + n);
            MOV.ARTIST.set(passOf(generation));
            if (ops.ERRORCODE() == 0) ops.PUT(SHELFWRIGHT);
        }
    }
    ::_exit(3);
}

// True when `listing` (lines: number, DELETED, title, artist, category) is
// the header record and the albums in a state the writer committed; `pass`
// receives the newest pass seen.
bool isCommittedState(const std::string& listing, int& pass) {
    std::istringstream lines(listing);
    std::string line;
    std::vector<std::pair<std::string, std::string>> rows;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, deleted, title, artist;
        std::getline(fields, number, '\t');
        std::getline(fields, deleted, '\t');
        std::getline(fields, title, '\t');
        std::getline(fields, artist, '\t');
        rows.emplace_back(title, artist);
    }
    if (rows.size() != kAlbums + 1 || rows[0].first != "") return false;
    const std::string& first = rows[1].second;
    const std::string& last = rows[kAlbums].second;
    if (first.rfind("Pass ", 0) != 0 || last.rfind("Pass ", 0) != 0) return false;
    const int newer = std::stoi(first.substr(5));
    const int older = std::stoi(last.substr(5));
    if (newer != older && newer != older + 1) return false;
    bool stillNewer = true;
    for (int n = 1; n <= kAlbums; ++n) {
        if (rows[n].first != titleOf(n)) return false;
        if (rows[n].second != passOf(newer)) stillNewer = false;
        if (!stillNewer && rows[n].second != passOf(older)) return false;
    }
    pass = newer;
    return true;
}

// The exported file as the listing isCommittedState reads: one line per
// record with its title (column 1) and artist (column 7).
std::string listingOfCsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line, listing;
    while (std::getline(in, line)) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (const char c : line) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.emplace_back();
            } else if (c != '\r') {
                fields.back().push_back(c);
            }
        }
        if (fields.size() < 7) return {};
        listing += "0\t0\t" + fields[0] + "\t" + fields[6] + "\n";
    }
    return listing;
}

TEST(ConcurrentReadersTest, EveryListingIsACommittedStateOrAFailure) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("shared.grv");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The writer goes with the test on every way out, a failed assertion
        // or a sanitizer stop included; left running, it would hold the test
        // runner's output open for ever.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1) ::_exit(0);
        ::close(pipeEnds[0]);
        writeForever(path, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    char ready = 0;
    ASSERT_EQ(::read(pipeEnds[0], &ready, 1), 1);
    ::close(pipeEnds[0]);
    ASSERT_EQ(ready, 'y');

    int settled = 0, refused = 0, newestPass = 0, exported = 0, exportsRefused = 0;
    const std::string csv = dir.file("shared.csv");
    std::set<std::string> reportLines;  // "N pages written to ..." of the good runs
    for (int run = 0; run < 200; ++run) {
        Capture out, err;
        const int status = listCatalogue({path, std::nullopt, true}, out.file(), err.file());
        if (status == kExitDone) {
            int pass = 0;
            EXPECT_TRUE(isCommittedState(out.text(), pass)) << "run " << run << " printed:\n" << out.text();
            EXPECT_EQ(err.text(), "");
            newestPass = std::max(newestPass, pass);
            ++settled;
        } else {
            EXPECT_EQ(status, kExitFailed) << err.text();
            EXPECT_EQ(out.text(), "") << "a failed reader prints no listing";
            EXPECT_NE(err.text(), "");
            if (refused == 0) std::printf("first refusal: %s", err.text().c_str());
            ++refused;
        }
        if (run % 5 == 2) {
            // An export writes one committed state or fails and leaves the
            // file of the export before as it was.
            const std::string before = listingOfCsv(csv);
            Capture said, problems;
            const int exportStatus = runCommandLine({"export", path, "--to", csv, "--force"},
                                                    CliStreams{said.file(), problems.file(), false});
            int pass = 0;
            if (exportStatus == kExitDone) {
                EXPECT_TRUE(isCommittedState(listingOfCsv(csv), pass)) << "export of run " << run;
                ++exported;
            } else {
                EXPECT_EQ(exportStatus, kExitFailed) << problems.text();
                EXPECT_NE(problems.text().find("changed while it was read"), std::string::npos) << problems.text();
                EXPECT_EQ(listingOfCsv(csv), before);
                ++exportsRefused;
            }
        }
        if (run % 40 == 10) {
            // A report either prints every album of one state or fails and
            // writes no file.
            Capture printed, problems;
            const std::string pdf = dir.file("artists" + std::to_string(run) + ".pdf");
            const int reportStatus =
                runReportCommand({"JUSTARTISTREPORT", path, "--pdf", pdf}, printed.file(), problems.file());
            if (reportStatus == kExitDone) {
                reportLines.insert(printed.text());
            } else {
                EXPECT_EQ(reportStatus, kExitFailed) << problems.text();
                EXPECT_FALSE(std::filesystem::exists(pdf)) << problems.text();
            }
        }
        if (run % 20 == 0) {
            Capture checked, problems;
            const int checkStatus = checkCatalogue(path, false, checked.file(), problems.file());
            EXPECT_TRUE(checkStatus == kExitDone || (checkStatus == kExitFailed && checked.text().empty()))
                << checked.text() << problems.text();
        }
    }
    ::kill(writer, SIGKILL);
    int waited = 0;
    ::waitpid(writer, &waited, 0);
    EXPECT_GT(settled, 0) << "readers settled on no state while the writer ran";
    // Every state has the same albums, so every good report the same pages.
    std::set<std::string> pageCounts;
    for (const std::string& line : reportLines) pageCounts.insert(line.substr(0, line.find(" pages")));
    EXPECT_LE(pageCounts.size(), 1u) << "reports of one state each must have as many pages";
    EXPECT_GT(newestPass, 0) << "the writer must have committed while the readers ran";
    // Beside the writer an export may be refused every time on a slow machine
    // (a sanitizer build takes longer over the copy than the writer over a
    // commit); with the writer gone the catalogue holds still, and the export
    // settles on the state it left.
    Capture said, problems;
    EXPECT_EQ(runCommandLine({"export", path, "--to", csv, "--force"}, CliStreams{said.file(), problems.file(), false}),
              kExitDone)
        << problems.text();
    int lastPass = 0;
    EXPECT_TRUE(isCommittedState(listingOfCsv(csv), lastPass)) << "the export after the writer stopped";
    std::printf("%d listings settled (up to pass %d), %d refused; %d exports written, %d refused\n", settled,
                newestPass, refused, exported, exportsRefused);
}

}  // namespace
}  // namespace gl::app

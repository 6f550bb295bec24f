// What the user is told when the operating system refuses a file service:
// each errno injected at an open, a read, a write, a flush and a rename, and
// the error number and text that then reach the desktop's standard warning
// and the command line. No errno may pass for another error (EIO is 5, the
// program's Access Denied; ENOSPC is 28, an unknown error).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/cli_tool.h"
#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "messages/standard_warning.h"
#include "platform/os/fault_plan.h"
#include "platform/os/os_file.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"
#include "tests/support/captured_stream.h"

namespace gl::app {
namespace {

using os::FaultPlan;

using gl::testing::Capture;

enum class Phase { Open, Read, Write, Flush, Rename };

const char* nameOf(Phase phase) {
    switch (phase) {
    case Phase::Open: return "open";
    case Phase::Read: return "read";
    case Phase::Write: return "write";
    case Phase::Flush: return "flush";
    case Phase::Rename: return "rename";
    }
    return "";
}

// One errno and what the user must see for it: the program's number and the
// words of its text ("{path}" stands for the failing file).
struct Expected {
    int err;
    int code;
    std::string text;
};

const Expected kErrors[] = {
    {EACCES, 5, "Access Denied"},
    {EPERM, 5, "Access Denied"},
    {EROFS, 19, "Read-Only File System: {path} is on a disk that cannot be written"},
    {ENOSPC, 39, "Disk Full: no space left on the disk for {path}"},
    {EDQUOT, 39, "Disk Full: no space left on the disk for {path}"},
    {EIO, 1117, "I/O Error: the disk reported an error reading or writing {path}"},
    {EMFILE, 4, "Too Many Open Files"},
    {ENAMETOOLONG, 206, "Name Too Long: the system refuses a name as long as {path}"},
    {EPROTO, 10000 + EPROTO, "System Error " + std::to_string(EPROTO) + ": Protocol error ({path})"},
};

std::string withPath(std::string text, const std::string& path) {
    const auto at = text.find("{path}");
    if (at != std::string::npos) text.replace(at, 6, path);
    return text;
}

class SystemErrorsTest : public ::testing::Test {
protected:
    SystemErrorsTest() {
        catalogue = dir.file("Jazz.GRV");
        std::ofstream(dir.file("Jazz.csv"), std::ios::binary)
            << "\"\"\r\n\"Blue Train\",\"\",1.00\r\n\"Kind of Blue\"\r\n";
        EXPECT_EQ(runCli({"import", dir.file("Jazz.csv")}, nullptr), kExitDone) << err->text();
    }
    int runCli(std::vector<std::string> args, FaultPlan* faults) {
        out = std::make_unique<Capture>();
        err = std::make_unique<Capture>();
        CliStreams streams{out->file(), err->file(), false};
        streams.faults = faults;
        return runCommandLine(args, streams);
    }
    // Arms the plan to fail the first event of the phase with `err` (a read:
    // the last read of an export, a page of the catalogue).
    void arm(FaultPlan& plan, Phase phase, int error, std::uint64_t lastRead) {
        switch (phase) {
        case Phase::Open: plan.failOpen(1, error); break;
        case Phase::Read: plan.failRead(lastRead, FaultPlan::Effect::Fail, error); break;
        case Phase::Write: plan.failWrite(1, FaultPlan::Effect::Fail, error); break;
        case Phase::Flush: plan.failFlush(1, error); break;
        case Phase::Rename: plan.failRename(1, error); break;
        }
    }

    gl::testing::TempDir dir;
    std::string catalogue;
    std::unique_ptr<Capture> out, err;
};

TEST_F(SystemErrorsTest, TheCommandLineNamesEachRefusalWithItsPath) {
    const std::string target = dir.file("Jazz.CSV");
    std::ofstream(target, std::ios::binary) << "\"Earlier\"\r\n";
    FaultPlan dryRun;
    ASSERT_EQ(runCli({"export", catalogue, "--force"}, &dryRun), kExitDone) << err->text();
    // The export's very last read is the look at the catalogue's header that
    // tells it no commit came in meanwhile; the one before it is the last
    // page of the catalogue.
    const std::uint64_t lastRead = dryRun.reads() - 1;
    std::ofstream(target, std::ios::binary) << "\"Earlier\"\r\n";

    for (const Phase phase : {Phase::Open, Phase::Read, Phase::Write, Phase::Flush, Phase::Rename}) {
        for (const Expected& e : kErrors) {
            const std::string what = std::string(nameOf(phase)) + " errno " + std::to_string(e.err);
            FaultPlan plan;
            arm(plan, phase, e.err, lastRead);
            EXPECT_EQ(runCli({"export", catalogue, "--force"}, &plan), kExitFailed) << what;
            // The source is read, the target written: the path is the one
            // of the file that failed.
            const bool sourceFailed = phase == Phase::Open || phase == Phase::Read;
            const std::string path = sourceFailed ? catalogue : target;
            std::string expected = withPath(e.text, path) + " (" + std::to_string(e.code) + ")";
            if (phase == Phase::Read) {
                // A refused page read damages the table (error 90, status
                // 2277); the words are still the system's.
                std::string words = withPath(e.text, catalogue);
                expected = "File System Error: " + words + " 2277 (90)";
            }
            EXPECT_EQ(err->text(), "grooveledger: " + path + ": " + expected + "\n") << what;
            std::ifstream kept(target, std::ios::binary);
            std::string line;
            std::getline(kept, line);
            EXPECT_EQ(line, "\"Earlier\"\r") << what << ": the earlier export must stay whole";
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3)
        << "no temporary file stays behind";
}

// The desktop's path: the catalogue worked through the operations, and the
// standard warning that reports the failure.
TEST_F(SystemErrorsTest, TheStandardWarningDescribesEachRefusal) {
    for (const Phase phase : {Phase::Open, Phase::Read, Phase::Write, Phase::Flush, Phase::Rename}) {
        for (const Expected& e : kErrors) {
            const std::string what = std::string(nameOf(phase)) + " errno " + std::to_string(e.err);
            FaultPlan plan;
            os::FileSystem files(&plan);
            storage::TpsFileKind kind(files);
            storage::FileOps ops;
            catalog::AlbumRecord MOV{};
            std::string name = catalogue;
            storage::FileDeclaration SHELFWRIGHT = catalog::makeAlbumDeclaration(
                {"SHELFWRIGHT", "MOV", std::span<const char>(name.data(), name.size()), &MOV, &kind, true, false});
            const std::string copy = dir.file("Copy.grv");
            std::string failingPath = catalogue;
            if (phase == Phase::Open) {
                plan.failOpen(1, e.err);
                ops.OPEN(SHELFWRIGHT);
            } else {
                ops.OPEN(SHELFWRIGHT);
                ASSERT_EQ(ops.ERRORCODE(), 0) << what;
                switch (phase) {
                case Phase::Read:
                    plan.failRead(plan.reads() + 1, FaultPlan::Effect::Fail, e.err);
                    ops.SET(SHELFWRIGHT);
                    ops.NEXT(SHELFWRIGHT);
                    break;
                case Phase::Write:
                case Phase::Flush:
                    if (phase == Phase::Write) plan.failWrite(plan.writes() + 1, FaultPlan::Effect::Fail, e.err);
                    if (phase == Phase::Flush) plan.failFlush(plan.flushes() + 1, e.err);
                    MOV.clear();
                    MOV.TITLE.set("Giant Steps");
                    ops.ADD(SHELFWRIGHT);
                    break;
                default:
                    // Save As copies the closed catalogue to its new name.
                    ops.CLOSE(SHELFWRIGHT);
                    plan.failRename(1, e.err);
                    ops.COPY(SHELFWRIGHT, copy);
                    failingPath = catalogue;
                    break;
                }
            }
            const int code = phase == Phase::Read ? 90 : e.code;
            EXPECT_EQ(ops.ERRORCODE(), code) << what;
            std::string description = withPath(e.text, failingPath) + " (" + std::to_string(e.code) + ")";
            if (phase == Phase::Read) description = withPath(e.text, failingPath) + " (2277)";
            messages::Warning warning;
            ASSERT_TRUE(messages::describeWarning(ops.errors(), 30, catalogue, {}, warning));
            EXPECT_EQ(warning.box.text,
                      "File (" + catalogue + ") could not be opened.  Error: " + description.substr(0, 150) + ".")
                << what;
            if (SHELFWRIGHT.state & storage::kOpen) ops.CLOSE(SHELFWRIGHT);
            EXPECT_FALSE(std::filesystem::exists(copy)) << what;
        }
    }
}

}  // namespace
}  // namespace gl::app

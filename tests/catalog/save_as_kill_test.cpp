// Save As copies the catalogue onto the chosen file with COPY. A program
// killed at any moment of that copy leaves the chosen file either as it was
// or as the complete copy: the copy is written beside it and renamed over it
// only when complete.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog/startup_catalogue.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"

namespace gl::catalog {
namespace {

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A catalogue of albums whose song lists do not compress: some megabytes, so
// that a copy takes a moment a kill can fall into.
void writeBigCatalogue(const std::string& path) {
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    ProgramState state;
    state.SHELFWRIGHTFILE.set(path);
    storage::FileDeclaration file = makeShelfwright(state, &kind);
    storage::FileOps ops;
    ops.CREATE(file);
    ops.OPEN(file, storage::kProgramOpenMode);
    ops.STREAM(file);
    std::mt19937 random(7);
    state.MOV.clear();
    ops.ADD(file);
    for (int n = 1; n <= 600 && ops.ERRORCODE() == 0; ++n) {
        state.MOV.clear();
        state.MOV.TITLE.set("Album " + std::to_string(n));
        std::string songs(4000, ' ');
        for (char& c : songs) c = static_cast<char>('a' + random() % 26);
        state.MOV.SONGS.set(songs);
        state.MOV.BUILDKEYS();
        ops.ADD(file);
    }
    ops.CLOSE(file);
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
}

// Waits until the child ends by itself or `micros` have passed, then kills
// it if it is still running; the child's status is in `status`.
void killAfter(pid_t child, std::chrono::microseconds micros, int& status) {
    const auto until = std::chrono::steady_clock::now() + micros;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(child, &status, WNOHANG) == child) return;
        ::usleep(200);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

TEST(SaveAsKillTest, AKilledCopyLeavesTheOldFileOrTheWholeCopy) {
    gl::testing::TempDir dir;
    const std::string source = dir.file("Jazz.grv");
    const std::string chosen = dir.file("Copy.grv");
    writeBigCatalogue(source);
    const std::string whole = contentsOf(source);
    const std::string old = "an earlier file under the chosen name";
    int oldKept = 0, copied = 0;
    // Sixteen kills spread over the first 24 ms of the copy; on a machine so
    // busy that no copy finished by then, the kills come later and later
    // (doubling, up to half a minute) until one has.
    int run = 0;
    for (; run < 16 || (copied == 0 && run < 27); ++run) {
        std::ofstream(chosen, std::ios::binary | std::ios::trunc) << old;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Save As closes the catalogue, then copies it.
            os::FileSystem files;
            storage::TpsFileKind kind(files);
            ProgramState state;
            state.SHELFWRIGHTFILE.set(source);
            storage::FileDeclaration file = makeShelfwright(state, &kind);
            storage::FileOps ops;
            ::_exit(ops.COPY(file, chosen) == 0 ? 0 : 1);
        }
        const auto delay =
            run < 16 ? std::chrono::microseconds(run * 1500) : std::chrono::microseconds(24000) * (1 << (run - 16));
        int status = 0;
        killAfter(child, delay, status);
        const std::string left = contentsOf(chosen);
        if (left == old) {
            ++oldKept;
        } else {
            EXPECT_EQ(left.size(), whole.size()) << "run " << run << " left a cut copy";
            EXPECT_TRUE(left == whole) << "run " << run;
            ++copied;
        }
    }
    std::printf("%d copies under a kill: %d left the old file, %d the whole copy\n", run, oldKept, copied);
    EXPECT_GT(copied, 0) << "no copy was finished: the kills all came too early to show anything";
}

}  // namespace
}  // namespace gl::catalog

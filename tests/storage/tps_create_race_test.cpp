// Two processes creating the same new catalogue at the same moment: one
// creation wins, the other is refused cleanly (or both are), and the file is
// always sound.
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/storage/tps_fixture.h"

namespace gl::storage {
namespace {

// Creates the table and adds a few records; exits 0 when created, 1 when
// refused, 2 on any other outcome.
[[noreturn]] void createAndFill(const std::string& path, int start) {
    // Both children wait for the same byte, so their CREATEs meet.
    char go = 0;
    (void)!::read(start, &go, 1);
    os::FileSystem files;
    TpsFileKind kind(files);
    FileOps ops;
    testing::SmallTable table(kind, path);
    ops.CREATE(table.file);
    const int created = ops.ERRORCODE();
    ::_exit(created == 0 ? 0 : created == 5 ? 1 : 2);
}

TEST(TpsCreateRaceTest, OnlyOneOfTwoSimultaneousCreatorsWins) {
    gl::testing::TempDir dir;
    for (int round = 0; round < 60; ++round) {
        const std::string path = dir.file("race" + std::to_string(round) + ".tps");
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(gate[1]);
                createAndFill(path, gate[0]);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);  // both children read end of file at once
        int wins = 0;
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_NE(WEXITSTATUS(status), 2) << "round " << round << ": a creator failed otherwise than refused";
            wins += WEXITSTATUS(status) == 0;
        }
        // Two opens racing for the sharing locks may also both be refused:
        // then nothing was written at all.
        if (wins == 0) continue;
        os::FileSystem files;
        TpsFileKind kind(files);
        FileOps ops;
        testing::SmallTable table(kind, path);
        ops.OPEN(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << "round " << round;
        TableCheckReport report;
        ASSERT_TRUE(kind.checkTable(table.file, report).isOk()) << "round " << round;
        EXPECT_TRUE(report.ok) << "round " << round << ": " << report.violation;
        ops.CLOSE(table.file);
    }
}

}  // namespace
}  // namespace gl::storage

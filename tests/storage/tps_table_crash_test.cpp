// Crash consistency of table operations: a transaction of ADD, PUT and
// DELETE, and a BUILDfile over 3,000 appended records, are run again and
// again with a simulated crash at a write (before it, and torn in half).
// After each crash the table must open, the file must pass its integrity
// check, and every key must hold exactly the entries its data records call
// for; the transaction must show either all of its changes or none.
#include <filesystem>

#include "platform/os/fault_plan.h"
#include "tests/storage/tps_fixture.h"

namespace gl::storage::testing {
namespace {

using Event = os::FaultPlan::Event;

constexpr int kBaseRecords = 20;
constexpr int kAppended = 3000;

// Bytes written before each write of a run, and that write's size.
struct WritePoint {
    std::uint64_t start = 0;
    std::size_t size = 0;
};

std::vector<WritePoint> writePoints(const os::FaultPlan& plan) {
    std::vector<WritePoint> points;
    std::uint64_t bytes = 0;
    for (const auto& e : plan.events()) {
        if (e.event != Event::Write) continue;
        points.push_back(WritePoint{bytes, e.bytes});
        bytes += e.bytes;
    }
    return points;
}

std::vector<std::string> titlesInRecordOrder(FileOps& ops, SmallTable& t) {
    std::vector<std::string> titles;
    ops.SET(t.file);
    for (ops.NEXT(t.file); ops.ERRORCODE() == 0; ops.NEXT(t.file)) titles.push_back(t.title());
    return titles;
}

class TpsTableCrashTest : public ::testing::Test {
protected:
    gl::testing::TempDir dir;

    // The transaction every run makes: one ADD, one PUT, one DELETE.
    static void transaction(FileOps& ops, SmallTable& t) {
        ops.LOGOUT(1, {&t.file});
        t.set("added", 1000, 3, "new");
        ops.ADD(t.file);
        ops.GET(t.file, 3);
        t.set("changed", 2000, 4, "chg");
        ops.PUT(t.file);
        ops.GET(t.file, 5);
        ops.DELETE(t.file);
        ops.COMMIT();
    }

    // Creates the base file of the transaction runs.
    void makeTransactionBase(const std::string& path) {
        os::FileSystem fs;
        TpsFileKind kind(fs);
        FileOps ops;
        SmallTable t(kind, path);
        ops.CREATE(t.file);
        ops.OPEN(t.file);
        for (int i = 0; i < kBaseRecords; ++i) {
            t.set("base" + std::to_string(i), i, static_cast<std::uint8_t>(i % 3), "cat" + std::to_string(i % 4));
            ops.ADD(t.file);
        }
        ops.CLOSE(t.file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
    }

    void makeAppendedBase(const std::string& path) {
        os::FileSystem fs;
        TpsFileKind kind(fs);
        FileOps ops;
        SmallTable t(kind, path);
        ops.CREATE(t.file);
        ops.OPEN(t.file);
        ops.STREAM(t.file);
        for (int i = 0; i < kAppended; ++i) {
            t.set("rec" + std::to_string(i * 7919 % kAppended), i, static_cast<std::uint8_t>(i % 5),
                  "c" + std::to_string(i % 9));
            ops.APPEND(t.file);
        }
        ops.CLOSE(t.file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
    }

    // Runs `work` on a copy of `base` through file services with `plan`.
    template <typename Work>
    void runOnCopy(const std::string& base, const std::string& path, os::FaultPlan& plan, Work work) {
        std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
        os::FileSystem fs(&plan);
        TpsFileKind kind(fs);
        FileOps ops;
        SmallTable t(kind, path);
        ops.OPEN(t.file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
        work(ops, t);
    }

    // Opens the file after a crash and checks it; returns the titles.
    std::vector<std::string> reopenAndCheck(const std::string& path, const std::string& what) {
        os::FileSystem fs;
        TpsFileKind kind(fs);
        FileOps ops;
        SmallTable t(kind, path);
        ops.OPEN(t.file);
        EXPECT_EQ(ops.ERRORCODE(), 0) << what << ": " << ops.ERROR() << " " << ops.FILEERRORCODE();
        if (ops.ERRORCODE() != 0) return {};
        TableCheckReport report;
        const tps::TpsStatus status = kind.checkTable(t.file, report);
        EXPECT_TRUE(status.isOk()) << what;
        EXPECT_TRUE(report.ok) << what << ": " << report.violation;
        return titlesInRecordOrder(ops, t);
    }
};

TEST_F(TpsTableCrashTest, TransactionIsAllOrNothingAtEveryWrite) {
    const std::string base = dir.file("base.tps");
    makeTransactionBase(base);
    const std::string path = dir.file("run.tps");
    os::FaultPlan clean;
    runOnCopy(base, path, clean, transaction);
    const std::vector<std::string> after = reopenAndCheck(path, "clean run");
    std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
    const std::vector<std::string> before = reopenAndCheck(path, "base");
    ASSERT_NE(before, after);

    const std::vector<WritePoint> points = writePoints(clean);
    ASSERT_GT(points.size(), 3u);
    int runs = 0;
    for (const WritePoint& point : points) {
        for (const std::size_t tear : {std::size_t{0}, point.size / 2}) {
            os::FaultPlan plan;
            plan.crashAfterBytes(point.start + tear);
            runOnCopy(base, path, plan, transaction);
            ASSERT_TRUE(plan.crashed());
            const std::string what = "crash at byte " + std::to_string(point.start + tear);
            const std::vector<std::string> seen = reopenAndCheck(path, what);
            EXPECT_TRUE(seen == before || seen == after) << what;
            ++runs;
        }
    }
    EXPECT_GT(runs, 6);
}

TEST_F(TpsTableCrashTest, BuildOfAppendedRecordsSurvivesACrashAnywhere) {
    const std::string base = dir.file("appended.tps");
    makeAppendedBase(base);
    const std::string path = dir.file("build.tps");
    auto build = [](FileOps& ops, SmallTable& t) { ops.BUILD(t.file); };
    os::FaultPlan clean;
    runOnCopy(base, path, clean, build);
    reopenAndCheck(path, "clean build");
    const std::vector<WritePoint> points = writePoints(clean);
    ASSERT_GT(points.size(), 10u);
    // Every write would take minutes; an even spread of 40 points, torn and
    // whole, covers the interim commits of the build and its last one.
    const std::size_t stride = std::max<std::size_t>(1, points.size() / 40);
    int crashes = 0;
    for (std::size_t i = 0; i < points.size(); i += stride) {
        for (const std::size_t tear : {std::size_t{0}, points[i].size / 2}) {
            os::FaultPlan plan;
            plan.crashAfterBytes(points[i].start + tear);
            runOnCopy(base, path, plan, build);
            crashes += plan.crashed() ? 1 : 0;
            const std::vector<std::string> seen =
                reopenAndCheck(path, "build crash at write " + std::to_string(i) + " tear " + std::to_string(tear));
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(kAppended));
        }
    }
    EXPECT_GE(crashes, 40);
}

}  // namespace
}  // namespace gl::storage::testing

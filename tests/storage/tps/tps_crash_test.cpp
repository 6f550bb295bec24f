// Crash consistency: the workload is run again and again with a crash at
// every write (before it, and torn in the middle) and at every flush of every
// commit, and with write and flush failures; after each, the file must pass
// the integrity check and hold the last committed state, or the new one when
// the crash came after the commit's durable point. A last test kills a child
// process at random moments of its commits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "tests/storage/tps/tps_workload.h"
#include "tests/support/temp_dir.h"

namespace gl::tps {
namespace {

using namespace gl::tps::testing;
using Event = os::FaultPlan::Event;

constexpr int kCommits = 6;

// Where each commit's transfers fall, from one run without faults.
struct CommitSpan {
    std::uint64_t firstWrite = 0, lastWrite = 0;  // global write numbers
    std::uint64_t durableWrite = 0;               // the header write of step 7
    std::uint64_t firstFlush = 0;
    int flushes = 0;                        // in this commit
    int flushesBeforeDurable = 0;           // of them, before the durable write
    std::vector<std::uint64_t> writeStart;  // bytes written before each write
    std::vector<std::size_t> writeSize;
    std::vector<std::uint64_t> writeOffset;
};

std::vector<CommitSpan> measure(const std::string& path, bool incompressible) {
    os::FaultPlan plan;
    Opened o(path, kReadWriteDenyWrite, &plan);
    std::vector<CommitSpan> spans;
    std::uint64_t writes = 0, flushes = 0, bytes = 0;
    std::size_t seen = 0;
    for (int c = 0; c < kCommits; ++c) {
        EXPECT_TRUE(runCommit(*o.file, c, incompressible).isOk());
        CommitSpan span;
        // The durable write is the header written at 0 after the log (page
        // writes, then a flush) has reached the disk.
        bool pagesWritten = false, logFlushed = false;
        for (; seen < plan.events().size(); ++seen) {
            const auto& e = plan.events()[seen];
            if (e.event == Event::Write) {
                ++writes;
                if (span.firstWrite == 0) span.firstWrite = writes;
                span.lastWrite = writes;
                if (e.offset != 0) pagesWritten = true;
                if (logFlushed && e.offset == 0 && span.durableWrite == 0) span.durableWrite = writes;
                span.writeStart.push_back(bytes);
                span.writeSize.push_back(e.bytes);
                span.writeOffset.push_back(e.offset);
                bytes += e.bytes;
            } else if (e.event == Event::Flush) {
                ++flushes;
                if (span.firstFlush == 0) span.firstFlush = flushes;
                ++span.flushes;
                if (span.durableWrite == 0) ++span.flushesBeforeDurable;
                if (pagesWritten) logFlushed = true;
            }
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

// Runs the workload until the plan crashes; returns the commit in progress.
int runUntilCrash(const std::string& path, os::FaultPlan& plan, bool incompressible) {
    Opened o(path, kReadWriteDenyWrite, &plan);
    for (int c = 0; c < kCommits; ++c) {
        (void)runCommit(*o.file, c, incompressible);
        if (plan.crashed()) return c;
    }
    return kCommits;
}

// Reopens for writing and compares with the accepted states.
void expectRecovered(const std::string& path, const std::vector<const Model*>& accepted, const std::string& what) {
    Opened o(path);
    ASSERT_TRUE(o.status.isOk()) << what << ": open " << o.status.errorCode() << "/" << o.status.internalStatus();
    const auto records = stateOf(*o.file);
    bool matched = false;
    for (const Model* m : accepted) matched = matched || records == modelRecords(*m);
    EXPECT_TRUE(matched) << what << ": " << records.size() << " records";
    TpsCheckReport report;
    ASSERT_TRUE(checkFile(*o.file, report).isOk());
    EXPECT_TRUE(report.ok) << what << ": " << report.violation;
}

// Parameter: whether the workload's records are incompressible. With
// incompressible records, deletes free slots at the top of the page area
// before the commit that places new pages there: those pages must still go
// through the log, as the committed state owns those slots until step 7.
class TpsCrashTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        spans = measure(dir.file("measure.grv"), GetParam());
        states = workloadStates(kCommits, GetParam());
    }
    gl::testing::TempDir dir;
    std::vector<CommitSpan> spans;
    std::vector<Model> states;
};

TEST_P(TpsCrashTest, CrashAtEveryWriteLeavesOldOrNewState) {
    int runs = 0;
    for (int c = 0; c < kCommits; ++c) {
        const CommitSpan& span = spans[c];
        ASSERT_NE(span.durableWrite, 0u);
        for (std::uint64_t w = span.firstWrite; w <= span.lastWrite; ++w) {
            const std::size_t i = w - span.firstWrite;
            // A write of the header at offset 0 is one disk sector and is
            // taken as atomic; every other write is also torn in half.
            std::vector<std::size_t> tears{0};
            if (span.writeOffset[i] != 0) tears.push_back(span.writeSize[i] / 2);
            for (std::size_t tear : tears) {
                const std::string path = dir.file("w" + std::to_string(runs++) + ".grv");
                os::FaultPlan plan;
                plan.crashAfterBytes(span.writeStart[i] + tear);
                ASSERT_EQ(runUntilCrash(path, plan, GetParam()), c);
                std::vector<const Model*> accepted;
                if (w <= span.durableWrite) accepted.push_back(&states[c]);
                if (w >= span.durableWrite) accepted.push_back(&states[c + 1]);
                expectRecovered(path, accepted, "commit " + std::to_string(c) + " write " + std::to_string(w));
                std::remove(path.c_str());
            }
        }
    }
    EXPECT_GT(runs, 50);
}

TEST_P(TpsCrashTest, CrashAtEveryFlushLeavesOldOrNewState) {
    for (int c = 0; c < kCommits; ++c) {
        ASSERT_GE(spans[c].flushes, 4);
        for (int j = 0; j < spans[c].flushes; ++j) {
            const std::string path = dir.file("f" + std::to_string(c) + "_" + std::to_string(j) + ".grv");
            os::FaultPlan plan;
            plan.crashAtFlush(spans[c].firstFlush + static_cast<std::uint64_t>(j));
            ASSERT_EQ(runUntilCrash(path, plan, GetParam()), c);
            // A crash at the flush after the durable write undoes that write
            // too: the commit is durable only from the flush after it.
            const bool old = j <= spans[c].flushesBeforeDurable;
            expectRecovered(path, {&states[old ? c : c + 1]},
                            "commit " + std::to_string(c) + " flush " + std::to_string(j + 1));
        }
    }
}

TEST_P(TpsCrashTest, FailedWritesReportTheErrorAndKeepTheRightState) {
    for (int c = 0; c < kCommits; ++c) {
        const CommitSpan& span = spans[c];
        for (std::uint64_t w = span.firstWrite; w <= span.lastWrite; ++w) {
            for (auto effect : {os::FaultPlan::Effect::Fail, os::FaultPlan::Effect::Short}) {
                const std::string path = dir.file("e.grv");
                std::remove(path.c_str());
                const std::string what = "commit " + std::to_string(c) + " write " + std::to_string(w);
                // Before the durable point the commit is forgotten, after it
                // the next access completes it; the durable write itself may
                // have reached the disk or not.
                std::vector<const Model*> accepted;
                if (w <= span.durableWrite) accepted.push_back(&states[c]);
                if (w >= span.durableWrite) accepted.push_back(&states[c + 1]);
                std::vector<TpsRecord> seen;
                {
                    os::FaultPlan plan;
                    plan.failWrite(w, effect, 28);
                    Opened o(path, kReadWriteDenyWrite, &plan);
                    for (int k = 0; k < c; ++k) ASSERT_TRUE(runCommit(*o.file, k, GetParam()).isOk());
                    const TpsStatus s = runCommit(*o.file, c, GetParam());
                    EXPECT_EQ(s.errorCode(), effect == os::FaultPlan::Effect::Fail ? os::kDiskFull : kErrorAccessDenied)
                        << what;
                    seen = stateOf(*o.file);
                }
                expectRecovered(path, accepted, what);
                Opened again(path);
                EXPECT_EQ(stateOf(*again.file), seen) << what << ": the program saw another state";
            }
        }
    }
}

TEST_P(TpsCrashTest, FailedFlushBeforeTheDurablePointKeepsThePreviousState) {
    const std::string path = dir.file("flush.grv");
    {
        os::FaultPlan plan;
        plan.failFlush(spans[2].firstFlush, 28);
        Opened o(path, kReadWriteDenyWrite, &plan);
        ASSERT_TRUE(runCommit(*o.file, 0, GetParam()).isOk());
        ASSERT_TRUE(runCommit(*o.file, 1, GetParam()).isOk());
        EXPECT_EQ(runCommit(*o.file, 2, GetParam()).errorCode(), os::kDiskFull);
        EXPECT_EQ(stateOf(*o.file), modelRecords(states[2]));
        ASSERT_TRUE(runCommit(*o.file, 2, GetParam()).isOk());  // the same work again succeeds
    }
    expectRecovered(path, {&states[3]}, "after retry");
}

// Records that half compress, each smaller than the one before, added one
// per commit: each new page's class lies below the populated ones, so the
// regions above must move to make room, leaving gaps for the close to pack.
TpsRecord shrinkingRecord(int i) {
    Bytes b = bytesOf("z" + std::to_string(i));
    const std::size_t size = 9000 - 1700 * static_cast<std::size_t>(i);
    for (std::size_t k = 0; b.size() < size; ++k)
        b.push_back(k % 16 < 8 ? static_cast<std::uint8_t>('a' + k % 8) : ' ');
    return TpsRecord(std::move(b), 2);
}

// Regions moving to make room, then the close packing them in passes that
// each commit: a crash at any write (whole or torn) or flush of either
// leaves the state before or after the commit in progress, in a file that
// passes the check.
TEST_P(TpsCrashTest, CrashAnywhereWhileRegionsMoveOrCloseLeavesACommittedState) {
    constexpr int kWorkload = 6;
    constexpr int kShrinking = 5;
    // states[i]: before step i; steps are the shrinking commits, then the close.
    std::vector<Model> states{workloadStates(kWorkload, GetParam()).back()};
    for (int i = 0; i < kShrinking; ++i) {
        Model next = states.back();
        const TpsRecord r = shrinkingRecord(i);
        next[Bytes(r.key().begin(), r.key().end())] = r;
        states.push_back(std::move(next));
    }
    states.push_back(states.back());
    // Runs everything until a transfer fails; returns the step it failed in.
    auto run = [&](const std::string& path, os::FaultPlan& plan, std::vector<std::size_t>* stepStarts) {
        Opened o(path, kReadWriteDenyWrite, &plan);
        for (int c = 0; c < kWorkload; ++c) EXPECT_TRUE(runCommit(*o.file, c, GetParam()).isOk());
        for (int i = 0; i <= kShrinking; ++i) {
            if (stepStarts) stepStarts->push_back(plan.events().size());
            TpsStatus s;
            if (i < kShrinking) {
                s = o.file->insert(shrinkingRecord(i));
                if (s.isOk()) s = o.file->commit();
            } else {
                s = o.file->truncateToEnd();
            }
            if (!s.isOk() || plan.crashed()) return i;
        }
        if (stepStarts) stepStarts->push_back(plan.events().size());
        return kShrinking + 1;
    };
    struct Point {
        std::uint64_t bytes;  // crash once this many bytes are written
        std::uint64_t flush;  // or at this flush
        int step;
    };
    std::vector<Point> points;
    {
        os::FaultPlan plan;
        std::vector<std::size_t> stepStarts;
        ASSERT_EQ(run(dir.file("moves.grv"), plan, &stepStarts), kShrinking + 1);
        std::uint64_t bytes = 0, flushes = 0;
        int step = -1;
        for (std::size_t i = 0; i < plan.events().size(); ++i) {
            while (step + 1 < static_cast<int>(stepStarts.size()) &&
                   i >= stepStarts[static_cast<std::size_t>(step + 1)])
                ++step;
            const auto& e = plan.events()[i];
            if (e.event == Event::Write) {
                if (step >= 0 && step <= kShrinking) {
                    points.push_back({bytes, 0, step});
                    if (e.offset != 0) points.push_back({bytes + e.bytes / 2, 0, step});
                }
                bytes += e.bytes;
            } else if (e.event == Event::Flush) {
                ++flushes;
                if (step >= 0 && step <= kShrinking) points.push_back({0, flushes, step});
            }
        }
        Opened closed(dir.file("moves.grv"));
        EXPECT_EQ(stateOf(*closed.file), modelRecords(states.back()));
        expectSound(*closed.file);
        std::uint32_t end = 0;
        ASSERT_TRUE(closed.file->endOfPageArea(end).isOk());
        EXPECT_EQ(fileBytes(dir.file("moves.grv")).size(), end);
    }
    // The close has gaps to pack, so it moves pages.
    const auto closing =
        std::count_if(points.begin(), points.end(), [](const Point& p) { return p.step == kShrinking; });
    ASSERT_GT(closing, 12);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& point = points[i];
        const std::string path = dir.file("m" + std::to_string(i) + ".grv");
        os::FaultPlan plan;
        if (point.flush != 0) {
            plan.crashAtFlush(point.flush);
        } else {
            plan.crashAfterBytes(point.bytes);
        }
        EXPECT_EQ(run(path, plan, nullptr), point.step);
        const std::size_t s = static_cast<std::size_t>(point.step);
        expectRecovered(path, {&states[s], &states[s + 1]},
                        "step " + std::to_string(point.step) + (point.flush ? " flush " : " byte ") +
                            std::to_string(point.flush ? point.flush : point.bytes));
        std::remove(path.c_str());
    }
}

// A file built under a temporary name defers its flushes: its commits ask
// for none, the close for one. The writes still come in the commits' order,
// so a process that dies at any write (the disk keeping every write before
// it, as it does when only the process ends) leaves a committed state.
TEST_P(TpsCrashTest, DeferredFlushesLeaveOneFlushAndKeepCommitsInOrder) {
    auto run = [&](const std::string& path, os::FaultPlan& plan) {
        Opened o(path, kReadWriteDenyWrite, &plan);
        EXPECT_TRUE(o.file->deferFlushes(true).isOk());
        for (int c = 0; c < kCommits; ++c) {
            if (!runCommit(*o.file, c, GetParam()).isOk() || plan.crashed()) return c;
        }
        EXPECT_EQ(plan.flushes(), 0u);
        if (!o.file->truncateToEnd().isOk() || plan.crashed()) return kCommits;
        EXPECT_EQ(plan.flushes(), 1u);
        return kCommits + 1;
    };
    std::vector<std::pair<std::uint64_t, int>> points;  // bytes written before a write, commit in progress
    {
        os::FaultPlan plan;
        std::vector<std::size_t> commitEnds;
        Opened o(dir.file("deferred.grv"), kReadWriteDenyWrite, &plan);
        ASSERT_TRUE(o.file->deferFlushes(true).isOk());
        std::uint64_t bytes = 0;
        std::size_t seen = 0;
        for (int c = 0; c <= kCommits; ++c) {
            ASSERT_TRUE((c < kCommits ? runCommit(*o.file, c, GetParam()) : o.file->truncateToEnd()).isOk());
            for (; seen < plan.events().size(); ++seen) {
                const auto& e = plan.events()[seen];
                if (e.event != Event::Write) continue;
                points.emplace_back(bytes, c);
                bytes += e.bytes;
            }
        }
        EXPECT_EQ(plan.flushes(), 1u);
    }
    for (std::size_t i = 0; i < points.size(); i += 3) {
        const auto [bytes, commit] = points[i];
        const std::string path = dir.file("d" + std::to_string(i) + ".grv");
        os::FaultPlan plan;
        plan.crashAfterBytes(bytes);
        EXPECT_EQ(run(path, plan), commit);
        const std::size_t c = static_cast<std::size_t>(std::min(commit, kCommits - 1));
        std::vector<const Model*> accepted{&states[c], &states[c + 1]};
        if (commit == kCommits) accepted = {&states[kCommits]};
        expectRecovered(path, accepted,
                        "deferred, commit " + std::to_string(commit) + " byte " + std::to_string(bytes));
        std::remove(path.c_str());
    }
}

// A build of records in key order that fill some thirty classes (or, blank
// padded, some fifteen) spreads its regions out once it holds 4 MiB: the
// regions move into the address space far above the pages (holes in the
// file), and the close packs them again. A process dying at any write of
// the commit that spreads them, of the close, or elsewhere leaves a
// committed state that passes the check.
TEST_P(TpsCrashTest, CrashWhileABuildSpreadsItsRegionsLeavesACommittedState) {
    constexpr std::size_t kBuildBytes = 8u << 20;
    constexpr int kPerCommit = 40;
    std::vector<TpsRecord> records;
    {
        std::mt19937 rng(61);
        for (std::size_t bytes = 0; bytes < kBuildBytes;) {
            char key[8];
            std::snprintf(key, sizeof key, "s%05zu", records.size());
            Bytes b = bytesOf(key);
            const std::size_t random = GetParam() ? 200 + rng() % 8000 : 100 + rng() % 4000;
            for (std::size_t i = 0; i < random; ++i) b.push_back(static_cast<std::uint8_t>(rng()));
            if (!GetParam()) b.insert(b.end(), rng() % 6000, ' ');
            bytes += random;
            records.emplace_back(std::move(b), std::strlen(key));
        }
    }
    const int commits = static_cast<int>((records.size() + kPerCommit - 1) / kPerCommit);
    // Runs the build until a transfer fails; returns the commit it failed
    // in (commits: the close). `spreadAt` learns the commit after which the
    // page area first reaches past 1 GiB.
    auto run = [&](const std::string& path, os::FaultPlan& plan, std::vector<std::size_t>* commitStarts,
                   int* spreadAt) {
        Opened o(path, kReadWriteDenyWrite, &plan);
        EXPECT_TRUE(o.file->deferFlushes(true).isOk());
        for (int c = 0; c <= commits; ++c) {
            if (commitStarts) commitStarts->push_back(plan.events().size());
            TpsStatus s;
            for (std::size_t i = static_cast<std::size_t>(c) * kPerCommit;
                 c < commits && i < std::min(records.size(), static_cast<std::size_t>(c + 1) * kPerCommit) && s.isOk();
                 ++i) {
                s = o.file->insert(records[i]);
            }
            if (s.isOk()) s = c < commits ? o.file->commit() : o.file->truncateToEnd();
            if (!s.isOk() || plan.crashed()) return c;
            std::uint32_t end = 0;
            if (spreadAt && *spreadAt < 0 && o.file->endOfPageArea(end).isOk() && end > (1u << 30)) *spreadAt = c;
        }
        return commits + 1;
    };
    auto expectPrefix = [&](const std::string& path, int commit, const std::string& what) {
        Opened o(path);
        ASSERT_TRUE(o.status.isOk()) << what;
        const auto found = stateOf(*o.file);
        const std::size_t before = std::min(records.size(), static_cast<std::size_t>(commit) * kPerCommit);
        const std::size_t after = std::min(records.size(), static_cast<std::size_t>(commit + 1) * kPerCommit);
        ASSERT_TRUE(found.size() == before + 1 || found.size() == after + 1) << what << ": " << found.size();
        for (std::size_t i = 1; i < found.size(); ++i) ASSERT_EQ(found[i], records[i - 1]) << what << ", record " << i;
        expectSound(*o.file);
    };
    std::vector<std::pair<std::uint64_t, int>> points;  // crash after these bytes, in this commit
    {
        os::FaultPlan plan;
        std::vector<std::size_t> commitStarts;
        int spreadAt = -1;
        ASSERT_EQ(run(dir.file("spread.grv"), plan, &commitStarts, &spreadAt), commits + 1);
        ASSERT_GE(spreadAt, 0) << "the build never spread its regions";
        expectPrefix(dir.file("spread.grv"), commits, "clean run");
        // Every write's start, and its middle (a torn write), by commit.
        std::vector<std::vector<std::uint64_t>> starts(static_cast<std::size_t>(commits + 1));
        std::uint64_t bytes = 0;
        int c = 0;
        for (std::size_t i = 0; i < plan.events().size(); ++i) {
            while (c < commits && i >= commitStarts[static_cast<std::size_t>(c + 1)]) ++c;
            const auto& e = plan.events()[i];
            if (e.event != Event::Write) continue;
            starts[static_cast<std::size_t>(c)].push_back(bytes);
            starts[static_cast<std::size_t>(c)].push_back(bytes + e.bytes / 2);
            bytes += e.bytes;
        }
        auto sample = [&](int commit, std::size_t count) {
            const auto& in = starts[static_cast<std::size_t>(commit)];
            for (std::size_t j = 0; j < count && !in.empty(); ++j)
                points.emplace_back(in[j * in.size() / count], commit);
        };
        sample(spreadAt, 12);
        sample(commits, 12);
        for (int k = 1; k <= 4; ++k) sample(k * commits / 5, 1);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [bytes, commit] = points[i];
        const std::string path = dir.file("s" + std::to_string(i) + ".grv");
        os::FaultPlan plan;
        plan.crashAfterBytes(bytes);
        EXPECT_EQ(run(path, plan, nullptr, nullptr), commit);
        expectPrefix(path, commit, "commit " + std::to_string(commit) + " byte " + std::to_string(bytes));
        std::remove(path.c_str());
    }
}

// The first changed close of a file whose regions lie tight (the packing
// policy's tps_old_placement.tps) lifts every region above the lowest by
// the spare units below it, in passes that each commit, the highest region
// first: a crash at any write of that close (whole or torn) or at any of its
// flushes leaves the records as committed, in a file that passes the check.
TEST(TpsCloseCrashTest, CrashAnywhereWhileATightFileGetsItsSpareUnitsLeavesItsRecords) {
    gl::testing::TempDir dir;
    const char* data = std::getenv("GL_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const Bytes tight = fileBytes(std::string(data) + "/tps_old_placement.tps");
    Model committed;
    // Runs until a transfer fails; returns false when it failed in the close.
    auto run = [&](const std::string& path, os::FaultPlan& plan, std::size_t* closeStart) {
        writeFileBytes(path, tight);
        Opened o(path, kReadWriteDenyWrite, &plan);
        EXPECT_TRUE(o.file->insert(makeRecord("a", 40, 'a')).isOk());
        EXPECT_TRUE(o.file->commit().isOk());
        if (closeStart) *closeStart = plan.events().size();
        return o.file->truncateToEnd().isOk() && !plan.crashed();
    };
    struct Point {
        std::uint64_t bytes;  // crash once this many bytes are written
        std::uint64_t flush;  // or at this flush
    };
    std::vector<Point> points;
    {
        os::FaultPlan plan;
        std::size_t closeStart = 0;
        ASSERT_TRUE(run(dir.file("spread.tps"), plan, &closeStart));
        std::uint64_t bytes = 0, flushes = 0;
        for (std::size_t i = 0; i < plan.events().size(); ++i) {
            const auto& e = plan.events()[i];
            if (e.event == Event::Write) {
                if (i >= closeStart) {
                    points.push_back({bytes, 0});
                    if (e.offset != 0) points.push_back({bytes + e.bytes / 2, 0});
                }
                bytes += e.bytes;
            } else if (e.event == Event::Flush) {
                ++flushes;
                if (i >= closeStart) points.push_back({0, flushes});
            }
        }
        Opened closed(dir.file("spread.tps"));
        for (const TpsRecord& r : allRecords(*closed.file)) {
            if (!r.key().empty()) committed[Bytes(r.key().begin(), r.key().end())] = r;
        }
        EXPECT_GT(committed.size(), 20u);
        expectSound(*closed.file);
    }
    // Eight regions rise, in more than one pass (four flushes each).
    ASSERT_GE(std::count_if(points.begin(), points.end(), [](const Point& p) { return p.flush != 0; }), 2 * 4);
    ASSERT_GT(points.size(), 30u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& point = points[i];
        const std::string path = dir.file("c" + std::to_string(i) + ".tps");
        os::FaultPlan plan;
        if (point.flush != 0) {
            plan.crashAtFlush(point.flush);
        } else {
            plan.crashAfterBytes(point.bytes);
        }
        EXPECT_FALSE(run(path, plan, nullptr));
        expectRecovered(path, {&committed},
                        std::string(point.flush ? "flush " : "byte ") +
                            std::to_string(point.flush ? point.flush : point.bytes));
        std::remove(path.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Records, TpsCrashTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Incompressible" : "BlankPadded"; });

TEST(TpsKillTest, KilledWriterLeavesACommittedState) {
    constexpr int kKills = 8;
    constexpr int kMaxCommits = 400;
    const auto states = workloadStates(kMaxCommits + 1);
    std::mt19937 rng(99);
    gl::testing::TempDir dir;
    for (int round = 0; round < kKills; ++round) {
        const std::string path = dir.file("kill" + std::to_string(round) + ".grv");
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            Opened o(path);
            for (int c = 0; c < kMaxCommits; ++c) {
                if (!runCommit(*o.file, c).isOk()) ::_exit(1);
                const unsigned char done = static_cast<unsigned char>(c % 256);
                if (::write(progress[1], &done, 1) != 1) ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(progress[1]);
        // Let a few commits through, then kill at a random moment.
        unsigned char byte = 0;
        int reported = 0;
        const int wait = 1 + static_cast<int>(rng() % 4);
        while (reported < wait && ::read(progress[0], &byte, 1) == 1) ++reported;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(progress[0], &byte, 1) == 1) ++reported;
        ::close(progress[0]);
        ASSERT_LT(reported, kMaxCommits) << "the child finished before it was killed";
        // `reported` commits are known durable; the next one may be too.
        expectRecovered(path, {&states[reported], &states[reported + 1]}, "kill " + std::to_string(round));
    }
}

}  // namespace
}  // namespace gl::tps

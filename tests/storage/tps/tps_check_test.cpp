/*
 * Checks that the file checker names the right violation and that lookups turn bad reads and bad
 * pages into internal statuses. Most tests build a sound file, close it, change chosen bytes of
 * the raw image and open it again. Each damage keeps the rest of the file consistent enough for
 * the intended check to be the one that reports. The byte offsets used here therefore have to
 * follow the file header and page layout.
 */
#include "storage/tps/tps_check.h"

#include <gtest/gtest.h>

#include "storage/tps/tps_bytes.h"
#include "storage/tps/tps_page.h"
#include "tests/storage/tps/tps_test_support.h"
#include "tests/support/temp_dir.h"

namespace gl::tps {
namespace {

using namespace gl::tps::testing;

// A committed file of a few leaves under a root; the records do not
// compress, so the leaves live in a high region.
void buildFile(const std::string& path) {
    Opened o(path);
    for (int i = 0; i < 12; ++i) {
        Bytes b = bytesOf("k" + std::to_string(10 + i));
        // Neighbouring bytes differ by 7 modulo 256, so the filler has no run of equal bytes to
        // shorten.
        for (int j = 0; j < 6000; ++j) b.push_back(static_cast<std::uint8_t>(j * 7 + i));
        ASSERT_TRUE(o.file->insert(TpsRecord(std::move(b), 3)).isOk());
    }
    ASSERT_TRUE(o.file->truncateToEnd().isOk());
}

// EXPECT is used because ASSERT returns without a value, which a function returning a report
// cannot do. If opening fails, the report keeps its initial state.
TpsCheckReport checkAt(const std::string& path) {
    Opened o(path, kReadDenyNone);
    TpsCheckReport report;
    EXPECT_TRUE(o.status.isOk());
    if (o.status.isOk()) {
        EXPECT_TRUE(checkFile(*o.file, report).isOk());
    }
    return report;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The violation is matched as a substring of the report. A plain function pointer suffices because
// the lambdas capture nothing.
struct Damage {
    const char* name;
    void (*apply)(Bytes& raw);
    const char* violation;
};

void setU32(Bytes& raw, std::size_t at, std::uint32_t v) { putU32(raw, at, v); }
// The root reference counts units of 256 bytes after the 512-byte header: reference 0 is offset
// 0x200, reference 3 is 0x500.
std::uint32_t rootHome(const Bytes& raw) { return getU32(raw, 0x1C) * 256 + 512; }
// Region k starts at the entry in the table at 0x20 and ends at the one in the table at 0x110, so
// equal values mean it is empty. The result is 0 when regions 1 to 59 are all empty.
int highestRegion(const Bytes& raw) {
    for (int k = 59; k >= 1; --k) {
        if (getU32(raw, 0x20 + 4 * k) != getU32(raw, 0x110 + 4 * k)) return k;
    }
    return 0;
}

class TpsCheckTest : public ::testing::TestWithParam<Damage> {};

TEST_P(TpsCheckTest, NamesTheFirstViolation) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("c.grv");
    buildFile(path);
    // The file must pass before it is damaged, otherwise the violation below could come from the
    // builder.
    EXPECT_TRUE(checkAt(path).ok);
    Bytes raw = fileBytes(path);
    GetParam().apply(raw);
    writeFileBytes(path, raw);
    const TpsCheckReport report = checkAt(path);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.violation.find(GetParam().violation), std::string::npos) << report.violation;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, TpsCheckTest,
    ::testing::Values(
        Damage{"estimate", [](Bytes& raw) { putU16(raw, rootHome(raw) + 8, getU16(raw, rootHome(raw) + 8) + 1); },
               "size estimate is wrong"},
        Damage{"extra_slot",
               [](Bytes& raw) {
                   // Makes room for one more page of k units at the end of region k. Only the end
                   // of region k moves, while later regions shift as a whole, and the file grows
                   // by 256 * k bytes to match. The regions still adjoin, which leaves the
                   // unreferenced slot as the fault.
                   const int k = highestRegion(raw);
                   for (int j = k; j <= 59; ++j) {
                       if (j > k) setU32(raw, 0x20 + 4 * j, getU32(raw, 0x20 + 4 * j) + static_cast<std::uint32_t>(k));
                       setU32(raw, 0x110 + 4 * j, getU32(raw, 0x110 + 4 * j) + static_cast<std::uint32_t>(k));
                   }
                   raw.resize(raw.size() + 256 * k, 0);
               },
               "page not reachable from the root"},
        Damage{"overlap",
               [](Bytes& raw) {
                   // Region k - 1 becomes empty but is placed one unit past the start of region k,
                   // so the two overlap.
                   const int k = highestRegion(raw);
                   setU32(raw, 0x110 + 4 * (k - 1), getU32(raw, 0x20 + 4 * k) + 1);
                   setU32(raw, 0x20 + 4 * (k - 1), getU32(raw, 0x20 + 4 * k) + 1);
               },
               "overlaps the one below"},
        Damage{"child_seen_twice", [](Bytes& raw) { setU32(raw, rootHome(raw) + 21, getU32(raw, rootHome(raw) + 17)); },
               "page reached twice"},
        Damage{"home_offset", [](Bytes& raw) { setU32(raw, rootHome(raw), 0); },
               "home offset differs from the page's place"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TpsCheckOrderTest, RecordsOutOfOrderAndWrongSeparatorsAreFound) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("o.grv");
    {
        Opened o(path);
        for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(o.file->insert(makeRecord(k, 5)).isOk());
        ASSERT_TRUE(o.file->truncateToEnd().isOk());
    }
    // Rewrite the single leaf with two records swapped.
    TpsPage page;
    // The empty record comes first, as the tree requires, so the swapped "a" is record 3, counting
    // from 1.
    page.records = {TpsRecord(), makeRecord("b", 5), makeRecord("a", 5), makeRecord("c", 5)};
    // The estimate has to match the new records before the image is built, or the checker could
    // report a wrong size estimate instead of the order.
    page.estimate = page.computeEstimate();
    ASSERT_TRUE(buildPageImage(page).isOk());
    patchPageImage(page);
    Bytes raw = fileBytes(path);
    // The image must fill exactly the space of the old leaf, because the header with its region
    // tables is left as it was.
    ASSERT_EQ(raw.size(), 512u + page.image.size());
    std::copy(page.image.begin(), page.image.end(), raw.begin() + 512);
    writeFileBytes(path, raw);
    EXPECT_EQ(checkAt(path).violation, "records out of order (record 3 of the page at offset 0x200)");

    page.records = {makeRecord("a", 5), makeRecord("b", 5)};
    page.estimate = page.computeEstimate();
    ASSERT_TRUE(buildPageImage(page).isOk());
    patchPageImage(page);
    // Clears the earlier image first, so none of its bytes remain behind the new one if that is
    // shorter.
    std::fill(raw.begin() + 512, raw.end(), 0);
    std::copy(page.image.begin(), page.image.end(), raw.begin() + 512);
    writeFileBytes(path, raw);
    EXPECT_EQ(checkAt(path).violation, "the first record of the tree is not the empty record (offset 0x200)");
}

TEST(TpsReadFaultTest, RefusedAndShortReadsAreInternalStatuses) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("r.grv");
    buildFile(path);
    for (auto [effect, status] : {std::pair{os::FaultPlan::Effect::Fail, kStatusReadRefused},
                                  std::pair{os::FaultPlan::Effect::Short, kStatusShortRead}}) {
        // Declared before the file that holds a pointer to it, so it is destroyed after that file.
        os::FaultPlan plan;
        Opened o(path, kReadDenyNone, &plan);
        ASSERT_TRUE(o.status.isOk());
        // Counting from the reads already made lets opening succeed and hits the first read of the
        // lookup.
        plan.failRead(plan.reads() + 1, effect);
        std::optional<TpsRecord> r;
        EXPECT_EQ(o.file->findExact(bytesOf("k10"), r).internalStatus(), status);
    }
}

TEST(TpsReadFaultTest, DamagedPagesAreInternalStatuses) {
    gl::testing::TempDir dir;
    const std::string path = dir.file("d.grv");
    buildFile(path);
    const Bytes good = fileBytes(path);
    // The first and last cases change fields in the root page itself. The middle one points the
    // root at 0x7FFFFF * 256 + 512 = 0x80000100, far beyond the regions of this small file.
    const struct {
        void (*apply)(Bytes& raw);
        int status;
    } cases[] = {
        {[](Bytes& raw) { putU16(raw, rootHome(raw) + 4, 0x0300); }, kStatusPageSizeMismatch},
        {[](Bytes& raw) { setU32(raw, 0x1C, 0x7FFFFF); }, kStatusNoRegion},
        {[](Bytes& raw) { putU16(raw, rootHome(raw) + 10, getU16(raw, rootHome(raw) + 10) + 1); },
         kStatusEntriesMismatch},
    };
    for (const auto& c : cases) {
        // Each case starts from the sound bytes, so damages do not add up.
        Bytes raw = good;
        c.apply(raw);
        writeFileBytes(path, raw);
        Opened o(path, kReadDenyNone);
        // Opening still succeeds with these damages; they surface once the lookup needs the root
        // page.
        ASSERT_TRUE(o.status.isOk());
        std::optional<TpsRecord> r;
        EXPECT_EQ(o.file->findExact(bytesOf("k10"), r).internalStatus(), c.status);
    }
}

}  // namespace
}  // namespace gl::tps

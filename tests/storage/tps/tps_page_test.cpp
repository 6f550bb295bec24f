/*
 * Builds page images in memory and checks header fields and raw bytes against hand-worked sizes. A
 * page gets its records and estimate first, then buildPageImage fills page.image from them, and
 * patchPageImage writes references into that finished image. Parsing the image back into a second
 * page checks the round trip.
 */
#include "storage/tps/tps_page.h"

#include <gtest/gtest.h>

#include <random>

#include "storage/tps/tps_bytes.h"
#include "tests/storage/tps/tps_test_support.h"

namespace gl::tps {
namespace {

using testing::makeRecord;

// The estimate must be set before building, because buildPageImage refuses an image larger than
// it.
TpsPage leafOf(std::vector<TpsRecord> records) {
    TpsPage page;
    page.records = std::move(records);
    page.estimate = page.computeEstimate();
    return page;
}

// The fixed seed gives the same bytes on each run, and random bytes leave compression no long run
// to shorten.
Bytes noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(PageImageTest, BlankPaddedRecordsAreCompressedAndPadded) {
    TpsPage page = leafOf({TpsRecord(), makeRecord("album", 2000)});
    ASSERT_TRUE(buildPageImage(page).isOk());
    const TpsPageHeader h = TpsPageHeader::parse(page.image);
    EXPECT_EQ(page.image.size(), 256u);
    EXPECT_LT(h.storedSize, h.uncompressedSize);
    // Header 13, empty record 5, then 5 bytes of flag and lengths before the 5-byte key and 2000
    // blanks: 2028 in all, which stored plain would fill 8 units of 256.
    EXPECT_EQ(h.uncompressedSize, 13u + 5 + 5 + 2005);
    EXPECT_EQ(h.estimate, page.estimate);
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(page.image.back(), kPagePadding);
    TpsPage back;
    ASSERT_TRUE(parsePageImage(page.image, 1, back).isOk());
    EXPECT_EQ(back.records, page.records);
}

TEST(PageImageTest, NoRunMeansPlainStorage) {
    TpsPage page = leafOf({TpsRecord(), TpsRecord(noise(300, 1), 4)});
    ASSERT_TRUE(buildPageImage(page).isOk());
    const TpsPageHeader h = TpsPageHeader::parse(page.image);
    EXPECT_EQ(h.storedSize, h.uncompressedSize);
}

TEST(PageImageTest, CompressionThatSavesNoUnitIsNotUsed) {
    // 13 + 5 + 5 + 240 = 263 bytes plain (2 units); a run of 8 saves a few
    // bytes but not enough to fit one unit.
    Bytes b = noise(232, 2);
    b.insert(b.end(), 8, 'x');
    TpsPage page = leafOf({TpsRecord(), TpsRecord(b, 4)});
    ASSERT_TRUE(buildPageImage(page).isOk());
    const TpsPageHeader h = TpsPageHeader::parse(page.image);
    EXPECT_EQ(h.storedSize, h.uncompressedSize);
    EXPECT_EQ(page.image.size(), 512u);
}

TEST(PageImageTest, ChildReferencesAndHomeArePatchedIn) {
    TpsPage page;
    page.level = 1;
    page.records = {TpsRecord(), TpsRecord::keyOnly(testing::bytesOf("m"))};
    page.children = {7, 9};
    page.estimate = page.computeEstimate();
    page.ref = 3;
    ASSERT_TRUE(buildPageImage(page).isOk());
    patchPageImage(page);
    // Page 3 starts at 3 * 256 + 512 = 1280; the child references follow the 13-byte header, 4
    // bytes each.
    EXPECT_EQ(getU32(page.image, 0), 3u * 256 + 512);
    EXPECT_EQ(getU32(page.image, 13), 7u);
    EXPECT_EQ(getU32(page.image, 17), 9u);
    TpsPage back;
    ASSERT_TRUE(parsePageImage(page.image, 1, back).isOk());
    EXPECT_EQ(back.children, page.children);
    EXPECT_EQ(back.level, 1);
}

TEST(PageImageTest, LimitsAreInternalStatuses) {
    TpsPage over = leafOf({TpsRecord(), makeRecord("k", 100)});
    over.estimate -= 1;
    EXPECT_EQ(buildPageImage(over).internalStatus(), kStatusImageOverEstimate);

    // 13 + 5 + 5 + 15090 = 15113 bytes, just past the 15104 that 59 units hold.
    TpsPage huge = leafOf({TpsRecord(), TpsRecord(noise(15090, 3), 4)});
    EXPECT_EQ(buildPageImage(huge).internalStatus(), kStatusImageTooLarge);

    TpsPage page = leafOf({TpsRecord()});
    ASSERT_TRUE(buildPageImage(page).isOk());
    // The image is 13 + 5 = 18 bytes padded to one unit, so parsing it as two units must fail.
    EXPECT_EQ(parsePageImage(page.image, 2, page).internalStatus(), kStatusPageSizeMismatch);
}

}  // namespace
}  // namespace gl::tps

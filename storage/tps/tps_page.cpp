/*
 * Turns pages into their stored images and back. For writing, buildPageImage lays out header and
 * records, then patchPageImage fills in the home offset and child references, so a page that only
 * moved needs no new encoding. For reading, pageRecordArea checks the sizes and expands the
 * records for both parsePageImage, which loads a whole page, and findInLeafImage, which fetches
 * one record.
 */
#include "storage/tps/tps_page.h"

#include "storage/tps/tps_bytes.h"
#include "storage/tps/tps_compress.h"

namespace gl::tps {

namespace {
// Rounds up to whole 256-byte units: 1 and 256 give 256, 257 gives 512.
std::uint32_t roundUp(std::uint32_t n) { return (n + kPageUnit - 1) / kPageUnit * kPageUnit; }
}  // namespace

TpsPageHeader TpsPageHeader::parse(ByteView image) {
    TpsPageHeader h;
    h.home = getU32(image, 0);
    h.storedSize = getU16(image, 4);
    h.uncompressedSize = getU16(image, 6);
    h.estimate = getU16(image, 8);
    h.count = getU16(image, 10);
    h.level = image[12];
    return h;
}

// The level must be set first, since entryCost adds 4 per record above the leaves. A leaf with
// records of 10 and 20 bytes gives 13 + 15 + 25 = 53.
std::uint32_t TpsPage::computeEstimate() const {
    std::uint32_t e = kPageFixedPart;
    for (const TpsRecord& r : records) e += entryCost(r);
    return e;
}

std::size_t TpsPage::footprint() const {
    // Capacities are counted, not sizes, because spare room in the vectors takes memory too.
    std::size_t bytes = sizeof(TpsPage) + image.capacity() + records.capacity() * sizeof(TpsRecord) +
                        children.capacity() * sizeof(std::int32_t);
    for (const TpsRecord& r : records) bytes += r.heapBytes();
    return bytes;
}

TpsStatus buildPageImage(TpsPage& page) {
    const std::uint32_t count = static_cast<std::uint32_t>(page.records.size());
    const std::uint32_t fixed = kPageFixedPart + (page.level > 0 ? 4 * count : 0);
    Bytes area;
    encodeRecordArea(page.records, area);
    const std::uint32_t uncompressed = fixed + static_cast<std::uint32_t>(area.size());
    // The estimate must be current and is an upper bound on the uncompressed size. A failure here
    // or below leaves the page unchanged, as the image is built aside and moved in last.
    if (uncompressed > page.estimate) return TpsStatus::internal(kStatusImageOverEstimate);

    Bytes packed;
    // Packing is kept only if it frees a whole unit. With 13 fixed bytes and a 600-byte area (768
    // rounded), 500 packed bytes still need 768, while 499 fit in 512. A packed page therefore has
    // a stored size below its uncompressed size, which is how readers recognise it.
    const bool compressed = compressArea(area, packed) &&
                            roundUp(fixed + static_cast<std::uint32_t>(packed.size())) < roundUp(uncompressed);
    const Bytes& body = compressed ? packed : area;
    const std::uint32_t stored = fixed + static_cast<std::uint32_t>(body.size());
    const std::uint32_t rounded = roundUp(stored);
    if (rounded > kMaxPageBytes || uncompressed > 0xFFFF) return TpsStatus::internal(kStatusImageTooLarge);

    Bytes image(rounded, kPagePadding);
    putU32(image, 0, 0);
    putU16(image, 4, stored);
    putU16(image, 6, uncompressed);
    putU16(image, 8, page.estimate);
    putU16(image, 10, count);
    image[12] = page.level;
    // Child slots hold zeros, not padding, until patchPageImage fills them.
    for (std::uint32_t i = 0; i < fixed - kPageFixedPart; ++i) image[kPageFixedPart + i] = 0;
    std::copy(body.begin(), body.end(), image.begin() + fixed);
    page.image = std::move(image);
    page.contentChanged = false;
    return TpsStatus::success();
}

// Needs an image already built, with as many children as records at that time; more would
// overwrite the record area.
void patchPageImage(TpsPage& page) {
    putU32(page.image, 0, static_cast<std::uint32_t>(homeOffset(page.ref)));
    if (page.level == 0) return;
    for (std::size_t i = 0; i < page.children.size(); ++i) {
        putU32(page.image, kPageFixedPart + 4 * i, static_cast<std::uint32_t>(page.children[i]));
    }
}

TpsStatus pageRecordArea(ByteView image, int k, TpsPageHeader& h, Bytes& expandBuffer, ByteView& area) {
    h = TpsPageHeader::parse(image);
    // Class 2 accepts stored sizes from 257 to 512. With a slot of k units, this also keeps the
    // reads below inside the image.
    if (roundUp(h.storedSize) != static_cast<std::uint32_t>(k) * kPageUnit) {
        return TpsStatus::internal(kStatusPageSizeMismatch);
    }
    const std::uint32_t fixed = h.fixedPart();
    // Without this check the unsigned subtractions below could wrap to huge lengths.
    if (fixed > h.storedSize || fixed > h.uncompressedSize) return TpsStatus::internal(kStatusEntriesMismatch);
    if (h.storedSize < h.uncompressedSize) {
        TpsStatus s =
            decompressArea(image.subspan(fixed, h.storedSize - fixed), h.uncompressedSize - fixed, expandBuffer);
        if (!s.isOk()) return s;
        // The area is a view of the buffer here and of the image otherwise, so both must outlive
        // its use and stay unchanged.
        area = expandBuffer;
    } else {
        area = image.subspan(fixed, h.uncompressedSize - fixed);
    }
    return TpsStatus::success();
}

TpsStatus findInLeafImage(ByteView image, int k, ByteView key, TpsRecord& out, bool& found, Bytes& expandBuffer) {
    found = false;
    TpsPageHeader h;
    ByteView area;
    if (TpsStatus s = pageRecordArea(image, k, h, expandBuffer, area); !s.isOk()) return s;
    if (h.level != 0) return TpsStatus::internal(kStatusEntriesMismatch);
    return findInRecordArea(area, h.count, key, out, found);
}

TpsStatus parsePageImage(Bytes raw, int k, TpsPage& page, Bytes& expandBuffer) {
    const ByteView image(raw);
    TpsPageHeader h;
    ByteView area;
    TpsStatus s = pageRecordArea(image, k, h, expandBuffer, area);
    if (!s.isOk()) return s;
    s = decodeRecordArea(area, h.count, page.records);
    if (!s.isOk()) return s;

    page.level = h.level;
    page.estimate = h.estimate;
    page.children.clear();
    if (h.level > 0) {
        page.children.reserve(h.count);
        // pageRecordArea has checked that count references fit within the stored size.
        for (std::uint32_t i = 0; i < h.count; ++i) {
            page.children.push_back(static_cast<std::int32_t>(getU32(image, kPageFixedPart + 4 * i)));
        }
    }
    // Moved last, because the record area and child references are read through views of raw. The
    // caller sets ref and dirty, which stay untouched here.
    page.image = std::move(raw);
    page.contentChanged = false;
    return TpsStatus::success();
}

}  // namespace gl::tps

#include "storage/tps/tps_check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "storage/tps/tps_compress.h"
#include "storage/tps/tps_record.h"

namespace gl::tps {

namespace {

struct Pending {
    std::int32_t ref;
    int level;                       // expected level, -1 for the root
    std::optional<Bytes> separator;  // the parent's separator (its first key)
    std::optional<Bytes> high;       // the next separator of the parent, exclusive
    bool leftmost;
};

std::string hex(std::uint64_t value) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    while (text.size() < 3) text.insert(text.begin(), '0');
    return "0x" + text;
}

std::uint32_t little(ByteView bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

// The constants of the header image as the format fixes them; empty when
// they hold, else what is wrong, with its offset.
std::string headerConstantsProblem(ByteView header) {
    if (const std::uint32_t home = little(header, 0x000, 4); home != 0) {
        return "header: home offset at 0x000 is " + hex(home) + ", must be 0";
    }
    if (const std::uint32_t size = little(header, 0x004, 2); size != 0x200) {
        return "header: size at 0x004 is " + hex(size) + ", must be 0x200";
    }
    if (header[0x012] != 0) return "header: byte 0x012 is " + hex(header[0x012]) + ", must be 0";
    // Numbering stops before the counter's top byte reaches 0xFE, so its
    // carry byte never moves.
    if (header[0x013] != 0)
        return "header: carry byte 0x013 of the number counter is " + hex(header[0x013]) + ", must be 0";
    if (header[0x014] >= 0xFE) {
        return "header: last issued number at 0x014 starts with " + hex(header[0x014]) +
               ", beyond the largest number 0xFDFFFFFF";
    }
    return {};
}

// A page image as read: its padding must be 0xB0 to the end of its units;
// an encoding that decodes but is not the one this engine writes is only
// worth a warning (other writers may encode differently).
std::string paddingProblem(ByteView image, std::uint64_t home) {
    const TpsPageHeader header = TpsPageHeader::parse(image);
    for (std::size_t i = header.storedSize; i < image.size(); ++i) {
        if (image[i] != kPagePadding) {
            return "padding byte at offset " + hex(home + i) + " is " + hex(image[i]) + ", must be 0xB0";
        }
    }
    return {};
}

// " (offset 0x1234)": where in the file a finding is.
std::string at(std::uint64_t offset) { return " (offset " + hex(offset) + ")"; }

// Where the entries of a page's record area first differ from the ones this
// engine writes for the same records; nullopt when they are the same.
std::optional<std::size_t> firstNonCanonicalEntryByte(ByteView plain, std::size_t count) {
    std::vector<TpsRecord> records;
    if (!decodeRecordArea(plain, count, records).isOk()) return std::nullopt;
    Bytes ours;
    encodeRecordArea(records, ours);
    // Nearly every page is as this engine writes it: one block compare.
    if (ours.size() == plain.size() && std::memcmp(ours.data(), plain.data(), ours.size()) == 0) return std::nullopt;
    const auto [mine, theirs] = std::ranges::mismatch(ours, plain);
    if (mine == ours.end() && theirs == plain.end()) return std::nullopt;
    return static_cast<std::size_t>(theirs - plain.begin());
}

std::string encodingWarning(ByteView image, std::uint64_t home) {
    const TpsPageHeader header = TpsPageHeader::parse(image);
    const std::size_t fixed = header.fixedPart();
    if (fixed > header.storedSize || header.storedSize > image.size() || fixed > header.uncompressedSize) return {};
    const ByteView stored = image.subspan(fixed, header.storedSize - fixed);
    Bytes plain;
    if (header.storedSize < header.uncompressedSize) {
        if (!decompressArea(stored, header.uncompressedSize - fixed, plain).isOk()) return {};
    } else {
        plain.assign(stored.begin(), stored.end());
    }
    const bool storedPlain = header.storedSize >= header.uncompressedSize;
    if (const auto entry = firstNonCanonicalEntryByte(plain, header.count)) {
        // Record entries that set a length flag without need, or share fewer
        // bytes than they could, still decode: other writers may do that.
        return "page at offset " + hex(home) +
               ": its record entries decode but are not as this engine writes them, from " +
               (storedPlain ? "offset " + hex(home + fixed + *entry)
                            : "byte " + std::to_string(*entry) + " of its expanded record area");
    }
    Bytes ours;
    const bool compressed = compressArea(plain, ours);
    auto units = [](std::size_t bytes) { return (bytes + kPageUnit - 1) / kPageUnit; };
    const bool oursCompressed = compressed && units(fixed + ours.size()) < units(header.uncompressedSize);
    const bool same = oursCompressed ? header.storedSize < header.uncompressedSize && std::ranges::equal(ours, stored)
                                     : header.storedSize == header.uncompressedSize;
    if (same) return {};
    return "page at offset " + hex(home) + ": its run-length encoding decodes but is not the one this engine writes";
}

}  // namespace

TpsStatus checkFile(TpsFile& file, TpsCheckReport& report) {
    report = TpsCheckReport();
    TpsStatus s = file.ensureLoaded();
    if (!s.isOk()) return s;
    ++file.m_opStamp;
    const TpsFileHeader& h = file.m_header;
    auto violation = [&report](std::string what, std::int32_t page) {
        report.ok = false;
        report.violation = std::move(what);
        report.page = page;
        return TpsStatus::success();
    };

    {
        Bytes raw;
        std::size_t got = 0;
        if (file.readAt(0, kHeaderSize, raw, got).isOk() && got == kHeaderSize) {
            if (std::string problem = headerConstantsProblem(raw); !problem.empty()) return violation(problem, 0);
        }
    }
    if (h.regionStart[0] != 0 || h.regionEnd[0] != 0) return violation("region 0 is not empty" + at(0x020), 0);
    for (int k = 1; k <= kMaxClass; ++k) {
        const std::string name = "region " + std::to_string(k);
        const std::uint64_t startEntry = 0x020 + 4 * static_cast<std::uint64_t>(k);
        const std::uint64_t endEntry = 0x110 + 4 * static_cast<std::uint64_t>(k);
        if (h.regionEnd[k] < h.regionStart[k]) return violation(name + " ends before it starts" + at(endEntry), 0);
        if ((h.regionEnd[k] - h.regionStart[k]) % static_cast<std::uint32_t>(k) != 0) {
            return violation(name + " is not a whole number of pages" + at(endEntry), 0);
        }
        if (k > 1 && h.regionStart[k] < h.regionEnd[k - 1]) {
            return violation(name + " overlaps the one below" + at(startEntry), 0);
        }
    }
    if (!file.hasTree()) return TpsStatus::success();

    std::set<std::int32_t> visited;
    std::vector<Pending> stack{{h.root, -1, std::nullopt, std::nullopt, true}};
    while (!stack.empty()) {
        const Pending item = std::move(stack.back());
        stack.pop_back();
        const std::int32_t ref = item.ref;
        // Where the page is, or would be: its findings name offsets in it.
        const std::uint64_t home = ref >= 0 ? homeOffset(ref) : 0;
        if (!visited.insert(ref).second) return violation("page reached twice" + at(home), ref);

        TpsPage loaded;
        TpsPage* cached = nullptr;
        s = file.cachedPage(ref, cached);
        if (!s.isOk())
            return violation("page unreadable, status " + std::to_string(s.internalStatus()) + at(home), ref);
        const TpsPage* page = cached;
        if (page == nullptr) {
            s = file.readPage(ref, loaded);
            if (!s.isOk()) {
                return violation("page unreadable, status " + std::to_string(s.internalStatus()) + at(home), ref);
            }
            const TpsPageHeader header = TpsPageHeader::parse(loaded.image);
            if (header.home != home) return violation("home offset differs from the page's place" + at(home), ref);
            if (header.storedSize > header.uncompressedSize) {
                return violation("stored size " + hex(header.storedSize) + " exceeds the uncompressed size " +
                                     hex(header.uncompressedSize) + at(home + 4),
                                 ref);
            }
            page = &loaded;
        } else if (ref >= 0 && !h.classOf(ref)) {
            return violation("page lies in no region" + at(home), ref);
        }
        // The image as it is on the disk: of every page read, and of a cached
        // page that has not changed since.
        if (ref >= 0 && !page->dirty && page->image.size() >= kPageFixedPart) {
            if (std::string problem = paddingProblem(page->image, homeOffset(ref)); !problem.empty()) {
                return violation(problem, ref);
            }
            if (std::string warning = encodingWarning(page->image, homeOffset(ref)); !warning.empty()) {
                report.warnings.push_back(std::move(warning));
            }
        }

        if (item.level >= 0 && page->level != item.level) {
            return violation("level does not follow its parent" + at(home + 12), ref);
        }
        if (page->records.empty()) return violation("page holds no record" + at(home + 10), ref);
        if (page->estimate != page->computeEstimate()) return violation("size estimate is wrong" + at(home + 8), ref);
        if (page->records.size() >= 2 && page->mustSplit()) {
            return violation("page is over its split limit" + at(home + 8), ref);
        }
        if (page->level > 0 && page->children.size() != page->records.size()) {
            return violation("child references do not match the records" + at(home + kPageFixedPart), ref);
        }
        for (std::size_t i = 0; i < page->records.size(); ++i) {
            const TpsRecord& r = page->records[i];
            const auto which = [&] {
                return " (record " + std::to_string(i + 1) + " of the page at offset " + hex(home) + ")";
            };
            if (r.size() > kMaxRecordLength) return violation("record too long" + which(), ref);
            if (page->level > 0 && r.size() != r.keyLength()) return violation("separator carries data" + which(), ref);
            if (i > 0 && compareKeys(page->records[i - 1].key(), r.key()) >= 0) {
                return violation("records out of order" + which(), ref);
            }
        }
        const TpsRecord& first = page->records.front();
        if (item.leftmost && (first.size() != 0 || first.keyLength() != 0)) {
            return violation("the first record of the tree is not the empty record" + at(home), ref);
        }
        if (item.separator && compareKeys(*item.separator, first.key()) != 0) {
            return violation("separator differs from the first key of its page" + at(home), ref);
        }
        if (item.high && compareKeys(page->records.back().key(), *item.high) >= 0) {
            return violation("record beyond the next separator of its parent" + at(home), ref);
        }
        if (page->level == 0) continue;
        for (std::size_t i = page->records.size(); i-- > 0;) {
            const ByteView key = page->records[i].key();
            std::optional<Bytes> high = item.high;
            if (i + 1 < page->records.size()) {
                const ByteView next = page->records[i + 1].key();
                high = Bytes(next.begin(), next.end());
            }
            stack.push_back({page->children[i], page->level - 1, Bytes(key.begin(), key.end()), std::move(high),
                             item.leftmost && i == 0});
        }
    }

    // Every visited page with a place lies in a region and was reached once,
    // so the regions hold only reachable pages when the counts agree.
    std::uint64_t slots = 0;
    for (int k = 1; k <= kMaxClass; ++k) slots += h.pagesIn(k);
    const auto placed = static_cast<std::uint64_t>(
        std::count_if(visited.begin(), visited.end(), [](std::int32_t r) { return r >= 0; }));
    if (slots != placed) {
        for (int k = 1; k <= kMaxClass; ++k) {
            for (std::uint32_t r = h.regionStart[k]; r < h.regionEnd[k]; r += static_cast<std::uint32_t>(k)) {
                if (visited.count(static_cast<std::int32_t>(r)) == 0) {
                    return violation("page not reachable from the root" + at(homeOffset(static_cast<std::int32_t>(r))),
                                     static_cast<std::int32_t>(r));
                }
            }
        }
    }
    return TpsStatus::success();
}

}  // namespace gl::tps

// The two-phase commit of a TpsFile; its steps are numbered as in FORMAT.md,
// section 8. Invariants:
//  (1) No byte of the last committed state is overwritten until the commit
//      log holding its replacement is on the disk and the header at offset
//      0 points at that log (step 7, the durable point).
//  (2) The log lies beyond both the old and the new page area, so writing
//      it destroys nothing; pages homed beyond the old page area are written
//      in place at once, as no committed page lives there.
//  (3) A failure before the durable point leaves the disk in the old state:
//      the engine forgets everything uncommitted. A failure after it leaves
//      a whole log that the next access replays.
#include <algorithm>

#include "storage/tps/tps_file.h"

namespace gl::tps {

TpsStatus TpsFile::runCommit() {
    // Placement moves and drops pages.
    m_appendCursor = {};
    // Step 1. Pages homed below the end of the committed page area must go
    // through the log. Freeing slots may already have lowered the end in
    // memory, so the committed end counts too.
    const TpsFileHeader before = m_header;
    const std::uint32_t e0 = std::max(before.endOfPageArea(), m_committedEnd);

    // Steps 2 and 3.
    TpsStatus s = placeDirtyPages();
    if (s.isOk()) s = compact();
    if (!s.isOk()) return s;

    // Step 4.
    m_header.logStart = std::max(m_header.endOfPageArea(), e0);
    m_header.logEnd = m_header.logStart;
    ++m_header.changeCount;

    // A new file that fails before its first commit is durable goes back to
    // being empty, as it was, rather than keeping half a header.
    const bool wasNew = !m_headerOnDisk;
    bool durable = false;
    auto fail = [&](TpsStatus status) {
        if (wasNew && !durable) (void)m_file.setEnd(0);
        discardAll();
        return status;
    };

    // A file that never had a header on the disk gets an empty one first, so
    // that a crash from here on leaves a valid empty file.
    if (!m_headerOnDisk) {
        s = writeAt(0, TpsFileHeader::fresh().image());
        if (!s.isOk()) return fail(s);
        m_headerOnDisk = true;
    }

    // Step 5.
    std::vector<TpsPage*> pages = m_cache.dirtyPages();
    std::sort(pages.begin(), pages.end(), [](const TpsPage* a, const TpsPage* b) { return a->ref < b->ref; });
    std::vector<std::pair<TpsPage*, std::uint64_t>> logged;
    std::uint64_t logEnd = m_header.logStart;
    for (TpsPage* page : pages) {
        patchPageImage(*page);
        const std::uint64_t home = homeOffset(page->ref);
        if (home < e0) {
            s = writeAt(logEnd, page->image);
            logged.emplace_back(page, logEnd);
            logEnd += page->image.size();
        } else {
            s = writeAt(home, page->image);
            m_cache.drop(page);
        }
        if (!s.isOk()) return fail(s);
    }

    // Step 6: the header closes the log.
    m_header.logEnd = static_cast<std::uint32_t>(logEnd + kHeaderSize);
    s = writeAt(logEnd, m_header.image());
    if (!s.isOk()) return fail(s);

    // Step 7: the log reaches the disk, then the old header learns of it.
    s = flush();
    if (!s.isOk()) return fail(s);
    TpsFileHeader pointer = before;
    pointer.logStart = m_header.logStart;
    pointer.logEnd = m_header.logEnd;
    s = writeAt(0, pointer.image());
    if (s.isOk()) s = flush();
    if (!s.isOk()) return fail(s);
    durable = true;

    // Steps 8 and 9.
    s = finishCommit(logged);
    if (!s.isOk()) return fail(s);
    m_headerDirty = false;
    m_committedEnd = m_header.endOfPageArea();
    m_nextTempRef = 0;
    return TpsStatus::success();
}

TpsStatus TpsFile::finishCommit(const std::vector<std::pair<TpsPage*, std::uint64_t>>& logged) {
    for (const auto& [page, position] : logged) {
        TpsStatus s = writeAt(homeOffset(page->ref), page->image);
        if (!s.isOk()) return s;
        m_cache.drop(page);
    }
    TpsStatus s = writeAt(0, m_header.image());
    if (!s.isOk()) return s;
    return resetLogInHeader();
}

}  // namespace gl::tps

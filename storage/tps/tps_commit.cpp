// The two-phase commit of a TpsFile; its steps are numbered as in FORMAT.md,
// section 8. Invariants:
//  (1) No byte of the last committed state is overwritten until the commit
//      log holding its replacement is on the disk and the header at offset
//      0 points at that log (step 7, the durable point).
//  (2) The log lies beyond both the old and the new page area, so writing
//      it destroys nothing; pages whose units no committed page uses (past
//      the old page area, or between its regions) are written in place at
//      once.
//  (3) A failure before the durable point leaves the disk in the old state:
//      the engine forgets everything uncommitted. A failure after it leaves
//      a whole log that the next access replays.
//  (4) A coordinator may stop between the two halves (prepareCommit, then
//      finishCommit or abandonCommit); nothing else touches the file in
//      between, so the logged pages are still the dirty pages of the cache.
#include <algorithm>

#include "storage/tps/tps_file.h"

namespace gl::tps {

namespace {
TpsStatus overreach() { return TpsStatus::internal(kStatusAllocatorOverreach); }
}  // namespace

TpsStatus TpsFile::prepareCommit() {
    if (m_readOnly) return TpsStatus::success();
    TpsStatus s = ensureLoaded();
    if (!s.isOk() || !hasUncommittedChanges()) return s;
    ++m_opStamp;
    return runPrepare();
}

TpsStatus TpsFile::finishCommit() { return m_prepared ? runFinish() : TpsStatus::success(); }

TpsStatus TpsFile::commit() {
    TpsStatus s = prepareCommit();
    return s.isOk() ? finishCommit() : s;
}

TpsStatus TpsFile::abandonCommit() {
    discardAll();
    Bytes image;
    std::size_t got = 0;
    TpsStatus s = readAt(0, kHeaderSize, image, got);
    if (!s.isOk() || got == 0) return s;
    TpsFileHeader onDisk;
    if (got < kHeaderSize || !TpsFileHeader::parse(image, onDisk)) return TpsStatus::error(kErrorInvalidDataFile);
    return onDisk.logStart == onDisk.logEnd ? TpsStatus::success() : resetLogInHeader();
}

TpsStatus TpsFile::runPrepare() {
    // Placement moves and drops pages.
    m_appendCursor = {};
    // Step 1. Pages homed below the end of the committed page area must go
    // through the log. Freeing slots may already have lowered the end in
    // memory, so the committed end counts too. A region table beyond the
    // offsets the format can address is damage: its page offsets would wrap,
    // or lie where no log bound reaches.
    const TpsFileHeader before = m_header;
    if (!before.regionsAddressable()) return overreach();
    const std::uint32_t e0 = std::max(before.endOfPageArea(), m_committedEnd);

    // A new file that fails before its first commit is durable goes back to
    // being empty, as it was, rather than keeping half a header.
    const bool wasNew = !m_headerOnDisk;
    auto fail = [&](TpsStatus status) {
        if (wasNew) (void)m_file.setEnd(0);
        discardAll();
        return status;
    };

    // Steps 2 and 3: placing may copy pages into free units at once; the
    // regions are packed only when the file is closed. Placement may push
    // regions up past the last offset the format can address; the log must
    // end below 4 GiB too.
    TpsStatus s = placeDirtyPages();
    if (!s.isOk()) return fail(s);
    if (!m_header.regionsAddressable()) return fail(overreach());

    // Step 4.
    m_header.logStart = std::max(m_header.endOfPageArea(), e0);
    m_header.logEnd = m_header.logStart;
    ++m_header.changeCount;

    // Every page goes to a slot of its class in the page area, never
    // elsewhere, and the log it needs ends where a 32-bit bound reaches.
    std::vector<TpsPage*> pages = m_cache.dirtyPages();
    auto logged = [&](const TpsPage* page) {
        return homeOffset(page->ref) < e0 && !committedFree(page->ref, page->ref + page->imageClass());
    };
    std::uint64_t logBytes = kHeaderSize;
    for (const TpsPage* page : pages) {
        if (m_header.classOf(page->ref) != page->imageClass()) return fail(overreach());
        if (logged(page)) logBytes += page->image.size();
    }
    if (m_header.logStart + logBytes > 0xFFFFFFFFu) return fail(overreach());

    // A file that never had a header on the disk gets an empty one first,
    // flushed before anything lands beyond it, so that a crash or a power cut
    // from here on leaves a valid empty file (the disk may keep later writes
    // and lose this one).
    if (!m_headerOnDisk) {
        s = writeAt(0, TpsFileHeader::fresh().image());
        if (s.isOk()) s = flush();
        if (!s.isOk()) return fail(s);
        m_headerOnDisk = true;
    }

    // Step 5.
    std::sort(pages.begin(), pages.end(), [](const TpsPage* a, const TpsPage* b) { return a->ref < b->ref; });
    PreparedCommit prepared;
    std::uint64_t logEnd = m_header.logStart;
    for (TpsPage* page : pages) {
        patchPageImage(*page);
        if (logged(page)) {
            s = writeAt(logEnd, page->image);
            prepared.logged.emplace_back(page, logEnd);
            logEnd += page->image.size();
        } else {
            s = writeAt(homeOffset(page->ref), page->image);
            m_cache.drop(page);
        }
        if (!s.isOk()) return fail(s);
    }

    // Step 6: the header closes the log.
    m_header.logEnd = static_cast<std::uint32_t>(logEnd + kHeaderSize);
    s = writeAt(logEnd, m_header.image());
    if (!s.isOk()) return fail(s);

    // Step 7: the log reaches the disk, then the old header learns of it. The
    // header it points from is the committed one, not the one in memory when
    // this commit began: that one already holds what changed since (a freed
    // slot lowers its region's end while the committed tree still uses the
    // page there), and a log forgotten later (an abandoned or undecided
    // transaction) leaves this header in force. The old state of a new file
    // is the empty header (its header in memory already names the root that
    // this commit places), so a log forgotten later leaves a valid empty file.
    s = flush();
    if (!s.isOk()) return fail(s);
    TpsFileHeader pointer = wasNew ? TpsFileHeader::fresh() : m_committedHeader;
    pointer.logStart = m_header.logStart;
    pointer.logEnd = m_header.logEnd;
    s = writeAt(0, pointer.image());
    if (s.isOk()) s = flush();
    if (!s.isOk()) return fail(s);
    m_prepared = std::move(prepared);
    return TpsStatus::success();
}

// Steps 8 and 9. From the durable point on, a failure leaves a whole log
// that the next access replays.
TpsStatus TpsFile::runFinish() {
    const PreparedCommit prepared = std::move(*m_prepared);
    m_prepared.reset();
    auto fail = [&](TpsStatus status) {
        discardAll();
        return status;
    };
    for (const auto& [page, position] : prepared.logged) {
        TpsStatus s = writeAt(homeOffset(page->ref), page->image);
        if (!s.isOk()) return fail(s);
        m_cache.drop(page);
    }
    TpsStatus s = writeAt(0, m_header.image());
    if (s.isOk()) s = resetLogInHeader();
    if (!s.isOk()) return fail(s);
    m_headerDirty = false;
    m_committedEnd = m_header.endOfPageArea();
    m_committedHeader = m_header;
    m_nextTempRef = 0;
    m_changedSinceOpen = true;
    return TpsStatus::success();
}

}  // namespace gl::tps

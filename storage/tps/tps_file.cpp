#include "storage/tps/tps_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "storage/tps/tps_bytes.h"
#include "storage/tps/tps_transaction.h"

namespace gl::tps {

namespace {
std::uint32_t roundUpUnits(std::uint32_t n) { return (n + kPageUnit - 1) / kPageUnit * kPageUnit; }
}  // namespace

TpsFile::TpsFile(const os::FileSystem& fs, os::File file, std::string path, unsigned mode, TpsCacheBudget cacheBudget)
    : m_fs(fs),
      m_file(std::move(file)),
      m_path(std::move(path)),
      m_mode(mode),
      m_readOnly(!os::modeWrites(mode)),
      m_cacheBudget(cacheBudget),
      m_cache(cacheBudget) {}

TpsFile::~TpsFile() = default;

// ---- Transfers -------------------------------------------------------------

TpsStatus TpsFile::readAt(std::uint64_t offset, std::size_t size, Bytes& out, std::size_t& got) {
    // A buffer too small is replaced rather than grown: growing would copy
    // the bytes it held, which the read overwrites (a recycled page's image
    // is often of a smaller size class than the page read into it).
    if (out.capacity() < size) {
        Bytes(size).swap(out);
    } else {
        out.resize(size);
    }
    return readInto(offset, size, out.data(), got);
}

TpsStatus TpsFile::readInto(std::uint64_t offset, std::size_t size, std::uint8_t* out, std::size_t& got) {
    got = 0;
    const os::OsStatus s = m_file.read(offset, out, size, got);
    // What the read did not reach reads as zeros.
    std::fill(out + std::min(got, size), out + size, std::uint8_t{0});
    if (!s.isOk()) {
        const int err = s.systemError();
        const bool position = err == EINVAL || err == ESPIPE || err == EOVERFLOW;
        return TpsStatus::refusedBySystem(position ? kStatusSeekRefused : kStatusReadRefused, s.code());
    }
    return TpsStatus::success();
}

TpsStatus TpsFile::writeAt(std::uint64_t offset, ByteView bytes) {
    std::size_t done = 0;
    const os::OsStatus s = m_file.write(offset, bytes.data(), bytes.size(), done);
    if (!s.isOk()) return TpsStatus::error(s.code());
    if (done != bytes.size()) return TpsStatus::error(kErrorAccessDenied);
    return TpsStatus::success();
}

TpsStatus TpsFile::flush() {
    if (m_flushesDeferred) {
        m_flushOwed = true;
        return TpsStatus::success();
    }
    m_flushOwed = false;
    const os::OsStatus s = m_file.flush();
    return s.isOk() ? TpsStatus::success() : TpsStatus::error(s.code());
}

TpsStatus TpsFile::deferFlushes(bool on) {
    m_flushesDeferred = on;
    if (!on) m_spread = false;
    m_cache.setBudget(on ? kBuildingCacheBudget : m_cacheBudget, m_opStamp);
    return !on && m_flushOwed ? flush() : TpsStatus::success();
}

// ---- Header and recovery ---------------------------------------------------

TpsStatus TpsFile::ensureLoaded() { return m_loaded ? TpsStatus::success() : load(); }

void TpsFile::discardAll() {
    ++m_changeStamp;
    m_appendCursor = {};
    m_nextHint.reset();
    m_cache.clear();
    m_remap.clear();
    m_prepared.reset();
    m_relocating.reset();
    m_loaded = false;
    m_headerDirty = false;
    m_nextTempRef = 0;
}

TpsStatus TpsFile::load() {
    discardAll();
    Bytes image;
    std::size_t got = 0;
    TpsStatus s = readAt(0, kHeaderSize, image, got);
    if (!s.isOk()) return s;
    if (got == 0) {
        m_header = TpsFileHeader::fresh();
        m_committedHeader = m_header;
        m_headerOnDisk = false;
        m_committedEnd = kHeaderSize;
        m_loaded = true;
        return TpsStatus::success();
    }
    if (got < kHeaderSize || !TpsFileHeader::parse(image, m_header)) return TpsStatus::error(kErrorInvalidDataFile);
    m_headerOnDisk = true;
    if (m_header.logStart != m_header.logEnd) {
        s = recoverLog(image);
        if (!s.isOk()) return s;
    }
    m_committedEnd = m_header.endOfPageArea();
    m_committedHeader = m_header;
    m_loaded = true;
    return TpsStatus::success();
}

// Walks the pending commit log. A whole log (ending exactly at its end, with
// the header image last, every page homed below the log) is replayed for a
// writer, or served through the remapping for a reader; a broken one is
// forgotten and the previous state stands. So is a whole log whose new state
// belongs to a multi-file transaction that its control file still holds
// undecided.
TpsStatus TpsFile::recoverLog(Bytes& headerImage) {
    struct Item {
        std::uint64_t home;
        std::uint64_t pos;
        std::uint32_t size;
    };
    std::vector<Item> items;
    std::optional<std::uint64_t> headerPos;
    bool broken = false;
    std::uint64_t pos = m_header.logStart;
    while (pos < m_header.logEnd) {
        Bytes head;
        std::size_t got = 0;
        TpsStatus s = readAt(pos, kHeaderSize, head, got);
        if (!s.isOk()) return s;
        if (got < kHeaderSize) {
            broken = true;
            break;
        }
        const std::uint64_t home = getU32(head, 0);
        const std::uint32_t size = roundUpUnits(getU16(head, 4));
        const bool pageHome = home >= kHeaderSize && (home - kHeaderSize) % kPageUnit == 0 &&
                              home + size <= m_header.logStart && size <= kMaxPageBytes;
        if (size == 0 || (home == 0 ? size != kHeaderSize : !pageHome)) {
            broken = true;
            break;
        }
        if (home == 0) headerPos = pos;
        items.push_back({home, pos, size});
        pos += size;
    }
    TpsFileHeader logged;
    if (!broken && (pos != m_header.logEnd || !headerPos)) broken = true;
    if (!broken) {
        std::size_t got = 0;
        TpsStatus s = readAt(*headerPos, kHeaderSize, headerImage, got);
        if (!s.isOk()) return s;
        broken = got < kHeaderSize || !TpsFileHeader::parse(headerImage, logged);
    }
    LogMap remap;
    for (const Item& item : items) remap[item.home] = item.pos;
    if (!broken) {
        TpsStatus s = transactionUndecided(logged, remap, broken);
        if (!s.isOk()) return s;
    }
    if (broken) return m_readOnly ? TpsStatus::success() : resetLogInHeader();
    if (m_readOnly) {
        m_header = logged;
        m_remap = std::move(remap);
        return TpsStatus::success();
    }
    for (const Item& item : items) {
        Bytes bytes;
        std::size_t got = 0;
        TpsStatus s = readAt(item.pos, item.size, bytes, got);
        if (!s.isOk()) return s;
        if (got < item.size) return TpsStatus::internal(kStatusShortRead);
        s = writeAt(item.home, bytes);
        if (!s.isOk()) return s;
    }
    return resetLogInHeader();
}

// Reads the transaction marker of the state a whole log leads to, through
// the log's page images, and asks its control file whether the transaction
// is still undecided (its number still recorded there). Leaves the file as
// unloaded as it found it.
TpsStatus TpsFile::transactionUndecided(const TpsFileHeader& logged, const LogMap& remap, bool& undecided) {
    undecided = false;
    const TpsFileHeader onDisk = m_header;
    m_header = logged;
    m_remap = remap;
    m_loaded = true;
    std::optional<TpsRecord> marker;
    const TpsStatus s = findExact(transactionMarkerKey(), marker);
    m_cache.clear();
    m_remap.clear();
    m_loaded = false;
    m_header = onDisk;
    if (!s.isOk()) return s;
    const std::optional<TransactionMarker> parsed = marker ? parseTransactionMarker(marker->data()) : std::nullopt;
    if (!parsed) return TpsStatus::success();
    return transactionPending(m_fs, parsed->controlPath, parsed->number, undecided);
}

// Commit step 9, also the end of recovery: the header on the disk is read
// back, marked as having no pending log, counted and written again.
TpsStatus TpsFile::resetLogInHeader() {
    TpsStatus s = flush();
    if (!s.isOk()) return s;
    Bytes image;
    std::size_t got = 0;
    s = readAt(0, kHeaderSize, image, got);
    if (!s.isOk()) return s;
    TpsFileHeader h;
    if (got < kHeaderSize || !TpsFileHeader::parse(image, h)) return TpsStatus::error(kErrorInvalidDataFile);
    h.logStart = h.logEnd = h.endOfPageArea();
    ++h.changeCount;
    s = writeAt(0, h.image());
    if (!s.isOk()) return s;
    s = flush();
    if (!s.isOk()) return s;
    m_header = h;
    m_headerOnDisk = true;
    return TpsStatus::success();
}

// ---- Pages -----------------------------------------------------------------

TpsStatus TpsFile::readPageImage(std::int32_t ref, Bytes& raw, int& k) {
    const std::optional<int> size = classOfPlaced(ref);
    if (!size) return TpsStatus::internal(kStatusNoRegion);
    k = *size;
    const std::size_t bytes = static_cast<std::size_t>(k) * kPageUnit;
    std::size_t got = 0;
    TpsStatus s = readAt(imageOffset(ref), bytes, raw, got);
    if (!s.isOk()) return s;
    if (got < bytes) return TpsStatus::internal(kStatusShortRead);
    return TpsStatus::success();
}

TpsStatus TpsFile::readPage(std::int32_t ref, TpsPage& page) {
    // The page's own image buffer takes the bytes (a recycled page brings
    // one that is already large enough).
    Bytes raw = std::move(page.image);
    int k = 0;
    if (TpsStatus s = readPageImage(ref, raw, k); !s.isOk()) return s;
    page.ref = ref;
    return parsePageImage(std::move(raw), k, page, m_expandBuffer);
}

std::uint64_t TpsFile::imageOffset(std::int32_t ref) const {
    const std::uint64_t home = homeOffset(ref);
    const auto mapped = m_remap.find(home);
    return mapped == m_remap.end() ? home : mapped->second;
}

TpsStatus TpsFile::cachedPage(std::int32_t ref, TpsPage*& out) {
    out = m_cache.get(ref, m_opStamp);
    if (out == nullptr || !out->recordsReleased) return TpsStatus::success();
    // The image stays the page's until its records are back: should they
    // not decode, the page is still whole for the commit to report.
    TpsStatus s = parsePageImage(out->image, out->imageClass(), *out, m_expandBuffer);
    if (!s.isOk()) return s;
    out->recordsReleased = false;
    m_cache.recount(out);
    return TpsStatus::success();
}

TpsStatus TpsFile::getPage(std::int32_t ref, TpsPage*& out) {
    if (TpsStatus s = cachedPage(ref, out); !s.isOk() || out != nullptr) return s;
    std::unique_ptr<TpsPage> page = m_cache.takeSpare();
    TpsStatus s = readPage(ref, *page);
    if (!s.isOk()) return s;
    out = m_cache.add(std::move(page), m_opStamp);
    return TpsStatus::success();
}

TpsPage* TpsFile::newPage(std::uint8_t level) {
    auto page = std::make_unique<TpsPage>();
    page->ref = --m_nextTempRef;
    page->level = level;
    page->dirty = true;
    page->contentChanged = true;
    return m_cache.add(std::move(page), m_opStamp);
}

void TpsFile::markDirty(TpsPage* page, bool contentChanged) {
    if (contentChanged) {
        ++m_changeStamp;
        page->contentChanged = true;
        // The commit builds a new image from the records, so the old one
        // need not be held meanwhile: a transaction that changes thousands
        // of pages (the purge at open) keeps only their records.
        Bytes().swap(page->image);
    }
    m_cache.markDirty(page, m_opStamp);
}

bool TpsFile::hasTree() const { return m_header.root < 0 || m_header.endOfPageArea() > kHeaderSize; }

TpsStatus TpsFile::rootPage(bool create, TpsPage*& out) {
    out = nullptr;
    if (hasTree()) return getPage(m_header.root, out);
    if (!create) return TpsStatus::success();
    out = newPage(0);
    out->records.emplace_back();
    out->estimate = out->computeEstimate();
    m_header.root = out->ref;
    m_header.changeCount = 1;
    m_headerDirty = true;
    return TpsStatus::success();
}

// ---- Public operations -------------------------------------------------------

TpsStatus TpsFile::issueNumber(std::uint32_t& number) {
    if (m_readOnly) return TpsStatus::error(kErrorAccessDenied);
    TpsStatus s = ensureLoaded();
    if (!s.isOk()) return s;
    s = m_header.issueNumber(number);
    if (s.isOk()) m_headerDirty = true;
    return s;
}

namespace {
// A copy of the record a search found, or none.
TpsStatus copied(TpsStatus s, const TpsRecord* found, std::optional<TpsRecord>& out) {
    if (found) {
        out = *found;
    } else {
        out.reset();
    }
    return s;
}
}  // namespace

TpsStatus TpsFile::findExact(ByteView key, std::optional<TpsRecord>& out) {
    const TpsRecord* found = nullptr;
    const TpsStatus s = search(key, Target::Exact, found);
    return copied(s, found, out);
}
TpsStatus TpsFile::findNext(ByteView key, std::optional<TpsRecord>& out) {
    const TpsRecord* found = nullptr;
    const TpsStatus s = search(key, Target::Next, found);
    return copied(s, found, out);
}
TpsStatus TpsFile::findPrevious(ByteView key, std::optional<TpsRecord>& out) {
    const TpsRecord* found = nullptr;
    const TpsStatus s = search(key, Target::Previous, found);
    return copied(s, found, out);
}
TpsStatus TpsFile::peekExact(ByteView key, const TpsRecord*& out) { return search(key, Target::Exact, out); }
TpsStatus TpsFile::peekNext(ByteView key, const TpsRecord*& out) { return search(key, Target::Next, out); }
TpsStatus TpsFile::peekPrevious(ByteView key, const TpsRecord*& out) { return search(key, Target::Previous, out); }

// What every insertion checks and prepares: a writable file, a record that
// fits in a page, the header and a root page.
TpsStatus TpsFile::startInsert(const TpsRecord& record) {
    if (m_readOnly) return TpsStatus::error(kErrorAccessDenied);
    if (record.size() > kMaxRecordLength) return TpsStatus::internal(kStatusRecordTooLong);
    ++m_opStamp;
    TpsStatus s = ensureLoaded();
    if (!s.isOk()) return s;
    TpsPage* root = nullptr;
    return rootPage(true, root);
}

TpsStatus TpsFile::insert(const TpsRecord& record) {
    TpsStatus s = startInsert(record);
    return s.isOk() ? insertAt(record, 0, 0) : s;
}

void TpsFile::rollback() { discardAll(); }

TpsStatus TpsFile::endOfPageArea(std::uint32_t& out) {
    TpsStatus s = ensureLoaded();
    out = s.isOk() ? m_header.endOfPageArea() : 0;
    return s;
}

TpsStatus TpsFile::truncateToEnd() {
    if (m_readOnly) return TpsStatus::success();
    TpsStatus s = commit();
    if (s.isOk()) s = compactRegions();
    if (s.isOk() && m_headerOnDisk) {
        const os::OsStatus os = m_file.setEnd(m_header.endOfPageArea());
        if (!os.isOk()) s = TpsStatus::error(os.code());
    }
    const TpsStatus flushed = deferFlushes(false);
    return s.isOk() ? flushed : s;
}

TpsStatus TpsFile::header(TpsFileHeader& out) {
    TpsStatus s = ensureLoaded();
    out = m_header;
    return s;
}

// ---- Engine ----------------------------------------------------------------

TpsEngine::~TpsEngine() = default;

std::string TpsEngine::foldCase(const std::string& path) {
    std::string folded = path;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}

TpsFile* TpsEngine::find(const std::string& fullPath) const {
    const auto it = m_files.find(foldCase(fullPath));
    return it == m_files.end() ? nullptr : it->second.get();
}

TpsStatus TpsEngine::open(const std::string& fullPath, unsigned mode, TpsFile*& out) {
    return openWith(fullPath, mode, false, out);
}

TpsStatus TpsEngine::openOrCreate(const std::string& fullPath, unsigned mode, TpsFile*& out) {
    return openWith(fullPath, mode, true, out);
}

TpsStatus TpsEngine::openWith(const std::string& fullPath, unsigned mode, bool create, TpsFile*& out) {
    out = find(fullPath);
    if (out) {
        ++out->m_useCount;
        return TpsStatus::success();
    }
    os::File handle;
    const os::OsStatus os = create ? m_fs.openOrCreate(fullPath, mode, handle) : m_fs.open(fullPath, mode, handle);
    if (!os.isOk()) return TpsStatus::error(os.code());
    std::unique_ptr<TpsFile> file(new TpsFile(m_fs, std::move(handle), fullPath, mode, m_cacheBudget));
    TpsStatus s = file->load();
    if (!s.isOk()) return s;
    file->m_useCount = 1;
    out = file.get();
    m_files[foldCase(fullPath)] = std::move(file);
    return TpsStatus::success();
}

void TpsEngine::release(TpsFile* file) {
    if (file == nullptr || --file->m_useCount > 0) return;
    m_files.erase(foldCase(file->path()));
}

}  // namespace gl::tps

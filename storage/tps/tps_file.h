// TpsFile: one open physical TPS file, the B+tree of records it holds, and
// its two-phase commit; TpsEngine: the registry that shares one TpsFile per
// physical file among every table open on it.
//
// How the operation layer uses this unit:
//  - Own one TpsEngine (built over an os::FileSystem) per program or test.
//    TpsEngine::open / openOrCreate take a FULL path and the open mode word
//    (os_file.h); the same path, compared without regard to case, returns the
//    same TpsFile with its use count raised. TpsEngine::release lowers it and
//    destroys the file at zero. Release does not commit: call commit() (and
//    truncateToEnd() at CLOSE) first.
//  - Every call returns a [[nodiscard]] TpsStatus. errorCode() is the number
//    to post: 0 success, 5 access denied (also: a write to a file opened for
//    reading; a write that came up short), 36 invalid data file, 90 for an
//    internal status (isInternal(); internalStatus() is the number for
//    FILEERRORCODE; mark the table damaged), or the system's error number.
//  - Records are TpsRecord (key part + data part), ordered by key part.
//    findExact / findNext (first key greater) / findPrevious (last key
//    smaller) fill a std::optional that stays empty when there is none; a
//    short key acts as a prefix (next of a prefix = first record starting
//    with it). insert() replaces a record whose key part is equal. erase()
//    reports whether the record was there. append() is insert() for a record
//    that goes after its neighbours (data records, numbered upwards): it is
//    placed through a cursor kept at the leaf of the previous append, so a
//    long series of them does not search the tree. The empty record
//    (length 0) that starts every tree is found like any other (findPrevious of the smallest
//    key returns it) but is never erased.
//  - Changes stay in the page cache (the program's own reads see them) until
//    commit(). Committing after each operation, deferring inside a
//    transaction (LOGOUT) or under STREAM (dirtyPageCount() < 40 and < 5000
//    operations), and committing at FLUSH / CLOSE are the caller's choice.
//    rollback() drops every uncommitted change; the header is read again at
//    the next access. A failed commit reports the system's error (5 for a
//    short write) and leaves the file as it was before that commit, or, when
//    it failed after its durable point, completes it at the next access.
//  - A coordinator that commits several files as one (tps_transaction.h)
//    splits the commit: prepareCommit() runs it up to its durable point
//    (the new state is in the log on the disk and the header points at it),
//    finishCommit() then writes the logged pages home, and abandonCommit()
//    instead forgets the log. commit() is the two in a row. A log whose new
//    state carries a transaction marker (key FF) is replayed at the next
//    open only once its number has left the control file it names.
//  - issueNumber() hands out table identifiers and record numbers (store
//    them big-endian); 1173 when the counter is exhausted.
//  - checkFile() in tps_check.h walks the whole file and names the first
//    broken invariant.
// All calls run on the caller's thread; a TpsFile is not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/os_file.h"
#include "storage/tps/tps_cache.h"
#include "storage/tps/tps_header.h"
#include "storage/tps/tps_page.h"
#include "storage/tps/tps_record.h"
#include "storage/tps/tps_status.h"

namespace gl::tps {

struct TpsCheckReport;
class TpsEngine;

class TpsFile {
public:
    ~TpsFile();
    TpsFile(const TpsFile&) = delete;
    TpsFile& operator=(const TpsFile&) = delete;

    const std::string& path() const { return m_path; }
    unsigned mode() const { return m_mode; }
    bool readOnly() const { return m_readOnly; }
    int useCount() const { return m_useCount; }

    TpsStatus issueNumber(std::uint32_t& number);

    TpsStatus findExact(ByteView key, std::optional<TpsRecord>& out);
    TpsStatus findNext(ByteView key, std::optional<TpsRecord>& out);
    TpsStatus findPrevious(ByteView key, std::optional<TpsRecord>& out);
    // As the finds, without copying the record: `out` points at it where it
    // lies in the cache (null when there is none) and stays valid until the
    // next call on this file.
    TpsStatus peekExact(ByteView key, const TpsRecord*& out);
    TpsStatus peekNext(ByteView key, const TpsRecord*& out);
    TpsStatus peekPrevious(ByteView key, const TpsRecord*& out);
    // As peekExact, for a reader that wants this one record of its leaf (a
    // record fetched through a key): a leaf not in the cache is searched in
    // its image, and the cache keeps it as that image alone, its records
    // decoded when the page is used for anything but lookups like this one.
    // `out` stays valid until the next operation on the file.
    TpsStatus peekExactAlone(ByteView key, const TpsRecord*& out);
    // Inserts, or replaces the record with an equal key part. 824 for a
    // record longer than 15093 bytes; 5 on a file opened for reading.
    TpsStatus insert(const TpsRecord& record);
    // As insert; cheapest when the key part is above every key of the leaf
    // that took the previous append and still belongs to that leaf.
    TpsStatus append(const TpsRecord& record);
    // Deletes the record with that key part; `erased` tells whether it was
    // there. The empty record is never deleted.
    TpsStatus erase(ByteView key, bool& erased);
    // Visits in key order every record whose key part is longer than
    // `prefix` and starts with it. The visitor may erase the record it is
    // given (the scan goes on after its key) and sets `stop` to end early; a
    // status other than success from it ends the scan with that status.
    using RecordVisitor = std::function<TpsStatus(const TpsRecord& record, bool& stop)>;
    TpsStatus scanPrefix(ByteView prefix, const RecordVisitor& visit);
    // As scanPrefix, for reading a whole table in one pass: the visitor sees
    // each record where it lies, its key part and data part valid only
    // during the call, and must not call this file. The leaves are read a
    // batch at a time, neighbouring pages in one read, and are not kept in
    // the cache; a leaf the cache holds (a changed one among them) is taken
    // from there. In key order each batch is read in file order and visited
    // in key order; in file order the leaves the cache holds come first, then
    // the others as they lie in the file, which reads the file front to back
    // (the records of one leaf still in key order). A page that cannot be
    // read or parsed ends the sweep with its status where the visits reach it.
    enum class SweepOrder { Key, File };
    using InPlaceVisitor = std::function<TpsStatus(ByteView key, ByteView data, bool& stop)>;
    TpsStatus sweepPrefix(ByteView prefix, SweepOrder order, const InPlaceVisitor& visit);

    // Writes every change to the disk through the commit log.
    TpsStatus commit();
    // The first half of commit(): every change reaches the disk in the log
    // and the header points at it, so the next open replays it (unless a
    // transaction marker says otherwise). commitPrepared() tells whether
    // there was anything to prepare; until finishCommit() or
    // abandonCommit() the file must not be used otherwise. A failure leaves
    // the file as it was, its changes dropped.
    TpsStatus prepareCommit();
    bool commitPrepared() const { return m_prepared.has_value(); }
    // The second half: the logged pages are written home and the log is
    // retired. After a failure the next access replays the log.
    TpsStatus finishCommit();
    // Forgets a prepared commit, or one whose prepare failed after its log
    // may have reached the disk: the changes are dropped and a header on
    // the disk that points at a log is reset, so the previous state stands.
    TpsStatus abandonCommit();
    // Drops every change made since the last commit.
    void rollback();
    // Advances whenever a record is added, changed or erased, or changes are
    // dropped: a reader that saw a record at one stamp knows it is still
    // there while the stamp stands.
    std::uint64_t changeStamp() const { return m_changeStamp; }
    bool hasUncommittedChanges() const { return m_cache.dirtyCount() > 0 || m_headerDirty; }
    std::size_t dirtyPageCount() const { return m_cache.dirtyCount(); }
    // Pages held in memory, clean and dirty; the memory of the clean ones
    // stays within the cache budget (tps_cache.h).
    std::size_t cachedPageCount() const { return m_cache.cleanCount() + m_cache.dirtyCount(); }
    std::size_t cleanPageBytes() const { return m_cache.cleanBytes(); }
    std::size_t dirtyPageBytes() const { return m_cache.dirtyBytes(); }

    TpsStatus endOfPageArea(std::uint32_t& out);
    // Commits pending changes, packs the regions, then cuts the file at the
    // end of its page area (which also removes a spent commit log). Ends
    // deferred flushes with one flush.
    TpsStatus truncateToEnd();

    // For a file being built under a name nobody else uses yet, to be put
    // in its place only once complete: its commits skip their flushes, and
    // truncateToEnd() (or deferFlushes(false)) flushes everything once. The
    // order of the writes still leaves a committed state after the process
    // dies, but a power cut may leave the file in any state, so a file that
    // others may already use must never have its flushes deferred. Meanwhile
    // the file keeps few pages in memory (kBuildingCacheBudget).
    TpsStatus deferFlushes(bool on);
    bool flushesDeferred() const { return m_flushesDeferred; }

    // The header as it stands in memory (tests, tools).
    TpsStatus header(TpsFileHeader& out);

private:
    friend class TpsEngine;
    friend TpsStatus checkFile(TpsFile& file, TpsCheckReport& report);
    enum class Target { Exact, Next, Previous };
    struct Step {
        TpsPage* page;
        std::size_t index;  // the child taken (pages above the leaves)
    };
    // The leaf that took the last append and the separator that bounds it
    // from above (none for the last leaf of the tree). The leaf is dirty, so
    // the cache keeps it until the commit; the cursor is dropped before
    // anything that changes separators or drops dirty pages (split, erase,
    // commit, rollback, reload).
    struct AppendCursor {
        TpsPage* leaf = nullptr;
        std::optional<Bytes> upperBound;
        bool covers(ByteView key) const;
    };

    // Pages of the log that a prepared commit still has to write home, with
    // their positions in the log.
    struct PreparedCommit {
        std::vector<std::pair<TpsPage*, std::uint64_t>> logged;
    };
    using LogMap = std::unordered_map<std::uint64_t, std::uint64_t>;

    TpsFile(const os::FileSystem& fs, os::File file, std::string path, unsigned mode, TpsCacheBudget cacheBudget);

    // Header and recovery (tps_file.cpp).
    TpsStatus ensureLoaded();
    TpsStatus load();
    TpsStatus recoverLog(Bytes& headerImage);
    TpsStatus transactionUndecided(const TpsFileHeader& logged, const LogMap& remap, bool& undecided);
    TpsStatus resetLogInHeader();
    void discardAll();
    TpsStatus readAt(std::uint64_t offset, std::size_t size, Bytes& out, std::size_t& got);
    TpsStatus readInto(std::uint64_t offset, std::size_t size, std::uint8_t* out, std::size_t& got);
    // Where the current image of a placed page lies in the file.
    std::uint64_t imageOffset(std::int32_t ref) const;
    TpsStatus writeAt(std::uint64_t offset, ByteView bytes);
    TpsStatus flush();

    // Pages.
    TpsStatus readPage(std::int32_t ref, TpsPage& page);
    // The image of the page in `raw` and its size class, not parsed.
    TpsStatus readPageImage(std::int32_t ref, Bytes& raw, int& k);
    TpsStatus getPage(std::int32_t ref, TpsPage*& out);
    // The cached page with that reference (null when there is none), its
    // records decoded again if they were released.
    TpsStatus cachedPage(std::int32_t ref, TpsPage*& out);
    TpsPage* newPage(std::uint8_t level);
    void markDirty(TpsPage* page, bool contentChanged);
    bool hasTree() const;
    TpsStatus rootPage(bool create, TpsPage*& out);

    // Tree (tps_tree.cpp).
    TpsStatus descend(ByteView key, int level, bool strict, std::vector<Step>& path);
    TpsStatus search(ByteView key, Target target, const TpsRecord*& out);
    // The record after `key` when the leaf of m_nextHint holds it and a
    // record at or below `key` (a sound tree's descent then ends there
    // too), else null.
    const TpsRecord* nextInHintedLeaf(ByteView key);
    TpsStatus searchNext(ByteView key, std::vector<Step>& path, const TpsRecord*& out);
    TpsStatus searchPrevious(ByteView key, std::vector<Step>& path, const TpsRecord*& out);
    TpsStatus startInsert(const TpsRecord& record);
    TpsStatus insertAt(const TpsRecord& record, int level, std::int32_t child);
    TpsStatus placeInPage(TpsPage* page, const TpsRecord& record, std::int32_t child);
    TpsStatus split(TpsPage* page, std::optional<std::size_t> runEnd = std::nullopt);
    TpsStatus findParent(const TpsPage& page, std::int32_t ref, TpsPage*& parent, std::size_t& index);
    TpsStatus freePages(std::vector<TpsPage*> pages);

    // Sweeps (tps_sweep.cpp).
    struct SweptLeaf;
    TpsStatus listLeaves(const TpsPage& page, ByteView prefix, std::vector<std::int32_t>& leaves);
    void readLeaves(std::span<SweptLeaf> batch, Bytes& images);
    TpsStatus sweepLeaf(const SweptLeaf& leaf, ByteView images, ByteView prefix, SweepOrder order,
                        const InPlaceVisitor& visit, bool& stop);

    // Placement (tps_alloc.cpp).
    // A region on its way to another place: its pages not yet moved are
    // still found in [from, to).
    struct Relocation {
        int k;
        std::int32_t from;
        std::int32_t to;
    };
    std::optional<int> classOfPlaced(std::int32_t ref) const;
    // True when no page of the committed state lies in units [from, to).
    bool committedFree(std::int64_t from, std::int64_t to) const;
    TpsStatus movePage(std::int32_t from, std::int32_t to);
    TpsStatus redirectReference(const TpsPage& page, std::int32_t from, std::int32_t to);
    TpsStatus relocatePage(int k, std::int32_t from, std::int32_t to);
    TpsStatus moveRegion(int k, std::int64_t to);
    TpsStatus shiftRegion(int k, std::int64_t to);
    TpsStatus freeSlot(int k, std::int32_t at);
    TpsStatus allocateSlot(int k, std::int32_t& out);
    std::int64_t relocationBase() const;
    bool spreadPays() const;
    std::int64_t spreadShare() const;
    std::array<std::int64_t, kClassCount> relocationPlan(int k, std::int64_t factor, std::int64_t share) const;
    std::int64_t relocatedTop(int k, std::int64_t factor, std::int64_t share = 0) const;
    TpsStatus relocateAbove(int k, std::int64_t factor, std::int64_t share = 0);
    TpsStatus makeRoom(int d, std::int64_t b);
    TpsStatus placeDirtyPages();
    // Units between the regions and below the end of the page area.
    std::int64_t freeUnits() const;
    TpsStatus compactRegions();

    // Commit (tps_commit.cpp): steps 1 to 7, then 8 and 9.
    TpsStatus runPrepare();
    TpsStatus runFinish();

    // The file services, for the transaction control files that recovery
    // consults.
    const os::FileSystem& m_fs;
    os::File m_file;
    std::string m_path;
    unsigned m_mode;
    bool m_readOnly;
    int m_useCount = 0;

    bool m_loaded = false;
    bool m_headerOnDisk = false;  // false for a new, empty file until its first commit
    bool m_flushesDeferred = false;
    // The regions of the file being built have been spread out (tps_alloc.cpp).
    bool m_spread = false;
    bool m_flushOwed = false;  // writes made while flushes were deferred
    // A commit reached the file since it was opened: its close may then
    // move regions apart (spare units), which a close after only reading
    // must not.
    bool m_changedSinceOpen = false;
    TpsFileHeader m_header;
    bool m_headerDirty = false;
    // End of the page area as last committed (or found at open): pages
    // homed below it are written through the log.
    std::uint32_t m_committedEnd = kHeaderSize;
    // The header as last committed (or found at open): a page whose units
    // lie in none of its regions is written in place, not through the log.
    TpsFileHeader m_committedHeader;
    std::optional<Relocation> m_relocating;
    std::int32_t m_nextTempRef = 0;
    // The budget the file was opened with; a file being built (deferred
    // flushes) keeps the smaller kBuildingCacheBudget meanwhile.
    TpsCacheBudget m_cacheBudget;
    TpsPageCache m_cache;
    // Where compressed pages are expanded while they are read.
    Bytes m_expandBuffer;
    // A sweep's entries of one leaf, and its records rebuilt from the part
    // they share with the record before them.
    std::vector<RecordEntry> m_sweepEntries;
    Bytes m_sweepRecords[2];
    // The record peekExactAlone found in a leaf image.
    TpsRecord m_foundAlone;
    // The leaf in which the last search for a following record found it,
    // while nothing has changed since: a read in key order asks next for
    // the record after that one, which the same leaf holds but at its end.
    struct NextHint {
        std::int32_t leaf = 0;
        std::uint64_t changeStamp = 0;
    };
    std::optional<NextHint> m_nextHint;
    std::uint64_t m_opStamp = 0;
    std::uint64_t m_changeStamp = 0;
    AppendCursor m_appendCursor;
    // Read-only open of a file with a whole pending log: home offset of a
    // page -> position of its current image in the log.
    LogMap m_remap;
    std::optional<PreparedCommit> m_prepared;
};

class TpsEngine {
public:
    // Every file it opens caches its pages within `cacheBudget`.
    explicit TpsEngine(os::FileSystem& fs, TpsCacheBudget cacheBudget = {}) : m_fs(fs), m_cacheBudget(cacheBudget) {}
    ~TpsEngine();
    TpsEngine(const TpsEngine&) = delete;
    TpsEngine& operator=(const TpsEngine&) = delete;

    // Opens an existing file (or shares the one already open at that path).
    // Errors: the file services' refusals (2, 3, 4, 5, 45, ...), 36 for a
    // file that is not a TPS file, internal statuses from recovery.
    TpsStatus open(const std::string& fullPath, unsigned mode, TpsFile*& out);
    // As open, but creates an empty file when there is none.
    TpsStatus openOrCreate(const std::string& fullPath, unsigned mode, TpsFile*& out);
    // Lowers the use count; destroys the file (without committing) at zero.
    void release(TpsFile* file);
    // The open file with that path (ignoring case), or null.
    TpsFile* find(const std::string& fullPath) const;
    os::FileSystem& fileSystem() const { return m_fs; }

private:
    TpsStatus openWith(const std::string& fullPath, unsigned mode, bool create, TpsFile*& out);
    static std::string foldCase(const std::string& path);

    os::FileSystem& m_fs;
    TpsCacheBudget m_cacheBudget;
    std::map<std::string, std::unique_ptr<TpsFile>> m_files;  // by case-folded path
};

}  // namespace gl::tps

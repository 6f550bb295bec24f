#include "storage/tps/tps_transaction.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "storage/tps/tps_bytes.h"

namespace gl::tps {

namespace {

constexpr int kErrorNoSuchFile = 2;
constexpr int kErrorNoSuchPath = 3;
constexpr int kErrorUnableToLog = 48;

// Control file: magic, a reserved word, the last issued number twice, then
// 4-byte slots (0 free, else a recorded number).
constexpr std::array<std::uint8_t, 4> kControlMagic{'T', 'C', 'F', '1'};
constexpr std::size_t kControlHeaderSize = 16;
constexpr std::size_t kLastIssuedAt = 8;
constexpr std::size_t kSlotSize = 4;

constexpr unsigned kRecordMode = os::kAccessReadWrite | os::kShareDenyWrite;
constexpr unsigned kLookupMode = os::kAccessRead | os::kShareDenyNone;

Bytes freshControlHeader() {
    Bytes header(kControlHeaderSize, 0);
    std::copy(kControlMagic.begin(), kControlMagic.end(), header.begin());
    return header;
}

Bytes u32Bytes(std::uint32_t value) {
    Bytes bytes(4);
    putU32(bytes, 0, value);
    return bytes;
}

// What a control file holds. A file shorter than the header whose bytes
// begin the empty header is one whose creation was cut short: it is empty.
struct ControlContents {
    bool headerWhole = false;
    std::uint32_t lastIssued = 0;
    std::vector<std::uint32_t> slots;  // whole slots only; a torn last one is ignored
};

TpsStatus osStatus(const os::OsStatus& s) { return s.isOk() ? TpsStatus::success() : TpsStatus::error(s.code()); }

TpsStatus readControl(os::File& file, ControlContents& out) {
    out = ControlContents{};
    std::uint64_t size = 0;
    if (TpsStatus s = osStatus(file.size(size)); !s.isOk()) return s;
    Bytes bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (TpsStatus s = osStatus(file.read(0, bytes.data(), bytes.size(), got)); !s.isOk()) return s;
    bytes.resize(got);
    const Bytes fresh = freshControlHeader();
    if (bytes.size() < kControlHeaderSize) {
        const bool beginsFresh = std::equal(bytes.begin(), bytes.end(), fresh.begin());
        return beginsFresh ? TpsStatus::success() : TpsStatus::error(kErrorInvalidDataFile);
    }
    if (!std::equal(kControlMagic.begin(), kControlMagic.end(), bytes.begin())) {
        return TpsStatus::error(kErrorInvalidDataFile);
    }
    out.headerWhole = true;
    // Both copies of the counter are written by one write; a torn one never
    // holds more than the number being issued, so the larger copy is safe.
    out.lastIssued = std::max(getU32(bytes, kLastIssuedAt), getU32(bytes, kLastIssuedAt + 4));
    for (std::size_t at = kControlHeaderSize; at + kSlotSize <= bytes.size(); at += kSlotSize) {
        out.slots.push_back(getU32(bytes, at));
    }
    return TpsStatus::success();
}

TpsStatus writeFully(os::File& file, std::uint64_t offset, const Bytes& bytes) {
    std::size_t done = 0;
    if (TpsStatus s = osStatus(file.write(offset, bytes.data(), bytes.size(), done)); !s.isOk()) return s;
    return done == bytes.size() ? TpsStatus::success() : TpsStatus::error(kErrorAccessDenied);
}

std::uint64_t slotOffset(std::size_t slot) { return kControlHeaderSize + slot * kSlotSize; }

std::string controlFilePath(const os::FileSystem& fs, const std::string& named, const std::string& defaultName,
                            const TpsFile& first) {
    if (!named.empty()) return fs.fullPath(named);
    return fs.fullPath((std::filesystem::path(first.path()).parent_path() / defaultName).string());
}

}  // namespace

// ---- Transaction marker ----------------------------------------------------

Bytes transactionMarkerKey() { return Bytes{kTransactionMarkerKind}; }

TpsRecord transactionMarkerRecord(const TransactionMarker& marker) {
    Bytes bytes = transactionMarkerKey();
    const Bytes number = u32Bytes(marker.number);
    bytes.insert(bytes.end(), number.begin(), number.end());
    bytes.insert(bytes.end(), marker.controlPath.begin(), marker.controlPath.end());
    bytes.push_back(0);
    return TpsRecord(std::move(bytes), 1);
}

std::optional<TransactionMarker> parseTransactionMarker(ByteView data) {
    if (data.size() < 5 || data.back() != 0) return std::nullopt;
    TransactionMarker marker;
    marker.number = getU32(data, 0);
    marker.controlPath.assign(data.begin() + 4, data.end() - 1);
    if (marker.controlPath.empty() || marker.controlPath.find('\0') != std::string::npos) return std::nullopt;
    return marker;
}

// ---- Transaction control file ----------------------------------------------

TpsStatus TransactionControlFile::openToRecord(const os::FileSystem& fs, const std::string& path,
                                               TransactionControlFile& out) {
    if (TpsStatus s = osStatus(fs.openOrCreate(path, kRecordMode, out.m_file)); !s.isOk()) return s;
    ControlContents contents;
    if (TpsStatus s = readControl(out.m_file, contents); !s.isOk()) return s;
    if (contents.headerWhole) return TpsStatus::success();
    // A new file: its header reaches the disk before any number is written,
    // so a crash in between leaves a file that begins an empty header.
    if (TpsStatus s = writeFully(out.m_file, 0, freshControlHeader()); !s.isOk()) return s;
    return osStatus(out.m_file.flush());
}

TpsStatus TransactionControlFile::record(std::uint32_t& number) {
    ControlContents contents;
    if (TpsStatus s = readControl(m_file, contents); !s.isOk()) return s;
    // Numbers still held count as issued, should the counter have missed one.
    std::uint32_t highest = contents.lastIssued;
    for (const std::uint32_t held : contents.slots) highest = std::max(highest, held);
    if (highest == UINT32_MAX) return TpsStatus::error(kErrorUnableToLog);
    number = highest + 1;
    Bytes counter = u32Bytes(number);
    const Bytes copy = counter;
    counter.insert(counter.end(), copy.begin(), copy.end());
    const auto freeSlot = std::find(contents.slots.begin(), contents.slots.end(), 0u);
    const std::size_t slot = static_cast<std::size_t>(freeSlot - contents.slots.begin());
    if (TpsStatus s = writeFully(m_file, kLastIssuedAt, counter); !s.isOk()) return s;
    if (TpsStatus s = writeFully(m_file, slotOffset(slot), u32Bytes(number)); !s.isOk()) return s;
    return osStatus(m_file.flush());
}

TpsStatus TransactionControlFile::remove(std::uint32_t number) {
    ControlContents contents;
    if (TpsStatus s = readControl(m_file, contents); !s.isOk()) return s;
    const auto held = std::find(contents.slots.begin(), contents.slots.end(), number);
    if (number == 0 || held == contents.slots.end()) return TpsStatus::success();
    const std::size_t slot = static_cast<std::size_t>(held - contents.slots.begin());
    if (TpsStatus s = writeFully(m_file, slotOffset(slot), u32Bytes(0)); !s.isOk()) return s;
    return osStatus(m_file.flush());
}

TpsStatus TransactionControlFile::contains(std::uint32_t number, bool& present) {
    present = false;
    ControlContents contents;
    if (TpsStatus s = readControl(m_file, contents); !s.isOk()) return s;
    present = number != 0 && std::find(contents.slots.begin(), contents.slots.end(), number) != contents.slots.end();
    return TpsStatus::success();
}

TpsStatus transactionPending(const os::FileSystem& fs, const std::string& path, std::uint32_t number, bool& pending) {
    pending = false;
    TransactionControlFile control;
    const os::OsStatus opened = fs.open(path, kLookupMode, control.m_file);
    if (opened.code() == kErrorNoSuchFile || opened.code() == kErrorNoSuchPath) return TpsStatus::success();
    if (TpsStatus s = osStatus(opened); !s.isOk()) return s;
    return control.contains(number, pending);
}

// ---- Coordinator -------------------------------------------------------------

TpsStatus commitTogether(const os::FileSystem& fs, const std::vector<TpsFile*>& files, const std::string& named,
                         const std::string& defaultName) {
    std::vector<TpsFile*> changed;
    for (TpsFile* file : files) {
        if (file->hasUncommittedChanges() && std::find(changed.begin(), changed.end(), file) == changed.end()) {
            changed.push_back(file);
        }
    }
    if (changed.size() < 2) return changed.empty() ? TpsStatus::success() : changed.front()->commit();

    const std::string path = controlFilePath(fs, named, defaultName, *changed.front());
    auto dropAll = [&changed](TpsStatus status) {
        for (TpsFile* file : changed) file->rollback();
        return status;
    };
    TransactionControlFile control;
    if (TpsStatus s = TransactionControlFile::openToRecord(fs, path, control); !s.isOk()) return dropAll(s);
    std::uint32_t number = 0;
    if (TpsStatus s = control.record(number); !s.isOk()) return dropAll(s);

    const TpsRecord marker = transactionMarkerRecord(TransactionMarker{number, path});
    TpsStatus s;
    for (TpsFile* file : changed) {
        s = file->insert(marker);
        if (!s.isOk()) break;
    }
    // Files asked to prepare, the failing one included: its log may have
    // reached the disk even though its prepare failed.
    std::size_t asked = 0;
    while (s.isOk() && asked < changed.size()) s = changed[asked++]->prepareCommit();
    // The decision point: once the number is gone, every log is replayed.
    if (s.isOk()) s = control.remove(number);
    if (!s.isOk()) {
        // While the number stays recorded no log of this transaction is
        // replayed, so it is removed only when every log is forgotten.
        bool forgotten = true;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            if (i < asked) {
                forgotten = changed[i]->abandonCommit().isOk() && forgotten;
            } else {
                changed[i]->rollback();
            }
        }
        if (forgotten) (void)control.remove(number);
        return s;
    }

    TpsStatus first;
    auto keepFirst = [&first](TpsStatus status) {
        if (first.isOk()) first = status;
    };
    for (TpsFile* file : changed) keepFirst(file->finishCommit());
    // The markers have done their work; an ordinary commit per file takes
    // them out again, so no file keeps naming the control file.
    for (TpsFile* file : changed) {
        bool erased = false;
        TpsStatus cleared = file->erase(transactionMarkerKey(), erased);
        if (cleared.isOk()) cleared = file->commit();
        keepFirst(cleared);
    }
    return first;
}

}  // namespace gl::tps

// The entries of key builds on their way into the tree: collected from the
// data records into a batch of bounded memory, sorted, and, when a table
// has more entries than the batch holds, set aside as sorted runs in a
// temporary file beside the catalogue, to be merged back in key order. The
// data records are so read once however many entries the keys have, and
// the memory a build takes does not grow with the table.
//
// A run is a series of blocks: each holds whole entries, each entry stored
// after the bytes it shares with the one before it, and the block is
// run-length compressed like a page's record area. A block is read only as
// the merge reaches it, so merging holds one block per run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/os_file.h"
#include "storage/tps/records_layout.h"
#include "storage/tps/tps_status.h"

namespace gl::storage {

// Entries of one key. The key parts of one key's entries all have the same
// length, so they are packed end to end and sorted through 8-byte slots.
class EntryBatch {
public:
    EntryBatch() = default;
    EntryBatch(std::size_t entrySize, std::size_t capacity);
    void add(tps::ByteView key, tps::RecordNumber record);
    // Key order; equal keys by record number, so a unique key keeps the
    // lowest record of equal values however the entries were batched.
    void sort();
    void clear();
    std::size_t size() const { return m_items.size(); }
    std::size_t entrySize() const { return m_entrySize; }
    tps::ByteView key(std::size_t i) const { return keyOf(m_items[i]); }
    tps::RecordNumber record(std::size_t i) const { return m_items[i].record; }

private:
    struct Item {
        std::uint32_t slot;
        tps::RecordNumber record;
    };
    tps::ByteView keyOf(const Item& item) const {
        return tps::ByteView(m_bytes).subspan(std::size_t{item.slot} * m_entrySize, m_entrySize);
    }
    std::size_t m_entrySize = 0;
    tps::Bytes m_bytes;
    std::vector<Item> m_items;
};

// Where one sorted run lies in the spill file.
struct EntryRun {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

// The temporary file of sorted runs, created beside `besidePath` on the
// first run and removed when this goes.
class EntrySpill {
public:
    EntrySpill(const os::FileSystem& fs, std::string besidePath) : m_fs(fs), m_besidePath(std::move(besidePath)) {}
    ~EntrySpill();
    EntrySpill(const EntrySpill&) = delete;
    EntrySpill& operator=(const EntrySpill&) = delete;

    // Creates the file (once); a folder that refuses it leaves the build to
    // keep its entries in memory.
    tps::TpsStatus begin();
    // Appends the sorted batch as a run (after begin()).
    tps::TpsStatus write(const EntryBatch& sorted, EntryRun& out);
    tps::TpsStatus read(std::uint64_t offset, std::size_t size, tps::Bytes& out);
    // Bytes the runs took in the file.
    std::uint64_t bytesWritten() const { return m_end; }

private:
    tps::TpsStatus writeBlock(const tps::Bytes& raw);

    const os::FileSystem& m_fs;
    std::string m_besidePath;
    std::string m_path;
    os::File m_file;
    std::uint64_t m_end = 0;
    tps::Bytes m_packed;
};

// Merges sorted runs and a sorted batch into one series in key order (ties
// by record number).
class EntryMerge {
public:
    EntryMerge(EntrySpill* spill, const std::vector<EntryRun>& runs, const EntryBatch& batch);
    ~EntryMerge();
    // The next entry; `done` once every source is spent. The key stays
    // valid until the next call.
    tps::TpsStatus next(tps::ByteView& key, tps::RecordNumber& record, bool& done);

private:
    class Source;
    std::vector<std::unique_ptr<Source>> m_sources;
    // Sources not yet spent, the one with the smallest entry first.
    std::vector<Source*> m_heap;
    Source* m_taken = nullptr;
    bool m_started = false;
};

}  // namespace gl::storage

// Sorted runs of key entries in a temporary file, and their merge (see the
// header). A block: raw size (u32), stored size (u32, equal to the raw size
// when stored plain), then the stored bytes; raw, each entry is the count of
// leading bytes it shares with the entry before it in the block (u16), the
// rest of its key part, and its record number (u32), all little-endian.
#include "storage/tps_build_runs.h"

#include <algorithm>
#include <initializer_list>

#include "storage/tps/tps_compress.h"
#include "storage/tps_table_records.h"

namespace gl::storage {

namespace {

using tps::TpsStatus;

// Raw bytes of one block: whole entries up to about this much.
constexpr std::size_t kBlockBytes = 64 * 1024;
// Two u32 values, raw size and then stored size, come before the stored bytes, so a reader fetches
// 8 bytes first to learn how many follow.
constexpr std::size_t kBlockHeader = 8;

// Keeps the low 16 bits only, so a shared count, and with it the key length, has to stay below
// 65536.
void put16(tps::Bytes& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(tps::Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
std::uint32_t get32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

// Bytes compare unsigned, a key that is a prefix of the other comes first, and equal keys fall
// back to the record number: 01 02 with record 5 goes before 01 02 with record 9. Batch sorting
// and the merge both use this order; if they differed, merged output would come out unsorted.
bool entryBefore(tps::ByteView a, tps::RecordNumber ra, tps::ByteView b, tps::RecordNumber rb) {
    const auto [atA, atB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (atA != a.end()) return atB != b.end() && *atA < *atB;
    return atB != b.end() || ra < rb;
}

}  // namespace

// ---- Batch -------------------------------------------------------------------

EntryBatch::EntryBatch(std::size_t entrySize, std::size_t capacity) : m_entrySize(entrySize) {
    m_bytes.reserve(entrySize * capacity);
    m_items.reserve(capacity);
}

// The item keeps the entry's insertion number, taken from the count before the push, because the
// key bytes stay where they are appended while sorting moves the items.
void EntryBatch::add(tps::ByteView key, tps::RecordNumber record) {
    m_items.push_back(Item{static_cast<std::uint32_t>(m_items.size()), record});
    m_bytes.insert(m_bytes.end(), key.begin(), key.end());
}

void EntryBatch::sort() {
    std::sort(m_items.begin(), m_items.end(),
              [this](const Item& a, const Item& b) { return entryBefore(keyOf(a), a.record, keyOf(b), b.record); });
}

// Clearing a vector keeps its capacity, so the memory reserved by the constructor serves the next
// batch too.
void EntryBatch::clear() {
    m_bytes.clear();
    m_items.clear();
}

// ---- Spill file --------------------------------------------------------------

EntrySpill::~EntrySpill() {
    // An empty path means begin() never created a file, so there is nothing to remove.
    if (m_path.empty()) return;
    // Closed before removal, since the platform may refuse to delete a file that is still open
    // with sharing denied.
    m_file.close();
    (void)m_fs.removeFile(m_path);
}

TpsStatus EntrySpill::begin() {
    if (!m_path.empty()) return TpsStatus::success();
    std::string created;
    if (TpsStatus s = fromOs(m_fs.createBeside(m_besidePath, created)); !s.isOk()) return s;
    // Set before the open, so that the destructor removes the created file even when opening it
    // fails.
    m_path = created;
    return fromOs(m_fs.open(m_path, os::kAccessReadWrite | os::kShareDenyAll, m_file));
}

TpsStatus EntrySpill::write(const EntryBatch& sorted, EntryRun& out) {
    if (TpsStatus s = begin(); !s.isOk()) return s;
    // Runs lie one after another in the file, and this one starts where the last write ended. An
    // empty batch writes no block and yields a run of 0 bytes, which the merge finds spent at
    // once.
    out.offset = m_end;
    tps::Bytes raw;
    raw.reserve(kBlockBytes + sorted.entrySize() + 8);
    tps::ByteView previous;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const tps::ByteView key = sorted.key(i);
        // The first entry of a block shares 0 bytes and so carries its whole key, which lets a
        // block be decoded without the one before it. After 01 02 07, the key 01 02 03 shares 2
        // and takes 2 + 1 + 4 = 7 bytes instead of 9. Comparing against previous.begin() without
        // an end relies on all keys of the batch having the same length.
        const std::size_t shared =
            raw.empty()
                ? 0
                : static_cast<std::size_t>(std::mismatch(key.begin(), key.end(), previous.begin()).first - key.begin());
        put16(raw, shared);
        raw.insert(raw.end(), key.begin() + static_cast<std::ptrdiff_t>(shared), key.end());
        put32(raw, sorted.record(i));
        previous = key;
        // Tested after a whole entry is added, so no entry straddles two blocks; a block can
        // exceed the limit by less than one entry, which the reserve above allows for.
        if (raw.size() >= kBlockBytes) {
            if (TpsStatus s = writeBlock(raw); !s.isOk()) return s;
            raw.clear();
        }
    }
    if (!raw.empty()) {
        if (TpsStatus s = writeBlock(raw); !s.isOk()) return s;
    }
    out.bytes = m_end - out.offset;
    return TpsStatus::success();
}

TpsStatus EntrySpill::writeBlock(const tps::Bytes& raw) {
    // Packed bytes are used only when strictly smaller, because equal sizes in the header tell the
    // reader that the block is plain.
    const bool packed = tps::compressArea(raw, m_packed) && m_packed.size() < raw.size();
    const tps::Bytes& stored = packed ? m_packed : raw;
    tps::Bytes header;
    put32(header, static_cast<std::uint32_t>(raw.size()));
    put32(header, static_cast<std::uint32_t>(stored.size()));
    for (const tps::Bytes* part : std::initializer_list<const tps::Bytes*>{&header, &stored}) {
        std::size_t done = 0;
        if (TpsStatus s = fromOs(m_file.write(m_end, part->data(), part->size(), done)); !s.isOk()) return s;
        // A write that reports success but stores fewer bytes, as on a full disk, still has to
        // fail the run.
        if (done != part->size()) return TpsStatus::error(tps::kErrorAccessDenied);
        m_end += part->size();
    }
    return TpsStatus::success();
}

TpsStatus EntrySpill::read(std::uint64_t offset, std::size_t size, tps::Bytes& out) {
    out.resize(size);
    std::size_t done = 0;
    if (TpsStatus s = fromOs(m_file.read(offset, out.data(), size, done)); !s.isOk()) return s;
    return done == size ? TpsStatus::success() : TpsStatus::internal(tps::kStatusShortRead);
}

// ---- Merge -------------------------------------------------------------------

// One sorted source of the merge: a run read block by block, or the batch.
class EntryMerge::Source {
public:
    // The key buffer has the full entry size from the start, as advance() overwrites only its
    // tail.
    Source(EntrySpill* spill, const EntryRun& run, std::size_t entrySize)
        : m_spill(spill), m_at(run.offset), m_end(run.offset + run.bytes), m_key(entrySize) {}
    explicit Source(const EntryBatch& batch) : m_batch(&batch) {}

    bool spent() const { return m_spent; }
    // In a batch, m_index is already one past the current entry, so advance() must have succeeded
    // once, without reaching the end, before key() is called.
    tps::ByteView key() const { return m_batch ? m_batch->key(m_index - 1) : tps::ByteView(m_key); }
    tps::RecordNumber record() const { return m_record; }
    bool before(const Source& other) const { return entryBefore(key(), m_record, other.key(), other.m_record); }

    TpsStatus advance() {
        if (m_batch) {
            m_spent = m_index >= m_batch->size();
            if (!m_spent) m_record = m_batch->record(m_index++);
            return TpsStatus::success();
        }
        // Both values start at 0, so the first call loads the first block by the same path as
        // later ones.
        if (m_pos >= m_raw.size()) {
            if (m_at >= m_end) {
                m_spent = true;
                return TpsStatus::success();
            }
            if (TpsStatus s = readBlock(); !s.isOk()) return s;
        }
        const std::size_t size = m_key.size();
        if (m_pos + 2 > m_raw.size()) return TpsStatus::internal(tps::kStatusShortRead);
        const std::size_t shared = std::size_t{m_raw[m_pos]} | std::size_t{m_raw[m_pos + 1]} << 8;
        m_pos += 2;
        // The first test must come first: it keeps size - shared from wrapping around. The second
        // requires the key's tail and the 4-byte record number to lie within the block.
        if (shared > size || m_pos + (size - shared) + 4 > m_raw.size()) {
            return TpsStatus::internal(tps::kStatusShortRead);
        }
        // The first `shared` bytes are still in m_key from the previous entry, so entries can be
        // decoded only in order.
        std::copy_n(m_raw.begin() + static_cast<std::ptrdiff_t>(m_pos), size - shared,
                    m_key.begin() + static_cast<std::ptrdiff_t>(shared));
        m_pos += size - shared;
        m_record = get32(m_raw.data() + m_pos);
        m_pos += 4;
        return TpsStatus::success();
    }

private:
    TpsStatus readBlock() {
        if (TpsStatus s = m_spill->read(m_at, kBlockHeader, m_stored); !s.isOk()) return s;
        // Both sizes are taken out before the next read, which reuses m_stored for the block's
        // body.
        const std::uint32_t rawSize = get32(m_stored.data());
        const std::uint32_t storedSize = get32(m_stored.data() + 4);
        if (TpsStatus s = m_spill->read(m_at + kBlockHeader, storedSize, m_stored); !s.isOk()) return s;
        m_at += kBlockHeader + storedSize;
        m_pos = 0;
        if (storedSize == rawSize) {
            m_raw.swap(m_stored);
            return TpsStatus::success();
        }
        return tps::decompressArea(m_stored, rawSize, m_raw);
    }

    const EntryBatch* m_batch = nullptr;
    std::size_t m_index = 0;
    EntrySpill* m_spill = nullptr;
    std::uint64_t m_at = 0;
    std::uint64_t m_end = 0;
    tps::Bytes m_stored;
    tps::Bytes m_raw;
    std::size_t m_pos = 0;
    tps::Bytes m_key;
    tps::RecordNumber m_record = 0;
    bool m_spent = false;
};

// The batch supplies the entry size for the runs too, so they must have been written with that
// same size. It must be sorted already, and it has to outlive the merge, which keeps a pointer to
// it. Without runs the spill is not touched.
EntryMerge::EntryMerge(EntrySpill* spill, const std::vector<EntryRun>& runs, const EntryBatch& batch) {
    for (const EntryRun& run : runs) m_sources.push_back(std::make_unique<Source>(spill, run, batch.entrySize()));
    m_sources.push_back(std::make_unique<Source>(batch));
}

// Defined here because destroying the sources needs the complete Source type.
EntryMerge::~EntryMerge() = default;

TpsStatus EntryMerge::next(tps::ByteView& key, tps::RecordNumber& record, bool& done) {
    // The standard heap functions put the greatest element in front, so the order is reversed to
    // bring the smallest entry there.
    const auto later = [](const Source* a, const Source* b) { return b->before(*a); };
    if (!m_started) {
        m_started = true;
        for (const auto& source : m_sources) {
            if (TpsStatus s = source->advance(); !s.isOk()) return s;
            if (!source->spent()) m_heap.push_back(source.get());
        }
        std::make_heap(m_heap.begin(), m_heap.end(), later);
    } else if (m_taken) {
        // The source handed out last moves on only now, because the key returned for it may be a
        // view into its buffer; that view therefore holds until the next call. With heads 02, 05
        // and 09, the first call returns 02; if that source then advances to 07, the second
        // returns 05.
        if (TpsStatus s = m_taken->advance(); !s.isOk()) return s;
        if (!m_taken->spent()) {
            m_heap.push_back(m_taken);
            std::push_heap(m_heap.begin(), m_heap.end(), later);
        }
        m_taken = nullptr;
    }
    // At the end, key and record are left as they were, and further calls report done again. Equal
    // entries from different sources are each returned, not merged into one.
    done = m_heap.empty();
    if (done) return TpsStatus::success();
    std::pop_heap(m_heap.begin(), m_heap.end(), later);
    m_taken = m_heap.back();
    m_heap.pop_back();
    key = m_taken->key();
    record = m_taken->record();
    return TpsStatus::success();
}

}  // namespace gl::storage

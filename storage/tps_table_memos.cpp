// Memo chunks: every MEMO of a record is stored beside its data record as
// chunk records of up to 256 bytes (memo number = the memo's position in the
// declaration, from 0; chunk sequence from 0), without the memo's trailing
// filler: blanks for a text memo, zero bytes for a BINARY one. A memo that is
// all filler stores no chunk. Reading fills the memo buffer with the filler
// and then with the chunks' bytes in sequence order. BLOB memos are left
// alone: this engine neither writes nor loads them.
#include "storage/tps_table_memos.h"

#include <algorithm>

#include "storage/tps_table.h"

namespace gl::storage {

namespace {

using tps::Bytes;
using tps::TpsRecord;
using tps::TpsStatus;

bool storesChunks(const MemoDeclaration& memo) { return !(memo.flags & kMemoBlob); }

std::uint8_t fillerOf(const MemoDeclaration& memo) { return (memo.flags & kMemoBinary) ? 0 : ' '; }

// The chunk sequence number of a memo chunk key.
std::uint16_t sequenceOf(tps::ByteView key) {
    return static_cast<std::uint16_t>((key[tps::kMemoKeySize - 2] << 8) | key[tps::kMemoKeySize - 1]);
}

}  // namespace

TpsStatus TableMemos::write(const FileDeclaration& file, tps::RecordNumber record) {
    for (std::size_t i = 0; i < file.memos.size(); ++i) {
        const MemoDeclaration& memo = file.memos[i];
        if (!storesChunks(memo)) continue;
        const auto number = static_cast<std::uint8_t>(i);
        const std::span<const std::uint8_t> text = memo.buffer.first(memo.size);
        const std::uint8_t filler = fillerOf(memo);
        std::size_t length = text.size();
        while (length > 0 && text[length - 1] == filler) --length;

        // Chunks that already hold their bytes are left as they are, so a
        // PUT that changes no memo writes none.
        std::uint16_t sequence = 0;
        for (std::size_t at = 0; at < length; at += tps::kMemoChunkSize, ++sequence) {
            const auto chunk = text.subspan(at, std::min(tps::kMemoChunkSize, length - at));
            const Bytes key = tps::memoKey(m_records.table, record, number, sequence);
            std::optional<TpsRecord> stored;
            if (TpsStatus s = m_records.file->findExact(key, stored); !s.isOk()) return s;
            if (stored && std::ranges::equal(stored->data(), chunk)) continue;
            if (TpsStatus s = m_records.file->insert(tps::makeRecord(key, Bytes(chunk.begin(), chunk.end())));
                !s.isOk()) {
                return s;
            }
        }
        // Chunks beyond the new end belonged to a longer text.
        TpsStatus s = m_records.file->scanPrefix(
            tps::memoPrefix(m_records.table, record, number), [&](const TpsRecord& next, bool&) {
                if (next.keyLength() == tps::kMemoKeySize && sequenceOf(next.key()) < sequence) {
                    return TpsStatus::success();
                }
                bool erased = false;
                return m_records.file->erase(next.key(), erased);
            });
        if (!s.isOk()) return s;
    }
    return TpsStatus::success();
}

TpsStatus TableMemos::load(FileDeclaration& file, tps::RecordNumber record) {
    for (std::size_t i = 0; i < file.memos.size(); ++i) {
        const MemoDeclaration& memo = file.memos[i];
        if (!storesChunks(memo)) continue;
        const std::span<std::uint8_t> out = memo.buffer.first(memo.size);
        std::fill(out.begin(), out.end(), fillerOf(memo));
        const Bytes prefix = tps::memoPrefix(m_records.table, record, static_cast<std::uint8_t>(i));
        std::size_t filled = 0;
        TpsStatus s = m_records.file->scanPrefix(prefix, [&](const TpsRecord& next, bool& stop) {
            if (next.keyLength() != tps::kMemoKeySize) return TpsStatus::success();
            const tps::ByteView data = next.data();
            const std::size_t n = std::min(data.size(), out.size() - filled);
            std::copy_n(data.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(filled));
            filled += n;
            stop = filled == out.size();
            return TpsStatus::success();
        });
        if (!s.isOk()) return s;
    }
    return TpsStatus::success();
}

TpsStatus TableMemos::check(TableCheckReport& report) {
    return m_records.file->scanPrefix(
        tps::kindPrefix(m_records.table, tps::kMemoKind), [&](const TpsRecord& next, bool& stop) {
            const tps::ByteView at = next.key();
            const TpsRecord* owner = nullptr;
            if (at.size() == tps::kMemoKeySize && at[tps::kMemoKeySize - 3] < m_memoCount) {
                const tps::RecordNumber record = tps::readBigEndian32(at.subspan(tps::kTableIdSize + 1));
                if (TpsStatus s = m_records.file->peekExact(tps::dataKey(m_records.table, record), owner); !s.isOk())
                    return s;
            }
            if (!owner) {
                report.ok = false;
                report.violation = "a memo chunk belongs to no memo of a data record";
                stop = true;
            }
            return TpsStatus::success();
        });
}

}  // namespace gl::storage

// TableCursor: reading a table. Records by number and by key, and
// sequential reading in record order or key order from the start points the
// SET and RESET operations record; the requests (WATCH, HOLD, NOMEMO) made
// for the next read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/file_declaration.h"
#include "storage/file_kind.h"
#include "storage/tps_table_locks.h"
#include "storage/tps_table_memos.h"
#include "storage/tps_table_records.h"

namespace gl::storage {

class TableCursor {
public:
    using Bytes = tps::Bytes;
    using TpsStatus = tps::TpsStatus;

    TableCursor(TableRecords& records, TableLocks& locks, TableMemos& memos)
        : m_records(records), m_locks(locks), m_memos(memos) {}

    // Requests for the next read.
    void requestHold(std::int32_t seconds) { m_requested.holdSeconds = seconds; }
    void requestWatch() { m_requested.watch = true; }
    void requestNoMemo() { m_requested.noMemo = true; }
    // A read takes the requests made for it, whatever its outcome.
    void beginRead() { m_reading = std::exchange(m_requested, ReadRequests{}); }

    // `known` is the data record when already at hand, where it lies in the
    // file's cache (valid until the next call on the file).
    TpsStatus readRecord(FileDeclaration& file, tps::RecordNumber record, const tps::TpsRecord* known, bool& found);
    TpsStatus getByKey(FileDeclaration& file, int key);
    TpsStatus reget(FileDeclaration& file, int key, const std::string& position);
    TpsStatus setSequence(Op op, FileDeclaration& file, const OpArgs& args);
    TpsStatus readSequential(FileDeclaration& file, bool forward);
    // Every data record in `order`, each handed over where it lies in its
    // page unless its stored form differs from the record's (shorter, or
    // OEM text): then converted into a buffer of this cursor first.
    TpsStatus scanRecords(ScanOrder order, const RecordScanVisitor& visit);
    TpsStatus skip(std::int32_t count);
    TpsStatus atEnd(bool forward, bool& none);
    TpsStatus positionText(int key, std::string& out);
    // Ends sequential reading (a build or EMPTY changed what it stood on).
    void endSequence() { m_sequence.reset(); }
    // Forgets the sequence and every request (open, close).
    void reset() {
        m_sequence.reset();
        m_requested = m_reading = ReadRequests{};
    }

private:
    enum class Order { Record, Key };
    // What the first read after a SET or RESET starts from.
    enum class Start { Plain, FileKey, KeyPointer };
    struct Sequence {
        Order order = Order::Record;
        int key = -1;
        Bytes position;        // where reading stands (a key part)
        bool pending = false;  // no read since the SET
        Start start = Start::Plain;
        Bytes backward;  // pending: where a first PREVIOUS starts
        bool fallbackToLast = false;
        tps::RecordNumber pointer = 0;  // Start::KeyPointer
    };
    struct Candidate {
        tps::RecordNumber record = 0;
        // The data record when already at hand (see readRecord).
        const tps::TpsRecord* data = nullptr;
    };
    // Requests for the next read (WATCH, HOLD, NOMEMO).
    struct ReadRequests {
        bool watch = false;
        std::optional<std::int32_t> holdSeconds;  // HOLD: 0, a single attempt
        bool noMemo = false;
    };

    TpsStatus step(Sequence& seq, bool forward, std::optional<Candidate>& out);
    // Tree or dynamic-index look-ups by key order. `out` (null for none)
    // stays valid until the next call on the file or the next find.
    enum class Find { Exact, Next, Previous, AtOrAfter, AtOrBefore };
    TpsStatus find(int dynamicKey, Find how, const Bytes& key, const tps::TpsRecord*& out);
    bool belongs(const Sequence& seq, const tps::TpsRecord& record) const;
    std::optional<tps::RecordNumber> recordOf(const Sequence& seq, const tps::TpsRecord& record) const;

    TableRecords& m_records;
    TableLocks& m_locks;
    TableMemos& m_memos;
    std::optional<Sequence> m_sequence;
    // The entry of a dynamic index that find() handed out last.
    tps::TpsRecord m_dynamicFound;
    Bytes m_converted;         // a record of scanRecords in the record's form
    ReadRequests m_requested;  // made since the last read
    ReadRequests m_reading;    // taken by the read in progress
};

}  // namespace gl::storage

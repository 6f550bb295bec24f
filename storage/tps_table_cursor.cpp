// Reading a table: records by number and by key, and sequential reading in
// record order or key order from the start points the SET and RESET
// operations record.
#include "storage/tps_table_cursor.h"

#include <algorithm>

namespace gl::storage {

namespace {

using tps::TpsRecord;
using tps::TpsStatus;

// The largest record number. As the record part of a DUP entry it sorts at or after every entry of
// the same value, so a backward search that includes its start lands on the last of them.
constexpr tps::RecordNumber kAllOnes = 0xFFFFFFFF;

}  // namespace

// One search over two stores: a negative dynamicKey searches the file, anything else the in-memory
// entries of that dynamic index. Success with a null `out` means nothing was found. The file
// search isn't confined to one table or key, so callers test a hit with belongs() or compare it
// before using it.
TpsStatus TableCursor::find(int dynamicKey, Find how, const Bytes& key, const TpsRecord*& out) {
    out = nullptr;
    if (dynamicKey < 0) {
        switch (how) {
        case Find::Exact: return m_records.file->peekExact(key, out);
        case Find::Next: return m_records.file->peekNext(key, out);
        case Find::Previous: return m_records.file->peekPrevious(key, out);
        case Find::AtOrAfter:
        case Find::AtOrBefore: {
            // An exact hit or a failure ends the search here; only a miss moves on to the
            // neighbour in the wanted direction.
            if (TpsStatus s = m_records.file->peekExact(key, out); !s.isOk() || out) return s;
            return how == Find::AtOrAfter ? m_records.file->peekNext(key, out) : m_records.file->peekPrevious(key, out);
        }
        }
        return TpsStatus::success();
    }
    const std::map<Bytes, Bytes>& entries = m_records.dynamic.at(dynamicKey).entries;
    auto it = entries.end();
    switch (how) {
    case Find::Exact: it = entries.find(key); break;
    case Find::Next: it = entries.upper_bound(key); break;
    case Find::AtOrAfter: it = entries.lower_bound(key); break;
    case Find::Previous:
    case Find::AtOrBefore: {
        // With entries 10, 20 and 30 and the key 20, Previous takes lower_bound (20) and steps
        // back to 10, while AtOrBefore takes upper_bound (30) and steps back to 20. At begin()
        // nothing is lower, and stepping back would be undefined, so end() stands for no hit.
        it = how == Find::Previous ? entries.lower_bound(key) : entries.upper_bound(key);
        it = it == entries.begin() ? entries.end() : std::prev(it);
        break;
    }
    }
    if (it != entries.end()) {
        // The map keeps key and data apart, so the pair is joined in a member that outlives this
        // call. The next hit in a dynamic index overwrites it, so `out` must be used or copied
        // before then.
        m_dynamicFound = tps::makeRecord(it->first, it->second);
        out = &m_dynamicFound;
    }
    return TpsStatus::success();
}

// Tells whether a hit still lies inside the sequence, since a search can run on into the next key
// or table. The length must match as well as the prefix: a DUP key with a 10-byte value needs the
// table id plus 1 + 10 + 4 bytes.
bool TableCursor::belongs(const Sequence& seq, const TpsRecord& record) const {
    if (seq.order == Order::Record) {
        return record.key().size() == tps::kDataKeySize &&
               tps::hasPrefix(record.key(), tps::kindPrefix(m_records.table, tps::kDataKind));
    }
    const tps::KeyLayout& key = m_records.layoutOf(seq.key);
    const std::size_t size = tps::kTableIdSize + 1 + key.valueSize() + (key.dup() ? 4 : 0);
    return record.key().size() == size &&
           tps::hasPrefix(record.key(), tps::kindPrefix(m_records.table, static_cast<std::uint8_t>(seq.key)));
}

// A data record carries its number in its own key. An index entry carries it in the entry key for
// a DUP key and in the entry's data for a unique one, hence the dup() argument.
std::optional<tps::RecordNumber> TableCursor::recordOf(const Sequence& seq, const TpsRecord& record) const {
    if (seq.order == Order::Record) return tps::dataRecordNumber(record.key());
    return tps::keyEntryRecord(record.key(), record.data(), m_records.layoutOf(seq.key).dup());
}

// Every read of a single record ends here. `known` is the data record when the caller has already
// found it, and null asks for a lookup by number. A missing record is success with `found` false,
// which leaves the buffer and the current record alone; callers choose the error.
TpsStatus TableCursor::readRecord(FileDeclaration& file, tps::RecordNumber record, const TpsRecord* known,
                                  bool& found) {
    // The requests were taken from m_requested when the operation began.
    m_records.watchActive = false;
    found = false;
    // The record is copied straight from the page that holds it.
    const TpsRecord* data = known;
    if (!data) {
        if (TpsStatus s = m_records.file->peekExactAlone(tps::dataKey(m_records.table, record), data); !s.isOk())
            return s;
    }
    if (!data) return TpsStatus::success();
    if (m_reading.holdSeconds) {
        // A record held by someone else is not read at all. Taking the lock
        // does not touch the pages.
        bool taken = false;
        if (TpsStatus s = m_locks.holdRecord(record, *m_reading.holdSeconds, taken); !s.isOk()) return s;
        // Refused before anything is copied, so the buffer, the saved image and the current record
        // still belong to the earlier read.
        if (!taken) return TpsStatus::error(43);
    }
    m_records.fromStored(data->data(), file.recordBuffer);
    m_records.seen(record);
    // Kept apart from the buffer, which the program may change: positionText() takes key values
    // from this image.
    m_records.saved.assign(file.recordBuffer.begin(), file.recordBuffer.begin() + m_records.recordLength);
    m_records.current = record;
    m_records.watchActive = m_reading.watch;
    m_records.memosSkipped = m_reading.noMemo;
    found = true;
    return m_records.memosSkipped ? TpsStatus::success() : m_memos.load(file, record);
}

// Searches with the key value alone, without a record number, so a DUP key yields its lowest
// record: if records 3 and 7 share the value, 3 is read.
TpsStatus TableCursor::getByKey(FileDeclaration& file, int key) {
    const tps::KeyLayout& layout = m_records.layoutOf(key);
    Bytes prefix = tps::kindPrefix(m_records.table, static_cast<std::uint8_t>(key));
    const Bytes value = tps::encodeKeyValue(layout, file.recordBuffer, m_records.collation, m_records.weights);
    prefix.insert(prefix.end(), value.begin(), value.end());
    const TpsRecord* entry = nullptr;
    if (TpsStatus s = find(m_records.isDynamic(key) ? key : -1, Find::AtOrAfter, prefix, entry); !s.isOk()) return s;
    bool found = false;
    Sequence probe;
    probe.order = Order::Key;
    probe.key = key;
    // AtOrAfter may stop at a greater value; the prefix test accepts only an entry whose value
    // equals the buffer's.
    if (entry && tps::hasPrefix(entry->key(), prefix) && belongs(probe, *entry)) {
        if (const auto record = recordOf(probe, *entry)) {
            if (TpsStatus s = readRecord(file, *record, nullptr, found); !s.isOk()) return s;
        }
    }
    if (found) return TpsStatus::success();
    m_records.current = 0;
    return TpsStatus::error(35);
}

// Reads back the record named by a text from positionText(): four big-endian bytes of record
// number, followed by the key value when a key is given.
TpsStatus TableCursor::reget(FileDeclaration& file, int key, const std::string& position) {
    if (position.size() < 4) return TpsStatus::error(35);
    const Bytes text(position.begin(), position.end());
    const tps::RecordNumber record = tps::readBigEndian32(text);
    bool found = false;
    if (key < 0) {
        if (TpsStatus s = readRecord(file, record, nullptr, found); !s.isOk()) return s;
        return found ? TpsStatus::success() : TpsStatus::error(35);
    }
    const tps::KeyLayout& layout = m_records.layoutOf(key);
    Bytes value(text.begin() + 4, text.end());
    // Makes the value exactly as long as the key needs: a short text is filled with zero bytes, a
    // long one cut.
    value.resize(layout.valueSize(), 0);
    const tps::KeyEntry wanted =
        tps::keyEntry(m_records.table, static_cast<std::uint8_t>(key), value, layout.dup(), record);
    const TpsRecord* entry = nullptr;
    if (TpsStatus s = find(m_records.isDynamic(key) ? key : -1, Find::Exact, wanted.key, entry); !s.isOk()) return s;
    // A unique key's entry doesn't hold the record number in its key, so the value may now belong
    // to another record. If the text names record 5 but the entry points to 9, the answer is 35.
    if (entry && tps::keyEntryRecord(entry->key(), entry->data(), layout.dup()) == record) {
        if (TpsStatus s = readRecord(file, record, nullptr, found); !s.isOk()) return s;
    }
    if (found) return TpsStatus::success();
    return TpsStatus::error(35);
}

// Only records where reading will start; the file isn't searched until the first step(). That
// step's direction isn't known yet, so `position` is set for going forwards and `backward` for
// going back. The new sequence replaces the old one only on success, so a text that is too short
// leaves the old one in force.
TpsStatus TableCursor::setSequence(Op op, FileDeclaration& file, const OpArgs& args) {
    Sequence seq;
    seq.pending = true;
    auto wholeTable = [&] {
        seq.order = Order::Record;
        seq.position = tps::kindPrefix(m_records.table, tps::kDataKind);
        // The prefix of the next kind sorts after all data records of the table, so searching back
        // from it finds the last one.
        seq.backward = tps::kindPrefix(m_records.table, tps::kDataKind + 1);
    };
    auto fromRecord = [&](std::int32_t pointer) {
        if (pointer <= 0) return wholeTable();
        seq.order = Order::Record;
        seq.position = seq.backward = tps::dataKey(m_records.table, static_cast<tps::RecordNumber>(pointer));
        // With 20 as the last record, a start at 50 makes the first forward read return 20 instead
        // of ending the sequence.
        seq.fallbackToLast = true;
    };
    auto wholeKey = [&] {
        seq.order = Order::Key;
        seq.key = args.key;
        seq.position = tps::kindPrefix(m_records.table, static_cast<std::uint8_t>(args.key));
        seq.backward = tps::kindPrefix(m_records.table, static_cast<std::uint8_t>(args.key + 1));
    };
    // Entry positions for a key value; for a DUP key the record number
    // bounds it (0 forwards and all ones backwards unless given).
    auto fromValue = [&](const Bytes& value, std::optional<tps::RecordNumber> record) {
        const tps::KeyLayout& layout = m_records.layoutOf(args.key);
        const auto k = static_cast<std::uint8_t>(args.key);
        seq.order = Order::Key;
        seq.key = args.key;
        seq.position = tps::keyEntry(m_records.table, k, value, layout.dup(), record.value_or(0)).key;
        seq.backward = tps::keyEntry(m_records.table, k, value, layout.dup(), record.value_or(kAllOnes)).key;
    };
    auto bufferValue = [&] {
        return tps::encodeKeyValue(m_records.layoutOf(args.key), file.recordBuffer, m_records.collation,
                                   m_records.weights);
    };

    switch (op) {
    case Op::SETfile: wholeTable(); break;
    case Op::SETfileptr: fromRecord(args.pointer); break;
    case Op::RESETfile:
        if (args.text.size() < 4) return TpsStatus::error(35);
        // Only the number is used, so a text that also carries a key value works here too.
        fromRecord(static_cast<std::int32_t>(tps::readBigEndian32(Bytes(args.text.begin(), args.text.begin() + 4))));
        break;
    case Op::SETkey: wholeKey(); break;
    case Op::SETkeyptr:
        if (args.pointer <= 0) {
            wholeKey();
        } else {
            seq.order = Order::Key;
            seq.key = args.key;
            // Finding the key value of this record takes a read, which is put off until step()
            // first runs.
            seq.start = Start::KeyPointer;
            seq.pointer = static_cast<tps::RecordNumber>(args.pointer);
        }
        break;
    case Op::SETkeykey: fromValue(bufferValue(), std::nullopt); break;
    case Op::SETfilekey:
        fromValue(bufferValue(), std::nullopt);
        seq.start = Start::FileKey;
        break;
    case Op::SETkeykeyptr: fromValue(bufferValue(), static_cast<tps::RecordNumber>(args.pointer)); break;
    case Op::RESETkey: {
        if (args.text.size() < 4) return TpsStatus::error(35);
        const Bytes text(args.text.begin(), args.text.end());
        Bytes value(text.begin() + 4, text.end());
        value.resize(m_records.layoutOf(args.key).valueSize(), 0);
        fromValue(value, tps::readBigEndian32(text));
        break;
    }
    default: return TpsStatus::error(80);
    }
    m_sequence = std::move(seq);
    return TpsStatus::success();
}

// Moves `seq` by one entry and names the record there without reading it into the buffer. An empty
// `out` with success means the end was reached. It works on the sequence it is given, so atEnd()
// can pass a copy.
TpsStatus TableCursor::step(Sequence& seq, bool forward, std::optional<Candidate>& out) {
    out.reset();
    const int dynamicKey = seq.order == Order::Key && m_records.isDynamic(seq.key) ? seq.key : -1;
    const TpsRecord* found = nullptr;
    if (seq.pending && seq.start == Start::KeyPointer) {
        seq.pending = false;
        seq.start = Start::Plain;
        std::optional<Bytes> image;
        if (TpsStatus s = m_records.storedImage(seq.pointer, image); !s.isOk()) return s;
        const tps::KeyLayout& layout = m_records.layoutOf(seq.key);
        if (image) {
            const Bytes value = tps::encodeKeyValue(layout, *image, m_records.collation, m_records.weights);
            // The record itself is the first candidate in either direction. Its entry key becomes
            // the position, so the following step goes on from its neighbour.
            seq.position = tps::keyEntry(m_records.table, layout.number, value, layout.dup(), seq.pointer).key;
            out = Candidate{seq.pointer, nullptr};
            return TpsStatus::success();
        }
        // No such record: reading starts from the key's last entry.
        const Bytes end = tps::kindPrefix(m_records.table, static_cast<std::uint8_t>(seq.key + 1));
        if (TpsStatus s = find(dynamicKey, Find::Previous, end, found); !s.isOk()) return s;
    } else if (seq.pending) {
        // The first step includes the start point, later ones exclude it: from a start at record
        // 5, forward reading gives 5 and then looks for what follows 5.
        if (TpsStatus s = find(dynamicKey, forward ? Find::AtOrAfter : Find::AtOrBefore,
                               forward ? seq.position : seq.backward, found);
            !s.isOk()) {
            return s;
        }
        if ((!found || !belongs(seq, *found)) && seq.fallbackToLast) {
            // Nothing at or beyond the number: the table's last record.
            const Bytes end = tps::kindPrefix(m_records.table, tps::kDataKind + 1);
            if (TpsStatus s = find(-1, Find::Previous, end, found); !s.isOk()) return s;
        }
    } else {
        // From here on `position` serves both directions, so turning round after reading record 5
        // gives the record before it, not 5 again.
        if (TpsStatus s = find(dynamicKey, forward ? Find::Next : Find::Previous, seq.position, found); !s.isOk()) {
            return s;
        }
    }
    if (!found || !belongs(seq, *found)) return TpsStatus::success();
    const auto record = recordOf(seq, *found);
    if (!record) return TpsStatus::success();
    seq.pending = false;
    seq.position.assign(found->key().begin(), found->key().end());
    if (seq.start == Start::FileKey) {
        // The key only finds the start; reading goes on in record order.
        seq.start = Start::Plain;
        seq.order = Order::Record;
        seq.key = -1;
        seq.position = tps::dataKey(m_records.table, *record);
        out = Candidate{*record, nullptr};
        return TpsStatus::success();
    }
    // In record order the hit is the data record itself and saves readRecord() a lookup; in key
    // order it is only an index entry.
    out = Candidate{*record, seq.order == Order::Record ? found : nullptr};
    return TpsStatus::success();
}

TpsStatus TableCursor::readSequential(FileDeclaration& file, bool forward) {
    if (!m_sequence) return TpsStatus::error(33);
    while (true) {
        std::optional<Candidate> candidate;
        if (TpsStatus s = step(*m_sequence, forward, candidate); !s.isOk()) return s;
        if (!candidate) {
            // Reaching the end drops the sequence, so further reads answer 33 until a SET or RESET
            // starts a new one.
            m_sequence.reset();
            m_records.current = 0;
            m_records.watchActive = false;
            return TpsStatus::error(33);
        }
        bool found = false;
        // The position has already moved, so after a failure such as 43 the next call goes on with
        // the following entry.
        if (TpsStatus s = readRecord(file, candidate->record, candidate->data, found); !s.isOk()) return s;
        // A key entry whose data record is missing is stepped over.
        if (found) return TpsStatus::success();
    }
}

TpsStatus TableCursor::scanRecords(ScanOrder order, const RecordScanVisitor& visit) {
    const Bytes prefix = tps::kindPrefix(m_records.table, tps::kDataKind);
    using Sweep = tps::TpsFile::SweepOrder;
    const Sweep sweep = order == ScanOrder::Record ? Sweep::Key : Sweep::File;
    return m_records.file->sweepPrefix(prefix, sweep, [&](tps::ByteView key, tps::ByteView data, bool& stop) {
        const std::optional<tps::RecordNumber> record =
            key.size() == tps::kDataKeySize ? tps::dataRecordNumber(key) : std::nullopt;
        if (!record) return TpsStatus::success();
        tps::ByteView bytes = data;
        // Bytes go to the visitor straight from the file when their length fits and no OEM
        // conversion applies. Otherwise they are converted into a buffer that the next converted
        // record reuses, so a visitor must copy what it wants to keep.
        if (data.size() != m_records.recordLength || m_records.collation.oem) {
            m_converted.resize(m_records.recordLength);
            m_records.fromStored(data, m_converted);
            bytes = m_converted;
        }
        stop = !visit(static_cast<std::int32_t>(*record), bytes);
        return TpsStatus::success();
    });
}

TpsStatus TableCursor::skip(std::int32_t count) {
    if (!m_sequence) return TpsStatus::error(33);
    const bool forward = count > 0;
    // Widened before negating, because the lowest 32-bit count, -2147483648, has no positive
    // counterpart in 32 bits.
    const std::int64_t steps = count < 0 ? -std::int64_t{count} : count;
    for (std::int64_t i = 0; i < steps; ++i) {
        std::optional<Candidate> candidate;
        if (TpsStatus s = step(*m_sequence, forward, candidate); !s.isOk()) return s;
        // Running out of entries is not an error here, and unlike in readSequential() the sequence
        // stays, at the last entry it reached.
        if (!candidate) break;
    }
    m_records.current = 0;
    return TpsStatus::success();
}

TpsStatus TableCursor::atEnd(bool forward, bool& none) {
    none = true;
    if (!m_sequence) return TpsStatus::error(33);
    // Steps a copy, so asking doesn't move the real sequence. A candidate shows that an entry
    // exists, not that its data record can be read.
    Sequence probe = *m_sequence;
    std::optional<Candidate> candidate;
    if (TpsStatus s = step(probe, forward, candidate); !s.isOk()) return s;
    none = !candidate.has_value();
    return TpsStatus::success();
}

TpsStatus TableCursor::positionText(int key, std::string& out) {
    std::optional<Bytes> image;
    if (TpsStatus s = m_records.storedImage(m_records.current, image); !s.isOk()) return s;
    // The stored image serves only to show that the current record still exists; the key value
    // below comes from the image saved when it was read.
    if (!image) return TpsStatus::error(33);
    // Record 258 gives the bytes 0, 0, 1, 2. The number comes first so that reget() and the RESET
    // operations can read it whether or not a key value follows.
    Bytes position = tps::bigEndian32(m_records.current);
    if (key >= 0) {
        const Bytes value =
            tps::encodeKeyValue(m_records.layoutOf(key), m_records.saved, m_records.collation, m_records.weights);
        position.insert(position.end(), value.begin(), value.end());
    }
    out.assign(position.begin(), position.end());
    return TpsStatus::success();
}

}  // namespace gl::storage

// An in-memory stand-in for catalogue files in the editing tests: named
// tables of records addressed by record numbers that are never reused, a
// record-number sequence, a transaction that ROLLBACK undoes, whole-file
// COPY, and failures scripted per operation (optionally after N successes).
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/album_record.h"
#include "storage/file_kind.h"
#include "storage/file_ops.h"

namespace gl::catalog::testing {

// Operations arrive at `perform`, which consults the scripted failures first, then serves
// whole-table operations, and last those on single records. The tables live in the shared disk and
// outlast a CLOSE, so a later OPEN finds them by path. Each file declaration has its own position
// and rollback snapshot in its `State`, so `createState` must run before `perform`. Results go
// back through the record buffer, the answer's number or an error code.
struct MemoryTable {
    std::map<std::int32_t, std::vector<std::uint8_t>> records;
    // Numbering starts at 1, which leaves 0 free in `State` to mean before the first record or no
    // record.
    std::int32_t nextNumber = 1;
};

// The "disk": tables by path.
struct MemoryDisk {
    // The key is the path as spelled: a relative and an absolute path to one file would be two
    // tables.
    std::map<std::string, MemoryTable> tables;
};

class MemoryDiskKind : public storage::FileKind {
public:
    explicit MemoryDiskKind(MemoryDisk& disk) : m_disk(disk) {}

    struct Failure {
        int code = 0;
        int after = 0;  // successes still allowed before it fails
    };
    // An entry stays after it fires. With `after` = 2, two calls pass, and the third and later
    // ones fail until the entry is replaced or erased.
    std::map<storage::Op, Failure> failures;
    int puts = 0;
    int adds = 0;

    // Fails the operation with `code` after `after` more successes.
    void failAfter(storage::Op op, int code, int after = 0) { failures[op] = Failure{code, after}; }

    int createState(storage::FileDeclaration& file) override {
        file.kindState = std::make_unique<State>();
        return 0;
    }
    storage::TransactionAbilities abilities() const override { return {true, false, true, true, false}; }

    storage::KindOutcome perform(storage::Op op, storage::FileDeclaration& file, const storage::OpArgs& args,
                                 storage::OpAnswer& answer) override {
        using storage::KindOutcome;
        using storage::Op;
        // Checked before any table is touched, so a scripted failure leaves records, position and
        // counters as they were.
        if (auto it = failures.find(op); it != failures.end()) {
            if (it->second.after == 0) return KindOutcome::fail(it->second.code);
            --it->second.after;
        }
        auto& st = static_cast<State&>(*file.kindState);
        const std::string path = file.name();
        switch (op) {
        case Op::CREATE: m_disk.tables[path] = MemoryTable{}; return {};
        case Op::OPEN:
        case Op::SHARE:
            if (!m_disk.tables.count(path)) return KindOutcome::fail(2);
            st.current = 0;
            return {};
        case Op::CLOSE: return {};
        case Op::COPY:
            if (!m_disk.tables.count(path)) return KindOutcome::fail(2);
            // A copy by value that replaces the target's table and carries flagged records and the
            // next number along.
            m_disk.tables[args.text] = m_disk.tables[path];
            return {};
        default: break;
        }
        MemoryTable& table = m_disk.tables[path];
        auto buffer = file.recordBuffer;
        switch (op) {
        case Op::ADD:
        case Op::APPEND:
            // The new record becomes the current one, so POINTER right after an ADD gives its
            // number and a PUT rewrites it.
            st.current = table.nextNumber++;
            table.records[st.current].assign(buffer.begin(), buffer.end());
            ++adds;
            return {};
        case Op::PUT:
            if (!table.records.count(st.current)) return KindOutcome::fail(35);
            table.records[st.current].assign(buffer.begin(), buffer.end());
            ++puts;
            return {};
        case Op::DELETE: table.records.erase(st.current); return {};
        case Op::GETfileptr: {
            auto it = table.records.find(args.pointer);
            if (it == table.records.end()) return KindOutcome::fail(35);
            std::memcpy(buffer.data(), it->second.data(), buffer.size());
            st.current = args.pointer;
            return {};
        }
        case Op::SETfile: st.cursor = 0; return {};
        case Op::NEXT: {
            // Looks for the first number above the cursor, so gaps do no harm: with records 1 and
            // 3 and the cursor at 1, it reads 3, then fails with 33.
            auto it = table.records.upper_bound(st.cursor);
            if (it == table.records.end()) return KindOutcome::fail(33);
            std::memcpy(buffer.data(), it->second.data(), buffer.size());
            st.cursor = st.current = it->first;
            return {};
        }
        case Op::POINTERfile: answer.number = st.current; return {};
        case Op::RECORDSfile: answer.number = static_cast<std::int32_t>(table.records.size()); return {};
        case Op::LOGOUT: st.snapshot = table; return {};
        case Op::COMMIT: st.snapshot.reset(); return {};
        case Op::ROLLBACK:
            // `table` refers into the disk, so this restores records and next number together.
            // Without a LOGOUT before it, nothing changes.
            if (st.snapshot) table = *st.snapshot;
            st.snapshot.reset();
            return {};
        default: return {};
        }
    }

private:
    struct State : storage::FileKindState {
        std::int32_t current = 0;
        std::int32_t cursor = 0;
        std::optional<MemoryTable> snapshot;
    };
    MemoryDisk& m_disk;
};

// A stored record of a table as an album.
inline AlbumRecord storedAlbum(const MemoryTable& table, std::int32_t pointer) {
    // `at` throws when the number is absent, and the stored bytes must be at least `kSize` long.
    AlbumRecord album;
    std::memcpy(album.bytes().data(), table.records.at(pointer).data(), AlbumRecord::kSize);
    return album;
}

}  // namespace gl::catalog::testing

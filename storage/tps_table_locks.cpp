/*
 * Takes and frees locks on single bytes of the table's file through one lock handle, which open()
 * must set up first. The table's number and its record numbers go through the same mapping to a
 * byte, so they share one number space. The object remembers whether it has the table lock and
 * which one record it holds.
 */
#include "storage/tps_table_locks.h"

#include <chrono>

#include "storage/tps_kind.h"

namespace gl::storage {

using tps::TpsStatus;

TpsStatus TableLocks::open() {
    return fromOs(m_records.kind.fileSystem().openLockHandle(m_records.file->path(), m_lockHandle));
}

TpsStatus TableLocks::takeLockByte(std::uint32_t number, std::int32_t seconds, bool& taken) {
    taken = false;
    // With seconds at 0 there is a single attempt; with 2 there are three, with two pauses
    // between. Running out of time is a success with taken false, which lockTable turns into error
    // 32.
    for (std::int32_t waited = 0;; ++waited) {
        if (TpsStatus s = fromOs(m_lockHandle.tryLockByte(tps::lockByteOf(number), taken)); !s.isOk() || taken) {
            return s;
        }
        if (waited >= seconds) return TpsStatus::success();
        m_records.kind.fileSystem().pause(std::chrono::seconds(1));
    }
}

void TableLocks::close() {
    m_lockHandle.close();
    m_tableLocked = false;
    m_held = 0;
}

TpsStatus TableLocks::lockTable(std::int32_t seconds) {
    if (m_tableLocked) return TpsStatus::success();
    bool taken = false;
    if (TpsStatus s = takeLockByte(m_records.table, seconds, taken); !s.isOk()) return s;
    if (!taken) return TpsStatus::error(32);
    m_tableLocked = true;
    return TpsStatus::success();
}

TpsStatus TableLocks::unlockTable() {
    if (!m_tableLocked) return TpsStatus::success();
    m_tableLocked = false;
    return fromOs(m_lockHandle.unlockByte(tps::lockByteOf(m_records.table)));
}

TpsStatus TableLocks::holdRecord(tps::RecordNumber record, std::int32_t seconds, bool& taken) {
    if (TpsStatus s = takeLockByte(record, seconds, taken); !s.isOk() || !taken) return s;
    // One hold is remembered, so an earlier one must be released before this overwrites it.
    m_held = record;
    return TpsStatus::success();
}

TpsStatus TableLocks::releaseHold() {
    if (m_held == 0) return TpsStatus::success();
    const tps::RecordNumber held = std::exchange(m_held, 0);
    return fromOs(m_lockHandle.unlockByte(tps::lockByteOf(held)));
}

TpsStatus TableLocks::heldElsewhere(tps::RecordNumber record, bool& held) {
    held = false;
    return fromOs(m_lockHandle.byteLockedByOthers(tps::lockByteOf(record), held));
}

}  // namespace gl::storage

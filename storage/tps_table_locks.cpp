// The lock bytes of a table handle: the table lock that LOCKfilesec takes and
// UNLOCK gives up, and the one record a read under HOLD holds until RELEASE,
// the handle's next read, DELETE of that record or CLOSE.
//
// Each handle takes its lock bytes through a descriptor of its own (opened
// with the table, closed at CLOSE), not through the file it shares with
// other handles on the same path: locks belong to the open file description,
// so two handles in this process then contend for a byte exactly as two
// processes do, and closing the descriptor gives up everything it held.
#include <chrono>

#include "storage/tps_kind.h"
#include "storage/tps_table.h"

namespace gl::storage {

using tps::TpsStatus;

TpsStatus TpsTable::openLockHandle() {
    return fromOs(m_kind.fileSystem().openLockHandle(m_file->path(), m_lockHandle));
}

TpsStatus TpsTable::takeLockByte(std::uint32_t number, std::int32_t seconds, bool& taken) {
    taken = false;
    for (std::int32_t waited = 0;; ++waited) {
        if (TpsStatus s = fromOs(m_lockHandle.tryLockByte(tps::lockByteOf(number), taken)); !s.isOk() || taken) {
            return s;
        }
        if (waited >= seconds) return TpsStatus::success();
        m_kind.fileSystem().pause(std::chrono::seconds(1));
    }
}

TpsStatus TpsTable::lockTable(std::int32_t seconds) {
    if (m_tableLocked) return TpsStatus::success();
    bool taken = false;
    if (TpsStatus s = takeLockByte(m_table, seconds, taken); !s.isOk()) return s;
    if (!taken) return TpsStatus::error(32);
    m_tableLocked = true;
    return TpsStatus::success();
}

TpsStatus TpsTable::unlockTable() {
    if (!m_tableLocked) return TpsStatus::success();
    m_tableLocked = false;
    return fromOs(m_lockHandle.unlockByte(tps::lockByteOf(m_table)));
}

TpsStatus TpsTable::holdRecord(tps::RecordNumber record, std::int32_t seconds, bool& taken) {
    if (TpsStatus s = takeLockByte(record, seconds, taken); !s.isOk() || !taken) return s;
    m_held = record;
    return TpsStatus::success();
}

TpsStatus TpsTable::releaseHold() {
    if (m_held == 0) return TpsStatus::success();
    const tps::RecordNumber held = std::exchange(m_held, 0);
    return fromOs(m_lockHandle.unlockByte(tps::lockByteOf(held)));
}

TpsStatus TpsTable::heldElsewhere(tps::RecordNumber record, bool& held) {
    held = false;
    return fromOs(m_lockHandle.byteLockedByOthers(tps::lockByteOf(record), held));
}

}  // namespace gl::storage

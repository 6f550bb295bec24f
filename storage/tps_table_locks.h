// TableLocks: the lock bytes of a table handle: the table lock that
// LOCKfilesec takes and UNLOCK gives up, and the one record a read under
// HOLD holds until RELEASE, the handle's next read, DELETE of that record or
// CLOSE.
//
// Each handle takes its lock bytes through a descriptor of its own (opened
// with the table, closed at CLOSE), not through the file it shares with
// other handles on the same path: locks belong to the open file description,
// so two handles in this process then contend for a byte exactly as two
// processes do, and closing the descriptor gives up everything it held.
#pragma once

#include <cstdint>

#include "platform/os/os_file.h"
#include "storage/tps_table_records.h"

namespace gl::storage {

class TableLocks {
public:
    using TpsStatus = tps::TpsStatus;

    explicit TableLocks(TableRecords& records) : m_records(records) {}

    // Opens the lock descriptor on the open table's file.
    TpsStatus open();
    // Closing the lock descriptor gives up the table lock and the hold.
    void close();

    TpsStatus lockTable(std::int32_t seconds);
    TpsStatus unlockTable();
    TpsStatus holdRecord(tps::RecordNumber record, std::int32_t seconds, bool& taken);
    TpsStatus releaseHold();
    // The record this handle holds, 0 for none.
    tps::RecordNumber held() const { return m_held; }
    TpsStatus heldElsewhere(tps::RecordNumber record, bool& held);

private:
    TpsStatus takeLockByte(std::uint32_t number, std::int32_t seconds, bool& taken);

    TableRecords& m_records;
    os::File m_lockHandle;  // open while the table is: its lock bytes
    bool m_tableLocked = false;
    tps::RecordNumber m_held = 0;
};

}  // namespace gl::storage

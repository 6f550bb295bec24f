// Multi-file transactions: several TPS files committed as one, so that after a
// crash either every file shows the new state or every file the old one.
//
//  - The transaction control file (layout in FORMAT.md, section 8) issues
//    transaction numbers that are never reused and holds the numbers of the
//    transactions still undecided. Recording a number happens before any file
//    prepares; removing it is the one decision point for all the files.
//  - The transaction marker is the record with the one-byte key FF that every
//    file of such a transaction carries in its new state: the transaction's
//    number and the control file's full path. Recovery (TpsFile) reads it
//    from a pending log and replays the log only once the number has left
//    the control file.
//  - commitTogether() is the coordinator: marker, prepare (commit steps 1 to
//    7) of every file, removal of the number, then the rest of every commit,
//    and last the markers are erased again by an ordinary commit per file.
// Errors come back as TpsStatus values; nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/os_file.h"
#include "storage/tps/tps_file.h"
#include "storage/tps/tps_record.h"
#include "storage/tps/tps_status.h"

namespace gl::tps {

// ---- Transaction marker ----------------------------------------------------

inline constexpr std::uint8_t kTransactionMarkerKind = 0xFF;

struct TransactionMarker {
    std::uint32_t number = 0;
    std::string controlPath;  // full path of the control file
};

// The marker's key part: the single byte FF.
Bytes transactionMarkerKey();
// Key FF; data: u32 little-endian number, the path, a terminating zero.
TpsRecord transactionMarkerRecord(const TransactionMarker& marker);
// The marker in a record's data part; none when it is not well formed.
std::optional<TransactionMarker> parseTransactionMarker(ByteView data);

// ---- Transaction control file ----------------------------------------------

class TransactionControlFile {
public:
    // Opens the control file for recording (read and write, denying others
    // the right to write), creating it with its header on the disk when it
    // does not exist. Error 36 for a file that is not a control file.
    static TpsStatus openToRecord(const os::FileSystem& fs, const std::string& path, TransactionControlFile& out);

    // Issues a number above every number this file has issued or holds, and
    // records it; both are on the disk when this returns. Error 48 when the
    // numbers are exhausted.
    TpsStatus record(std::uint32_t& number);
    // Removes a recorded number (one aligned 4-byte write), on the disk when
    // this returns. Removing a number that is not there does nothing.
    TpsStatus remove(std::uint32_t number);
    TpsStatus contains(std::uint32_t number, bool& present);

private:
    friend TpsStatus transactionPending(const os::FileSystem&, const std::string&, std::uint32_t, bool&);
    os::File m_file;
};

// Whether `number` is still recorded in the control file at `path`, read
// without writing; a missing file (or folder) records nothing.
TpsStatus transactionPending(const os::FileSystem& fs, const std::string& path, std::uint32_t number, bool& pending);

// ---- Coordinator -------------------------------------------------------------

// Commits the changes of every file in `files` (each file once) as one.
// Exactly one changed file commits as usual, without marker or control
// file. With several, the control file is `named` (completed to a full path)
// or, when that is empty, `defaultName` in the folder of the first changed
// file. A failure before the decision point returns every file to its
// previous state, its changes dropped, and reports the first error; after
// it every file reaches the new state (a file whose finish failed replays
// its log at its next access) and the first error is still reported.
TpsStatus commitTogether(const os::FileSystem& fs, const std::vector<TpsFile*>& files, const std::string& named,
                         const std::string& defaultName);

}  // namespace gl::tps

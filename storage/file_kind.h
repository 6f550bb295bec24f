// The operation codes of the file operation interface and the entry point a
// file kind (the record-file tables, the comma-delimited files) implements.
// The common frame (FileOps) checks the file state before calling the kind,
// so a kind only ever sees operations its file's state allows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "storage/file_declaration.h"

namespace gl::storage {

enum class Op : int {
    ADD = 1,
    BOF = 2,
    BUILDfile = 3,
    APPEND = 4,
    BUILDdyn = 5,
    BUILDkey = 6,
    CLOSE = 7,
    COMMIT = 8,
    COPY = 9,
    CREATE = 10,
    DELETE = 11,
    EMPTY = 13,
    EOF_ = 14,
    GETfilekey = 15,
    GETfileptr = 16,
    GETkeyptr = 17,
    // HOLD makes one attempt to hold the record of the next read; HOLDsec
    // tries again once a second for up to its seconds.
    HOLD = 18,
    HOLDsec = 19,
    LOCKfilesec = 21,
    LOGOUT = 22,
    NAME = 23,
    NEXT = 24,
    OPEN = 25,
    PACK = 26,
    POINTERfile = 27,
    POINTERkey = 28,
    FLUSH = 29,
    PUT = 30,
    PREVIOUS = 31,
    RECORDSfile = 32,
    RECORDSkey = 33,
    RELEASE = 36,
    REMOVE = 37,
    RENAME = 38,
    ROLLBACK = 40,
    SETfile = 41,
    SETfilekey = 42,
    SETfileptr = 43,
    SETkey = 44,
    SETkeykey = 45,
    SETkeyptr = 46,
    SETkeykeyptr = 47,
    SHARE = 48,
    SKIP = 49,
    UNLOCK = 50,
    BYTES = 52,
    STREAM = 56,
    WATCH = 58,
    SEND = 60,
    POSITIONfile = 61,
    POSITIONkey = 62,
    RESETfile = 63,
    RESETkey = 64,
    NOMEMO = 65,
    REGETfile = 66,
    REGETkey = 67,
    INVIEW = 92,
    ENDVIEW = 93,
};

// Name of an operation code as diagnostic logs show it ("(35)" and "(39)" for
// the unassigned codes, "" outside 3 to 93 when unnamed).
std::string operationName(int code);

// Arguments of one operation; each operation reads the ones it takes.
struct OpArgs {
    int key = -1;              // key position in the declaration, -1 for none
    std::int32_t pointer = 0;  // record pointer
    std::int32_t count = 0;    // SKIP count, LOCKfilesec and HOLDsec seconds
    int mode = 0;              // OPEN and SHARE mode word
    std::string text;          // names, positions, SEND and BUILDdyn texts
};

// What an operation hands back besides its error code.
struct OpAnswer {
    std::int32_t number = 0;  // POINTER, RECORDS, BYTES
    bool flag = false;        // EOF, BOF
    std::string text;         // NAME, POSITION, SEND
};

// The outcome of a file kind's code: 0 for success or an error code, and the
// file-specific error texts when the kind posts them.
struct KindOutcome {
    int code = 0;
    bool postsFileError = false;
    std::string fileErrorCode;
    std::string fileError;

    static KindOutcome ok() { return {}; }
    static KindOutcome fail(int code) { return KindOutcome{code, false, {}, {}}; }
};

// Transaction abilities a kind declares for the open-file list.
struct TransactionAbilities {
    bool canJoin = false;
    bool lockBeforeJoin = false;
    bool canCommit = false;
    bool canRollback = false;
    bool unlockAtEnd = false;
};

// Sees one record of a scan: its record number (0 in a file whose records
// have none) and its bytes as a read puts them into the record buffer,
// valid only during the call. Returns false to end the scan there.
using RecordScanVisitor = std::function<bool(std::int32_t pointer, std::span<const std::uint8_t> record)>;

// The order a scan visits the records in: record order, or whatever order
// the kind reads them fastest in (a caller that needs an order sorts what
// it kept).
enum class ScanOrder { Record, Any };

class FileKind {
public:
    virtual ~FileKind() = default;

    // Visits every record of an open file, the ones a SET followed by NEXT
    // to the end would read (memos are not read), in `order`. What the
    // visitor does with them is its own: the scan makes no record current
    // and leaves no sequence (FileOps::scanRecords). A kind that can read
    // them faster than one NEXT at a time overrides it; this one does those
    // reads, through the record buffer, in record order for either order.
    virtual KindOutcome scanRecords(FileDeclaration& file, ScanOrder order, const RecordScanVisitor& visit);

    // Builds the kind's state for a declaration at its first operation, or
    // returns the error code that refuses the declaration (47, 75, 79, 8).
    virtual int createState(FileDeclaration& file) = 0;

    // Runs one operation that the common check has allowed.
    virtual KindOutcome perform(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer& answer) = 0;

    virtual TransactionAbilities abilities() const = 0;

    // True when a file this kind holds open in this program is the one the
    // full path names, matched as the kind resolves names (a CREATE there
    // would re-create that open file).
    virtual bool holdsOpen(const std::string& /*fullPath*/) const { return false; }

    // The keys of an open file that a build must complete before they list
    // every record (an import killed before its key build leaves them so);
    // false when the kind could not tell. Kinds whose keys are always
    // complete have none.
    virtual bool keysToBuild(FileDeclaration& /*file*/, std::vector<int>& keys) {
        keys.clear();
        return true;
    }
};

}  // namespace gl::storage

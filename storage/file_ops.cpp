/*
 * Runs file operations through one frame: a rule looked up by operation code is checked against
 * the file's state word, the file kind does the work, and the rule then says which state bits
 * change. Every outcome ends in the shared error state, except where an operation is skipped or
 * leaves the errors alone on success. Transactions sit on top: LOGOUT joins several open files
 * through the same frame and remembers them, and COMMIT or ROLLBACK walks that list backwards. A
 * whole-file scan goes around the rule table and makes its own shorter check.
 */
#include "storage/file_ops.h"

#include <algorithm>
#include <array>

namespace gl::storage {

namespace {

// State rules of one operation code.
struct Rule {
    // False for a code without a row in the table; such a code needs and refuses nothing.
    bool known = false;
    FileState needs = 0;
    FileState refuses = 0;
    FileState sets = 0;
    FileState clears = 0;
    // Bits dropped when the operation fails, including when the check refuses it before the kind
    // is called.
    FileState failClears = 0;
    // False for queries that leave an earlier error standing when they succeed.
    bool resetsError = true;
};

constexpr FileState O = kOpen, C = kCurrent, T = kTransaction, S = kStreaming, L = kLocked, Q = kSequence,
                    W = kWritable, X = kExclusive, B = kBuilt, V = kInView, H = kWatchHold, P = kSetPending;
// What a failed sequential read drops. After NEXT meets the end with 33, kSequence is gone, so
// another NEXT gets 33 from the check alone and does not reach the kind.
constexpr FileState kLoseSequence = C | Q | P;

// Codes from 376 up are refused with 80. Those from 94 to 375 have no row either, but pass the
// check with an empty rule and are left to the kind.
constexpr int kFirstInvalidCode = 376;

constexpr Rule rule(FileState needs, FileState refuses, FileState sets, FileState clears, FileState failClears,
                    bool resets = true) {
    return Rule{true, needs, refuses, sets, clears, failClears, resets};
}

// The table is indexed by the operation code itself, 0 to 93, so an Op above 93 needs a larger
// array here and in kRules. Arguments follow the order of Rule: needs, refuses, sets, clears,
// failClears.
constexpr std::array<Rule, 94> makeRules() {
    std::array<Rule, 94> r{};
    auto at = [&r](Op op) -> Rule& { return r[static_cast<std::size_t>(op)]; };
    at(Op::ADD) = rule(O | W, 0, C, H, 0);
    at(Op::BOF) = rule(O | Q, 0, 0, 0, 0, false);
    // kOpen is not among the needs here, nor for BUILDkey and PACK: on a closed file the check
    // lets them through to the kind.
    at(Op::BUILDfile) = rule(W | X, T, 0, 0, kLoseSequence);
    at(Op::APPEND) = rule(O | W, 0, 0, 0, 0);
    at(Op::BUILDdyn) = rule(O, T, 0, 0, 0);
    at(Op::BUILDkey) = rule(W | X, T, 0, 0, 0);
    at(Op::CLOSE) = rule(O, T, 0, O | V, 0);
    at(Op::COMMIT) = rule(O | T, 0, 0, T, 0);
    at(Op::COPY) = rule(0, O, 0, 0, 0);
    at(Op::CREATE) = rule(0, O, 0, 0, 0);
    // The record is no longer current after a DELETE, so a PUT or second DELETE without a new read
    // is refused with 33.
    at(Op::DELETE) = rule(O | C | W, 0, 0, C, 0);
    at(Op::EMPTY) = rule(O | W | X, T, 0, 0, 0);
    at(Op::EOF_) = rule(O | Q, 0, 0, 0, 0, false);
    at(Op::GETfilekey) = rule(O | B, 0, C, H, C);
    at(Op::GETfileptr) = rule(O, 0, C, H, C);
    at(Op::GETkeyptr) = rule(O | B, 0, C, H, C);
    at(Op::HOLD) = rule(O, 0, kHoldRequest, 0, 0);
    at(Op::HOLDsec) = rule(O, 0, kHoldRequest, 0, 0);
    at(Op::LOCKfilesec) = rule(O, L, L | X, 0, 0);
    at(Op::LOGOUT) = rule(O, T, T, 0, 0);
    at(Op::NAME) = rule(0, 0, 0, 0, 0, false);
    at(Op::NEXT) = rule(O | Q, 0, C, H, kLoseSequence);
    at(Op::OPEN) = rule(0, O, O, 0, 0);
    at(Op::PACK) = rule(W | X, T, 0, C | Q, kLoseSequence);
    at(Op::POINTERfile) = rule(O | C, 0, 0, 0, 0, false);
    at(Op::POINTERkey) = rule(O | C | B, 0, 0, 0, 0, false);
    at(Op::FLUSH) = rule(O, 0, 0, S, 0);
    at(Op::PUT) = rule(O | C | W, 0, 0, H, 0);
    at(Op::PREVIOUS) = rule(O | Q, 0, C, H, kLoseSequence);
    at(Op::RECORDSfile) = rule(O, 0, 0, 0, 0, false);
    at(Op::RECORDSkey) = rule(O | B, 0, 0, 0, 0, false);
    at(Op::RELEASE) = rule(O, 0, 0, 0, 0);
    at(Op::REMOVE) = rule(0, O, 0, 0, 0);
    at(Op::RENAME) = rule(0, O, 0, 0, 0);
    at(Op::ROLLBACK) = rule(O | T, 0, 0, T, 0);
    for (Op set : {Op::SETfile, Op::SETfileptr, Op::RESETfile}) at(set) = rule(O, 0, Q | P, 0, Q | P);
    for (Op set : {Op::SETfilekey, Op::SETkey, Op::SETkeykey, Op::SETkeyptr, Op::SETkeykeyptr, Op::RESETkey}) {
        at(set) = rule(O | B, 0, Q | P, 0, Q | P);
    }
    at(Op::SHARE) = rule(0, O, O, 0, 0);
    // Skipping moves the sequence without reading a record, so none is current until the next
    // read.
    at(Op::SKIP) = rule(O | Q, 0, 0, C, kLoseSequence);
    at(Op::UNLOCK) = rule(O | L, T, 0, L, 0);
    at(Op::BYTES) = rule(O, 0, 0, 0, 0);
    at(Op::STREAM) = rule(O, S, S, 0, 0);
    at(Op::WATCH) = rule(O, 0, kWatchRequest, 0, 0);
    at(Op::SEND) = rule(0, 0, 0, 0, 0);
    at(Op::POSITIONfile) = rule(O | C, 0, 0, 0, 0);
    at(Op::POSITIONkey) = rule(O | C | B, 0, 0, 0, 0);
    at(Op::NOMEMO) = rule(O, 0, 0, 0, 0, false);
    // Unlike the GET operations, a failed REGET leaves kCurrent as it was.
    at(Op::REGETfile) = rule(O, 0, C, H, 0);
    at(Op::REGETkey) = rule(O | B, 0, C, H, 0);
    at(Op::INVIEW) = rule(O, V, V, 0, 0);
    at(Op::ENDVIEW) = rule(O, 0, 0, V, 0);
    return r;
}

constexpr std::array<Rule, 94> kRules = makeRules();

Rule ruleFor(int code) {
    if (code < 0 || code >= static_cast<int>(kRules.size())) return Rule{};
    return kRules[static_cast<std::size_t>(code)];
}

// The operations that change a file's records or keys.
bool changesFile(int code) {
    switch (static_cast<Op>(code)) {
    case Op::ADD:
    case Op::APPEND:
    case Op::PUT:
    case Op::DELETE:
    case Op::EMPTY:
    case Op::BUILDfile:
    case Op::BUILDkey:
    case Op::PACK: return true;
    default: return false;
    }
}

bool isOpenCode(int code) { return code == static_cast<int>(Op::OPEN) || code == static_cast<int>(Op::SHARE); }

// Failures after which the kind's state for the declaration is rebuilt.
bool discardsKindState(int code, int error) {
    // Error 37 means the file is not open, so whatever state the kind holds for it is dropped and
    // created afresh by a later operation.
    if (error == 37) return true;
    // A CLOSE refused inside a transaction leaves the file open: its state
    // must survive, as with 52.
    if (error == 52 || error == 56) return false;
    switch (static_cast<Op>(code)) {
    case Op::OPEN:
    case Op::SHARE:
    case Op::CLOSE:
    case Op::COPY:
    case Op::CREATE:
    case Op::REMOVE:
    case Op::RENAME: return true;
    default: return false;
    }
}

// An empty text counts as blank too.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The common check. Returns the error code that refuses the operation, 0 to
// run it, or -1 to do nothing without an error.
int commonCheck(int code, const Rule& r, const FileDeclaration& file, const OpArgs& args) {
    if (code >= kFirstInvalidCode || code < 0) return 80;
    // kBuilt is masked out because it is kept per key in keyBuilt, not in the file's state word.
    FileState missing = r.needs & ~file.state & ~kBuilt;
    if (missing == 0 && (r.needs & kBuilt) && file.hasKey(args.key)) {
        const KeyDeclaration& key = file.keys[static_cast<std::size_t>(args.key)];
        // Just an INDEX declared without components has to be built first; any other key passes as
        // built.
        const bool dynamicIndex = (key.attributes & kKeyIndex) && key.components.empty();
        // This check runs before callCode sizes keyBuilt, so on a first operation the vector can
        // still be shorter than the key list.
        const FileState word = static_cast<std::size_t>(args.key) < file.keyBuilt.size()
                                   ? file.keyBuilt[static_cast<std::size_t>(args.key)]
                                   : 0;
        if (dynamicIndex && !(word & kBuilt)) missing = kBuilt;
    }
    if (missing == 0 && (file.state & kBuilding) && code != static_cast<int>(Op::CLOSE) &&
        code != static_cast<int>(Op::NAME)) {
        return 92;
    }
    // The order decides which error is reported when several bits are missing. BUILDkey on a file
    // opened shared and read-only lacks both kWritable and kExclusive and gets 63, not 5.
    if (missing != 0) {
        if (missing & kOpen) return 37;
        if (missing & kBuilt) return 46;
        if (!(file.state & kOpen)) return 0;
        if (missing & (kCurrent | kSequence)) return 33;
        if (missing & kExclusive) return 63;
        if (missing & kWritable) return 5;
        // A missing kLocked or kTransaction alone is no refusal: UNLOCK on an open file without a
        // lock still goes to the kind.
        return 0;
    }
    const FileState refused = r.refuses & file.state;
    if (refused & kOpen) return 52;
    if (refused & kTransaction) return 56;
    // What remains is kLocked, kStreaming or kInView: the file is already in the state asked for,
    // so a second STREAM does nothing and reports 0.
    if (refused) return -1;
    const Op op = static_cast<Op>(code);
    // A blank position can name no record, so these end as "Record Not Found" without asking the
    // kind.
    if ((op == Op::RESETfile || op == Op::RESETkey || op == Op::REGETfile || op == Op::REGETkey) &&
        isBlank(args.text)) {
        return 35;
    }
    return 0;
}

}  // namespace

std::string operationName(int code) {
    static constexpr std::array<std::pair<int, const char*>, 60> kNames{{
        {1, "ADD"},          {2, "BOF"},         {3, "BUILDfile"},     {4, "APPEND"},       {5, "BUILDdyn"},
        {6, "BUILDkey"},     {7, "CLOSE"},       {8, "COMMIT"},        {9, "COPY"},         {10, "CREATE"},
        {11, "DELETE"},      {12, "DUPLICATE"},  {13, "EMPTY"},        {14, "EOF"},         {15, "GETfilekey"},
        {16, "GETfileptr"},  {17, "GETkeyptr"},  {18, "HOLD"},         {19, "HOLDsec"},     {21, "LOCKfilesec"},
        {22, "LOGOUT"},      {23, "NAME"},       {24, "NEXT"},         {25, "OPEN"},        {26, "PACK"},
        {27, "POINTERfile"}, {28, "POINTERkey"}, {29, "FLUSH"},        {30, "PUT"},         {31, "PREVIOUS"},
        {32, "RECORDSfile"}, {33, "RECORDSkey"}, {35, "(35)"},         {36, "RELEASE"},     {37, "REMOVE"},
        {38, "RENAME"},      {39, "(39)"},       {40, "ROLLBACK"},     {41, "SETfile"},     {42, "SETfilekey"},
        {43, "SETfileptr"},  {44, "SETkey"},     {45, "SETkeykey"},    {46, "SETkeyptr"},   {47, "SETkeykeyptr"},
        {48, "SHARE"},       {49, "SKIP"},       {50, "UNLOCK"},       {52, "BYTES"},       {56, "STREAM"},
        {58, "WATCH"},       {60, "SEND"},       {61, "POSITIONfile"}, {62, "POSITIONkey"}, {63, "RESETfile"},
        {64, "RESETkey"},    {65, "NOMEMO"},     {66, "REGETfile"},    {67, "REGETkey"},    {92, "INVIEW"},
    }};
    if (code == 93) return "ENDVIEW";
    for (const auto& [number, name] : kNames) {
        if (number == code) return name;
    }
    return "";
}

int FileOps::call(Op op, FileDeclaration& file, const OpArgs& args, OpAnswer* answer) {
    return callCode(static_cast<int>(op), file, args, answer);
}

// Checks the operation, prepares the kind's state, runs the kind, then updates the state word and
// the errors. The order matters: a refused operation must neither create kind state nor trigger
// the beforeChange hook.
int FileOps::callCode(int code, FileDeclaration& file, const OpArgs& args, OpAnswer* answer) {
    OpAnswer scratch;
    OpAnswer& out = answer ? *answer : scratch;
    // Emptied first, so a caller that reuses one answer object does not see the previous result
    // after a refusal.
    out = OpAnswer{};
    const Rule r = ruleFor(code);
    const bool isEofOrBof = code == static_cast<int>(Op::EOF_) || code == static_cast<int>(Op::BOF);

    auto fail = [&](int error) {
        file.state &= ~r.failClears;
        if (discardsKindState(code, error)) file.kindState.reset();
        m_errors.post(error, file.label, file.name());
        // A refused or failed EOF or BOF answers true, so a loop that reads until EOF ends instead
        // of running on.
        if (isEofOrBof) out.flag = true;
        return error;
    };

    const int refused = commonCheck(code, r, file, args);
    if (refused < 0) return 0;
    if (refused > 0) return fail(refused);

    // Sized at the first operation that passes the check; a change in the number of keys also
    // wipes the built marks.
    if (file.keyBuilt.size() != file.keys.size()) file.keyBuilt.assign(file.keys.size(), 0);
    if (!file.kindState) {
        if (file.kind == nullptr) return fail(80);
        if (const int error = file.kind->createState(file); error != 0) return fail(error);
    }

    if (file.beforeChange && changesFile(code)) {
        // The hook is taken out and the member emptied before it runs, so a change to this file
        // made from inside the hook does not start it again. The explicit null is needed because a
        // moved-from std::function has no specified content. It runs even if the operation then
        // fails in the kind.
        const std::function<void()> hook = std::move(file.beforeChange);
        file.beforeChange = nullptr;
        hook();
    }
    const KindOutcome outcome = file.kind->perform(static_cast<Op>(code), file, args, out);
    if (outcome.code != 0) {
        // Posted before fail, whose post leaves these two texts in place.
        if (outcome.postsFileError) m_errors.postFileError(outcome.fileErrorCode, outcome.fileError);
        return fail(outcome.code);
    }

    if (isOpenCode(code)) {
        // A fresh open starts from a clean word: nothing current, no sequence.
        file.state = kOpen;
        if ((args.mode & kAccessMask) != 0) file.state |= kWritable;
        const int share = args.mode & kShareMask;
        if (share == kDenyAll || share == kDenyWrite || share == kDenyRead) file.state |= kExclusive;
        // The list keeps the declaration's address, so the declaration must neither move nor be
        // destroyed while the file is open.
        m_openFiles.push_back(OpenFile{&file, args.mode, file.kind->abilities()});
    } else if (code == static_cast<int>(Op::CLOSE)) {
        // Closed is the declared state again.
        file.state = 0;
        // A dynamic index must be built again after reopening; until then its use gives 46.
        std::fill(file.keyBuilt.begin(), file.keyBuilt.end(), 0);
        std::erase_if(m_openFiles, [&file](const OpenFile& entry) { return entry.file == &file; });
    } else {
        // Bits are set first and cleared second. A NEXT on an open file with a sequence adds
        // kCurrent and removes kWatchHold.
        file.state = (file.state | r.sets) & ~r.clears;
        if (code == static_cast<int>(Op::BUILDdyn) && file.hasKey(args.key)) {
            file.keyBuilt[static_cast<std::size_t>(args.key)] |= kBuilt;
        }
    }
    if (r.resetsError || !r.known) m_errors.clear();
    return 0;
}

// The kind is called directly, so no rule applies and the state word is adjusted here.
int FileOps::scanRecords(FileDeclaration& file, ScanOrder order, const RecordScanVisitor& visit) {
    const int refused = !(file.state & kOpen) ? 37 : (file.state & kBuilding) ? 92 : 0;
    m_errors.clear();
    int error = refused;
    if (error == 0) {
        const KindOutcome outcome = file.kind->scanRecords(file, order, visit);
        error = outcome.code;
        if (error != 0 && outcome.postsFileError) m_errors.postFileError(outcome.fileErrorCode, outcome.fileError);
    }
    // Once the scan has run, even if it failed, no record is current and no sequence is left: a
    // NEXT needs a new SET. A refused scan leaves the state untouched.
    if (refused == 0) file.state &= ~(kLoseSequence | kWatchHold);
    if (error != 0) m_errors.post(error, file.label, file.name());
    return error;
}

// The error code is not returned here or in the next two helpers; callers find it in the error
// state. A refused call gives the empty answer: 0, an empty text, or false, but true for EOF and
// BOF.
bool FileOps::flagOf(Op op, FileDeclaration& f) {
    OpAnswer answer;
    call(op, f, {}, &answer);
    return answer.flag;
}

std::int32_t FileOps::numberOf(Op op, FileDeclaration& f, int key) {
    OpAnswer answer;
    call(op, f, withKey(key), &answer);
    return answer.number;
}

std::string FileOps::textOf(Op op, FileDeclaration& f, const OpArgs& args) {
    OpAnswer answer;
    call(op, f, args, &answer);
    return answer.text;
}

// The pointer leads into the open-file list, so do not keep it across an open or close.
FileOps::OpenFile* FileOps::findOpen(const FileDeclaration& f) {
    for (OpenFile& entry : m_openFiles) {
        if (entry.file == &f) return &entry;
    }
    return nullptr;
}

// Joins all the files or none. Each one may be locked first, then gets its own LOGOUT; the first
// failure rolls back those already joined. A file named twice fails the second time, being marked
// kTransaction already, and the whole call ends with 48.
int FileOps::LOGOUT(int seconds, std::initializer_list<FileDeclaration*> files) {
    if (m_transactionActive) {
        m_errors.post(56, "");
        return ERRORCODE();
    }
    std::vector<FileDeclaration*> wanted(files.begin(), files.end());
    // No files named means every open file; if none is open, the result is 48.
    if (wanted.empty()) {
        for (const OpenFile& entry : m_openFiles) wanted.push_back(entry.file);
    }
    int error = wanted.empty() ? 48 : 0;
    std::string failedFile;
    m_joined.clear();
    for (FileDeclaration* file : wanted) {
        if (error != 0) break;
        failedFile = file->label;
        if (!file->kindState) {
            error = 37;
            break;
        }
        const OpenFile* entry = findOpen(*file);
        if (entry == nullptr || !entry->abilities.canJoin) {
            error = 48;
            break;
        }
        const TransactionAbilities abilities = entry->abilities;
        if (abilities.lockBeforeJoin) {
            OpArgs lockArgs;
            lockArgs.count = seconds;
            const int lockError = call(Op::LOCKfilesec, *file, lockArgs);
            // 80 means the kind has no lock operation, which does not stop the file from joining.
            if (lockError != 0 && lockError != 80) {
                error = 48;
                break;
            }
        }
        if (call(Op::LOGOUT, *file) != 0) {
            // This file is not in m_joined yet, so the rollback below would not release its lock.
            if (abilities.lockBeforeJoin) call(Op::UNLOCK, *file);
            error = 48;
            break;
        }
        m_joined.push_back(file);
    }
    if (error != 0) {
        // endTransaction refuses with 91 unless a transaction is active, so the flag is raised
        // just for this rollback. It also overwrites the error state, which is why the real error
        // is posted afterwards. If the third of three files fails, the first two are rolled back
        // and the third one's label is reported.
        m_transactionActive = true;
        endTransaction(Op::ROLLBACK);
        m_errors.post(error, failedFile);
        return ERRORCODE();
    }
    m_transactionActive = true;
    m_errors.clear();
    return 0;
}

int FileOps::COMMIT() {
    endTransaction(Op::COMMIT);
    return ERRORCODE();
}

int FileOps::ROLLBACK() {
    endTransaction(Op::ROLLBACK);
    return ERRORCODE();
}

// Finishes the joined files in reverse order of joining. A failure in one does not stop the rest,
// so each file still gets its own step and its unlock.
void FileOps::endTransaction(Op finish) {
    if (!m_transactionActive) {
        m_errors.post(91, "");
        return;
    }
    // The first failure is what the caller sees, even when later steps (the
    // unlocks) succeed and would otherwise clear it.
    int firstError = 0;
    std::string failedFile;
    ErrorState firstState;
    for (auto it = m_joined.rbegin(); it != m_joined.rend(); ++it) {
        FileDeclaration& file = **it;
        const OpenFile* entry = findOpen(file);
        const TransactionAbilities abilities = entry ? entry->abilities : TransactionAbilities{};
        // A kind without the ability skips its own step, yet its file is still unmarked and, where
        // declared, unlocked.
        const bool canFinish = finish == Op::COMMIT ? abilities.canCommit : abilities.canRollback;
        if (canFinish) {
            const int error = call(finish, file);
            if (error != 0 && firstError == 0) {
                firstError = error;
                firstState = m_errors;
            }
        }
        // The frame's transaction is over whatever the file's own step said,
        // so the file must not stay marked (it could never be closed again).
        file.state &= ~kTransaction;
        // UNLOCK is refused with 56 while kTransaction is set, so it has to follow the clearing
        // above.
        if (abilities.unlockAtEnd && (file.state & kLocked)) {
            const int error = call(Op::UNLOCK, file);
            if (error != 0 && firstError == 0) {
                firstError = error;
                firstState = m_errors;
            }
        }
    }
    m_joined.clear();
    m_transactionActive = false;
    if (firstError != 0) {
        m_errors = firstState;
    } else {
        m_errors.clear();
    }
}

// Trailing blanks go first, then everything from the first NUL on. A buffer of blanks gives an
// empty name, and "AB" followed by a NUL and blanks gives "AB".
std::string FileDeclaration::name() const {
    std::string text(nameVariable.begin(), nameVariable.end());
    const auto last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.erase(nul);
    return text;
}

}  // namespace gl::storage

// FileOps: the one door through which every declared file is worked. Before a
// file kind's code runs, the common check compares the file's state word with
// what the operation needs; afterwards the state is updated and the outcome is
// posted to the program-wide error state. FileOps also keeps the open-file
// list and the program-level transaction frame (LOGOUT, COMMIT, ROLLBACK).
//
// Usage, as the procedures do it:
//   ops.OPEN(SHELFWRIGHT, kProgramOpenMode);
//   if (ops.ERRORCODE()) ...
//   ops.SET(SHELFWRIGHT); for (;;) { ops.NEXT(SHELFWRIGHT); if (ops.ERRORCODE()) break; ... }
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "storage/error_state.h"
#include "storage/file_declaration.h"
#include "storage/file_kind.h"

namespace gl::storage {

class FileOps {
public:
    // Runs one operation through the common frame; returns the error code
    // posted (0 on success, and 0 also for an operation that resets nothing).
    int call(Op op, FileDeclaration& file, const OpArgs& args = {}, OpAnswer* answer = nullptr);
    int callCode(int code, FileDeclaration& file, const OpArgs& args = {}, OpAnswer* answer = nullptr);

    const ErrorState& errors() const { return m_errors; }
    ErrorState& errors() { return m_errors; }
    int ERRORCODE() const { return m_errors.ERRORCODE(); }
    const std::string& ERROR() const { return m_errors.ERROR(); }
    const std::string& FILEERRORCODE() const { return m_errors.FILEERRORCODE(); }
    const std::string& FILEERROR() const { return m_errors.FILEERROR(); }
    const std::string& ERRORFILE() const { return m_errors.ERRORFILE(); }
    const std::string& ERRORPATH() const { return m_errors.ERRORPATH(); }

    // Statement forms of the operations the procedures use. Each returns the
    // error code it posted (0 for success), which the caller must look at:
    // a result left aside on purpose is cast to void with the reason beside it.
    [[nodiscard]] int OPEN(FileDeclaration& f, int mode = kProgramOpenMode) {
        return call(Op::OPEN, f, withMode(mode));
    }
    [[nodiscard]] int SHARE(FileDeclaration& f, int mode) { return call(Op::SHARE, f, withMode(mode)); }
    [[nodiscard]] int CREATE(FileDeclaration& f) { return call(Op::CREATE, f); }
    [[nodiscard]] int CLOSE(FileDeclaration& f) { return call(Op::CLOSE, f); }
    [[nodiscard]] int ADD(FileDeclaration& f) { return call(Op::ADD, f); }
    [[nodiscard]] int APPEND(FileDeclaration& f) { return call(Op::APPEND, f); }
    [[nodiscard]] int PUT(FileDeclaration& f) { return call(Op::PUT, f); }
    [[nodiscard]] int DELETE(FileDeclaration& f) { return call(Op::DELETE, f); }
    [[nodiscard]] int EMPTY(FileDeclaration& f) { return call(Op::EMPTY, f); }
    [[nodiscard]] int GET(FileDeclaration& f, std::int32_t pointer) {
        return call(Op::GETfileptr, f, withPointer(-1, pointer));
    }
    [[nodiscard]] int GETKEY(FileDeclaration& f, int key) { return call(Op::GETfilekey, f, withKey(key)); }
    [[nodiscard]] int REGET(FileDeclaration& f, const std::string& position) {
        return call(Op::REGETfile, f, withText(-1, position));
    }
    [[nodiscard]] int REGETKEY(FileDeclaration& f, int key, const std::string& position) {
        return call(Op::REGETkey, f, withText(key, position));
    }
    [[nodiscard]] int SET(FileDeclaration& f) { return call(Op::SETfile, f); }
    [[nodiscard]] int SETPTR(FileDeclaration& f, std::int32_t pointer) {
        return call(Op::SETfileptr, f, withPointer(-1, pointer));
    }
    [[nodiscard]] int SETKEY(FileDeclaration& f, int key) { return call(Op::SETkey, f, withKey(key)); }
    [[nodiscard]] int SETKEYKEY(FileDeclaration& f, int key) { return call(Op::SETkeykey, f, withKey(key)); }
    [[nodiscard]] int SETKEYPTR(FileDeclaration& f, int key, std::int32_t pointer) {
        return call(Op::SETkeyptr, f, withPointer(key, pointer));
    }
    [[nodiscard]] int RESET(FileDeclaration& f, const std::string& position) {
        return call(Op::RESETfile, f, withText(-1, position));
    }
    [[nodiscard]] int RESETKEY(FileDeclaration& f, int key, const std::string& position) {
        return call(Op::RESETkey, f, withText(key, position));
    }
    [[nodiscard]] int NEXT(FileDeclaration& f) { return call(Op::NEXT, f); }
    [[nodiscard]] int PREVIOUS(FileDeclaration& f) { return call(Op::PREVIOUS, f); }
    [[nodiscard]] int SKIP(FileDeclaration& f, std::int32_t count) {
        OpArgs a;
        a.count = count;
        return call(Op::SKIP, f, a);
    }
    [[nodiscard]] int BUILD(FileDeclaration& f) { return call(Op::BUILDfile, f); }
    [[nodiscard]] int BUILDKEY(FileDeclaration& f, int key) { return call(Op::BUILDkey, f, withKey(key)); }
    [[nodiscard]] int STREAM(FileDeclaration& f) { return call(Op::STREAM, f); }
    [[nodiscard]] int FLUSH(FileDeclaration& f) { return call(Op::FLUSH, f); }
    [[nodiscard]] int COPY(FileDeclaration& f, const std::string& name) {
        return call(Op::COPY, f, withText(-1, name));
    }
    [[nodiscard]] int RENAME(FileDeclaration& f, const std::string& name) {
        return call(Op::RENAME, f, withText(-1, name));
    }
    [[nodiscard]] int REMOVE(FileDeclaration& f) { return call(Op::REMOVE, f); }
    // Visits every record of an open file in `order` (FileKind::scanRecords)
    // and returns the error code it posted. Afterwards the file has no
    // current record and no sequence, as after NEXT reached the end. The
    // error state is cleared when the scan begins, so what the visitor's own
    // operations post stays unless the scan itself fails.
    [[nodiscard]] int scanRecords(FileDeclaration& f, ScanOrder order, const RecordScanVisitor& visit);
    [[nodiscard]] int INVIEW(FileDeclaration& f) { return call(Op::INVIEW, f); }
    [[nodiscard]] int ENDVIEW(FileDeclaration& f) { return call(Op::ENDVIEW, f); }
    bool EOF_(FileDeclaration& f) { return flagOf(Op::EOF_, f); }
    bool BOF(FileDeclaration& f) { return flagOf(Op::BOF, f); }
    std::int32_t POINTER(FileDeclaration& f) { return numberOf(Op::POINTERfile, f, -1); }
    std::int32_t POINTERKEY(FileDeclaration& f, int key) { return numberOf(Op::POINTERkey, f, key); }
    std::int32_t RECORDS(FileDeclaration& f) { return numberOf(Op::RECORDSfile, f, -1); }
    std::int32_t RECORDSKEY(FileDeclaration& f, int key) { return numberOf(Op::RECORDSkey, f, key); }
    std::int32_t BYTES(FileDeclaration& f) { return numberOf(Op::BYTES, f, -1); }
    std::string POSITION(FileDeclaration& f) { return textOf(Op::POSITIONfile, f, withKey(-1)); }
    std::string POSITIONKEY(FileDeclaration& f, int key) { return textOf(Op::POSITIONkey, f, withKey(key)); }
    std::string NAME(FileDeclaration& f) { return textOf(Op::NAME, f, withKey(-1)); }
    std::string SEND(FileDeclaration& f, const std::string& option) {
        return textOf(Op::SEND, f, withText(-1, option));
    }

    // Transaction frame. LOGOUT with no files takes every file of the
    // open-file list.
    [[nodiscard]] int LOGOUT(int seconds, std::initializer_list<FileDeclaration*> files = {});
    [[nodiscard]] int COMMIT();
    [[nodiscard]] int ROLLBACK();
    bool inTransaction() const { return m_transactionActive; }

    // The open-file list.
    struct OpenFile {
        FileDeclaration* file = nullptr;
        int mode = 0;
        TransactionAbilities abilities;
    };
    const std::vector<OpenFile>& openFiles() const { return m_openFiles; }

private:
    static OpArgs withMode(int mode) {
        OpArgs a;
        a.mode = mode;
        return a;
    }
    static OpArgs withKey(int key) {
        OpArgs a;
        a.key = key;
        return a;
    }
    static OpArgs withPointer(int key, std::int32_t p) {
        OpArgs a;
        a.key = key;
        a.pointer = p;
        return a;
    }
    static OpArgs withText(int key, std::string t) {
        OpArgs a;
        a.key = key;
        a.text = std::move(t);
        return a;
    }
    bool flagOf(Op op, FileDeclaration& f);
    std::int32_t numberOf(Op op, FileDeclaration& f, int key);
    std::string textOf(Op op, FileDeclaration& f, const OpArgs& args);

    void endTransaction(Op finish);
    OpenFile* findOpen(const FileDeclaration& f);

    ErrorState m_errors;
    std::vector<OpenFile> m_openFiles;
    bool m_transactionActive = false;
    std::vector<FileDeclaration*> m_joined;
};

}  // namespace gl::storage

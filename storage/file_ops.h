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

    // Statement forms of the operations the procedures use.
    void OPEN(FileDeclaration& f, int mode = kProgramOpenMode) { call(Op::OPEN, f, withMode(mode)); }
    void SHARE(FileDeclaration& f, int mode) { call(Op::SHARE, f, withMode(mode)); }
    void CREATE(FileDeclaration& f) { call(Op::CREATE, f); }
    void CLOSE(FileDeclaration& f) { call(Op::CLOSE, f); }
    void ADD(FileDeclaration& f) { call(Op::ADD, f); }
    void APPEND(FileDeclaration& f) { call(Op::APPEND, f); }
    void PUT(FileDeclaration& f) { call(Op::PUT, f); }
    void DELETE(FileDeclaration& f) { call(Op::DELETE, f); }
    void EMPTY(FileDeclaration& f) { call(Op::EMPTY, f); }
    void GET(FileDeclaration& f, std::int32_t pointer) { call(Op::GETfileptr, f, withPointer(-1, pointer)); }
    void GETKEY(FileDeclaration& f, int key) { call(Op::GETfilekey, f, withKey(key)); }
    void REGET(FileDeclaration& f, const std::string& position) { call(Op::REGETfile, f, withText(-1, position)); }
    void REGETKEY(FileDeclaration& f, int key, const std::string& position) { call(Op::REGETkey, f, withText(key, position)); }
    void SET(FileDeclaration& f) { call(Op::SETfile, f); }
    void SETPTR(FileDeclaration& f, std::int32_t pointer) { call(Op::SETfileptr, f, withPointer(-1, pointer)); }
    void SETKEY(FileDeclaration& f, int key) { call(Op::SETkey, f, withKey(key)); }
    void SETKEYKEY(FileDeclaration& f, int key) { call(Op::SETkeykey, f, withKey(key)); }
    void SETKEYPTR(FileDeclaration& f, int key, std::int32_t pointer) { call(Op::SETkeyptr, f, withPointer(key, pointer)); }
    void RESET(FileDeclaration& f, const std::string& position) { call(Op::RESETfile, f, withText(-1, position)); }
    void RESETKEY(FileDeclaration& f, int key, const std::string& position) { call(Op::RESETkey, f, withText(key, position)); }
    void NEXT(FileDeclaration& f) { call(Op::NEXT, f); }
    void PREVIOUS(FileDeclaration& f) { call(Op::PREVIOUS, f); }
    void SKIP(FileDeclaration& f, std::int32_t count) { OpArgs a; a.count = count; call(Op::SKIP, f, a); }
    void BUILD(FileDeclaration& f) { call(Op::BUILDfile, f); }
    void BUILDKEY(FileDeclaration& f, int key) { call(Op::BUILDkey, f, withKey(key)); }
    void STREAM(FileDeclaration& f) { call(Op::STREAM, f); }
    void FLUSH(FileDeclaration& f) { call(Op::FLUSH, f); }
    void COPY(FileDeclaration& f, const std::string& name) { call(Op::COPY, f, withText(-1, name)); }
    void RENAME(FileDeclaration& f, const std::string& name) { call(Op::RENAME, f, withText(-1, name)); }
    void REMOVE(FileDeclaration& f) { call(Op::REMOVE, f); }
    void INVIEW(FileDeclaration& f) { call(Op::INVIEW, f); }
    void ENDVIEW(FileDeclaration& f) { call(Op::ENDVIEW, f); }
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
    std::string SEND(FileDeclaration& f, const std::string& option) { return textOf(Op::SEND, f, withText(-1, option)); }

    // Transaction frame. LOGOUT with no files takes every file of the
    // open-file list.
    void LOGOUT(int seconds, std::initializer_list<FileDeclaration*> files = {});
    void COMMIT();
    void ROLLBACK();
    bool inTransaction() const { return m_transactionActive; }

    // The open-file list.
    struct OpenFile {
        FileDeclaration* file = nullptr;
        int mode = 0;
        TransactionAbilities abilities;
    };
    const std::vector<OpenFile>& openFiles() const { return m_openFiles; }

private:
    static OpArgs withMode(int mode) { OpArgs a; a.mode = mode; return a; }
    static OpArgs withKey(int key) { OpArgs a; a.key = key; return a; }
    static OpArgs withPointer(int key, std::int32_t p) { OpArgs a; a.key = key; a.pointer = p; return a; }
    static OpArgs withText(int key, std::string t) { OpArgs a; a.key = key; a.text = std::move(t); return a; }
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

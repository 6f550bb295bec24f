// How the program declares a file: its label, the text that holds its path,
// attributes, record layout, keys and memos, the record buffer the operations
// read into and write from, and which file kind serves it. A declaration is
// built once per declared file; the file kind's own state for it is created
// at the first operation and may be discarded after some failures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "storage/declarations/declaration_types.h"
#include "storage/file_state.h"

namespace gl::storage {

class FileKind;

// File attribute bits.
inline constexpr std::uint32_t kFileCreate = 0x04;
inline constexpr std::uint32_t kFileOem = 0x08;

// Per-declaration state of a file kind; each kind derives its own.
class FileKindState {
public:
    virtual ~FileKindState() = default;
};

struct FileDeclaration {
    std::string label;                   // e.g. "SHELFWRIGHT"
    std::span<const char> nameVariable;  // the text holding the file's path
    std::uint32_t attributes = 0;        // kFile* bits
    std::uint16_t recordLength = 0;
    std::vector<FieldDeclaration> fields;
    std::vector<KeyDeclaration> keys;
    std::vector<MemoDeclaration> memos;
    std::span<std::uint8_t> recordBuffer;  // recordLength bytes the operations use
    FileKind* kind = nullptr;

    // Maintained by the operation frame.
    FileState state = 0;
    std::vector<FileState> keyBuilt;  // one word per key; only kBuilt is used
    std::unique_ptr<FileKindState> kindState;

    // Run once, and then emptied, just before the next operation that changes
    // the file (ADD, APPEND, PUT, DELETE, EMPTY, a key or file build, PACK):
    // the desktop copies the catalogue to its backups there.
    std::function<void()> beforeChange;

    // The name variable's text with trailing blanks removed.
    std::string name() const;
    bool hasKey(int key) const { return key >= 0 && key < static_cast<int>(keys.size()); }
};

}  // namespace gl::storage

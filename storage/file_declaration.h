// How the program declares a file: its label, the text that holds its path,
// attributes, record layout, keys and memos, the record buffer the operations
// read into and write from, and which file kind serves it. A declaration is
// built once per declared file; the file kind's own state for it is created
// at the first operation and may be discarded after some failures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "storage/file_state.h"

namespace gl::storage {

class FileKind;

// Field type codes as the record-file format stores them.
enum class FieldType : std::uint8_t {
    BYTE = 1,
    SHORT = 2,
    USHORT = 3,
    DATE = 4,
    TIME = 5,
    LONG = 6,
    ULONG = 7,
    SREAL = 8,
    REAL = 9,
    DECIMAL = 10,
    PDECIMAL = 11,
    STRING = 18,
    CSTRING = 19,
    PSTRING = 20,
    GROUP = 22,
};

// File attribute bits.
inline constexpr std::uint32_t kFileCreate = 0x04;
inline constexpr std::uint32_t kFileOem = 0x08;

// Key attribute bits.
inline constexpr std::uint8_t kKeyDup = 0x01;
inline constexpr std::uint8_t kKeyOpt = 0x02;
inline constexpr std::uint8_t kKeyNocase = 0x04;
inline constexpr std::uint8_t kKeyPrimary = 0x10;
inline constexpr std::uint8_t kKeyIndex = 0x20;

struct FieldDeclaration {
    FieldType type = FieldType::STRING;
    std::uint16_t offset = 0;
    std::uint16_t size = 0;          // bytes of all elements
    std::string name;                // label with prefix, e.g. "MOV:TITLE"
    std::uint16_t elements = 1;      // > 1 for an array
    std::uint8_t places = 0;         // DECIMAL and PDECIMAL
    std::string picture;             // string types; empty when none
    int depth = 0;                   // nesting: members of a group are one deeper
};

struct KeyComponent {
    int field = 0;                   // position in the field list, from 0
    bool descending = false;
};

struct KeyDeclaration {
    std::string label;                         // e.g. "MOV:CREATEDKEY"
    std::optional<std::string> externalName;   // absent for every key of this program
    std::uint8_t attributes = 0;               // kKey* bits
    std::vector<KeyComponent> components;      // empty for an INDEX without components
};

inline constexpr std::uint16_t kMemoBinary = 0x02;
inline constexpr std::uint16_t kMemoBlob = 0x04;

struct MemoDeclaration {
    std::string name;
    std::string externalName;
    std::uint16_t size = 0;
    std::uint16_t flags = 0;            // kMemoBinary, kMemoBlob
    std::span<std::uint8_t> buffer{};   // at least `size` bytes the operations use
};

// Per-declaration state of a file kind; each kind derives its own.
class FileKindState {
public:
    virtual ~FileKindState() = default;
};

struct FileDeclaration {
    std::string label;                    // e.g. "SHELFWRIGHT"
    std::span<const char> nameVariable;   // the text holding the file's path
    std::uint32_t attributes = 0;         // kFile* bits
    std::uint16_t recordLength = 0;
    std::vector<FieldDeclaration> fields;
    std::vector<KeyDeclaration> keys;
    std::vector<MemoDeclaration> memos;
    std::span<std::uint8_t> recordBuffer; // recordLength bytes the operations use
    FileKind* kind = nullptr;

    // Maintained by the operation frame.
    FileState state = 0;
    std::vector<FileState> keyBuilt;      // one word per key; only kBuilt is used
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

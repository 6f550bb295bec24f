// The types that declare a record's layout: field types and fields, keys
// and their components, memos. The file operations (storage/) take them in a
// file's declaration and the TPS engine (storage/tps/) stores and reads them
// in a table's definition; both depend on this header-only library, so
// neither has to include the other's headers for them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gl::storage {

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

// Key attribute bits.
inline constexpr std::uint8_t kKeyDup = 0x01;
inline constexpr std::uint8_t kKeyOpt = 0x02;
inline constexpr std::uint8_t kKeyNocase = 0x04;
inline constexpr std::uint8_t kKeyPrimary = 0x10;
inline constexpr std::uint8_t kKeyIndex = 0x20;

struct FieldDeclaration {
    FieldType type = FieldType::STRING;
    std::uint16_t offset = 0;
    std::uint16_t size = 0;      // bytes of all elements
    std::string name;            // label with prefix, e.g. "MOV:TITLE"
    std::uint16_t elements = 1;  // > 1 for an array
    std::uint8_t places = 0;     // DECIMAL and PDECIMAL
    std::string picture;         // string types; empty when none
    int depth = 0;               // nesting: members of a group are one deeper
};

struct KeyComponent {
    int field = 0;  // position in the field list, from 0
    bool descending = false;
};

struct KeyDeclaration {
    std::string label;                        // e.g. "MOV:CREATEDKEY"
    std::optional<std::string> externalName;  // absent for every key of this program
    std::uint8_t attributes = 0;              // kKey* bits
    std::vector<KeyComponent> components;     // empty for an INDEX without components
};

inline constexpr std::uint16_t kMemoBinary = 0x02;
inline constexpr std::uint16_t kMemoBlob = 0x04;

struct MemoDeclaration {
    std::string name;
    std::string externalName;
    std::uint16_t size = 0;
    std::uint16_t flags = 0;           // kMemoBinary, kMemoBlob
    std::span<std::uint8_t> buffer{};  // at least `size` bytes the operations use
};

}  // namespace gl::storage

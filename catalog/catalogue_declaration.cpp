/*
 * Turns two tables, the album fields and the key shapes, into the declaration the storage layer
 * works with. Fields are added first, in record order, and keys refer to them by position; a key's
 * own position is its number in AlbumKey. Reordering either table therefore changes what the
 * numbers mean.
 */
#include "catalog/catalogue_declaration.h"

#include <array>
#include <initializer_list>
#include <string>

namespace gl::catalog {

namespace {

using storage::FieldType;

FieldType storedType(AlbumFieldType type) {
    switch (type) {
    case AlbumFieldType::String: return FieldType::STRING;
    case AlbumFieldType::Decimal: return FieldType::DECIMAL;
    case AlbumFieldType::Byte: return FieldType::BYTE;
    case AlbumFieldType::Long: return FieldType::LONG;
    case AlbumFieldType::Group: return FieldType::GROUP;
    }
    // Reached only by a value outside the enumeration.
    return FieldType::BYTE;
}

struct KeyShape {
    const char* name;
    std::uint8_t attributes;
    // An initializer_list does not own its elements. They last here because kKeys is initialised
    // in place; a KeyShape returned from a function would point at elements that are gone.
    std::initializer_list<int> fieldNumbers;  // counted from 1, groups included
};

constexpr std::uint8_t kListKey = storage::kKeyDup | storage::kKeyNocase | storage::kKeyOpt;
constexpr std::uint8_t kRuntimeIndex = storage::kKeyIndex | kListKey;

// The order must match AlbumKey. An entry too few still compiles but leaves a null name, which the
// string concatenation below cannot take. The two runtime indexes have no fields here.
const std::array<KeyShape, kAlbumKeyCount> kKeys{{
    {"CREATEDKEY", storage::kKeyDup, {23, 24, 21}},
    {"DELETEKEY", kListKey, {21}},
    {"STARSKEY", kRuntimeIndex, {}},
    {"GIVENTOKEY", kListKey, {4, 1}},
    {"DATEGIVENKEY", kListKey, {5, 1}},
    {"STARSKEYKEY", kRuntimeIndex, {}},
    {"TITLEKEYKEY", kListKey, {1, 6, 7}},
    {"ARTISTKEYKEY", kListKey, {7, 1, 6}},
    {"LOCATIONKEY", kListKey, {9, 1, 6}},
    {"MEDIAKEY", kListKey, {11, 1, 6}},
    {"COPYDATEKEY", kListKey, {14, 1}},
    {"CATEGORYKEY", kListKey, {6, 1}},
    {"LENTTOKEY", kListKey, {8, 1}},
    {"CUSTOM2KEY", kListKey, {18, 1}},
    {"LENGTHKEY", kListKey, {10, 1}},
    {"PRODUCERKEY", kListKey, {17, 1}},
    {"ENGINEERKEY", kListKey, {15, 1}},
    {"LABELKEY", kListKey, {13, 1}},
    {"CUSTOM1KEY", kListKey, {16, 1}},
    {"CONDITIONKEY", kListKey, {19, 1}},
    {"RATINGKEY", kListKey, {32, 1, 7}},
    {"VALUEKEY", kListKey, {12, 1}},
}};

}  // namespace

storage::FileDeclaration makeAlbumDeclaration(const AlbumDeclarationOptions& options) {
    storage::FileDeclaration file;
    file.label = std::string(options.label);
    file.nameVariable = options.nameVariable;
    file.attributes = options.create ? storage::kFileCreate : 0;
    file.recordLength = AlbumRecord::kSize;
    if (options.buffer != nullptr) file.recordBuffer = options.buffer->bytes();
    file.kind = options.kind;
    const std::string prefix = std::string(options.prefix) + ":";
    for (const AlbumField& field : kAlbumFields) {
        storage::FieldDeclaration declared;
        declared.type = storedType(field.type);
        declared.offset = field.offset;
        declared.size = field.size;
        declared.name = prefix + std::string(field.name);
        // Decimals carry two places, in line with the amounts read elsewhere as hundredths.
        declared.places = field.type == AlbumFieldType::Decimal ? 2 : 0;
        declared.depth = field.depth;
        file.fields.push_back(std::move(declared));
    }
    if (options.withKeys) {
        for (const KeyShape& shape : kKeys) {
            storage::KeyDeclaration key;
            key.label = prefix + shape.name;
            key.attributes = shape.attributes;
            // Table numbers count from 1 and component numbers from 0, so TITLEKEYKEY's 1, 6, 7
            // become 0, 5, 6. Groups count too, as they also take a place in file.fields.
            for (int number : shape.fieldNumbers) key.components.push_back({number - 1, false});
            file.keys.push_back(std::move(key));
        }
    }
    return file;
}

}  // namespace gl::catalog

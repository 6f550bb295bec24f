/*
 * Holds the album record's field table and the operations that work on its raw bytes. The table
 * repeats the struct's layout by name, type, offset and size, so code can walk or look up fields
 * without naming members. clear goes through the table to blank a record, while the two copy
 * methods move the whole image and ignore fields. BUILDKEYS derives the two key texts from TITLE
 * and ARTIST, so it has to run again after either changes.
 */
#include "catalog/album_record.h"

#include <cstring>
#include <string>

namespace gl::catalog {

// Order matters, since albumFieldIndex returns positions in this table. A group shares its bytes
// with the depth 1 entries after it: CREATED covers 1124 to 1131, which CREATEDDATE and
// CREATEDTIME split into four bytes each. Adding up sizes must therefore skip groups. The last
// entry ends at 4301 + 5000 = 9301, the record size.
const std::array<AlbumField, kAlbumFieldCount> kAlbumFields{{
    {"TITLE", AlbumFieldType::String, 0, 100, 0},        {"LENDDATE", AlbumFieldType::String, 100, 20, 0},
    {"BUYPRICE", AlbumFieldType::Decimal, 120, 4, 0},    {"GIVENTO", AlbumFieldType::String, 124, 50, 0},
    {"DATEGIVEN", AlbumFieldType::String, 174, 20, 0},   {"CATEGORY", AlbumFieldType::String, 194, 80, 0},
    {"ARTIST", AlbumFieldType::String, 274, 80, 0},      {"LENTTO", AlbumFieldType::String, 354, 50, 0},
    {"LOCATION", AlbumFieldType::String, 404, 80, 0},    {"LENGTH", AlbumFieldType::String, 484, 25, 0},
    {"MEDIA", AlbumFieldType::String, 509, 80, 0},       {"VALUE", AlbumFieldType::Decimal, 589, 4, 0},
    {"LABEL", AlbumFieldType::String, 593, 50, 0},       {"COPYDATE", AlbumFieldType::String, 643, 50, 0},
    {"ENGINEER", AlbumFieldType::String, 693, 50, 0},    {"CUSTOM1", AlbumFieldType::String, 743, 50, 0},
    {"PRODUCER", AlbumFieldType::String, 793, 80, 0},    {"CUSTOM2", AlbumFieldType::String, 873, 50, 0},
    {"CONDITION", AlbumFieldType::String, 923, 80, 0},   {"GRAPHICFILE", AlbumFieldType::String, 1003, 120, 0},
    {"DELETED", AlbumFieldType::Byte, 1123, 1, 0},       {"CREATED", AlbumFieldType::Group, 1124, 8, 0},
    {"CREATEDDATE", AlbumFieldType::Long, 1124, 4, 1},   {"CREATEDTIME", AlbumFieldType::Long, 1128, 4, 1},
    {"CHANGED", AlbumFieldType::Group, 1132, 8, 0},      {"CHANGEDDATE", AlbumFieldType::Long, 1132, 4, 1},
    {"CHANGEDTIME", AlbumFieldType::Long, 1136, 4, 1},   {"ARTISTKEY", AlbumFieldType::String, 1140, 80, 0},
    {"TITLEKEY", AlbumFieldType::String, 1220, 50, 0},   {"LISTBYSTARS", AlbumFieldType::Byte, 1270, 1, 0},
    {"CONTENTS", AlbumFieldType::String, 1271, 3000, 0}, {"RATING", AlbumFieldType::String, 4271, 30, 0},
    {"SONGS", AlbumFieldType::String, 4301, 5000, 0},
}};

void AlbumRecord::clear() {
    auto raw = bytes();
    for (const AlbumField& field : kAlbumFields) {
        // The group's members follow as entries of their own and zero the same bytes.
        if (field.type == AlbumFieldType::Group) continue;
        const std::uint8_t fill = field.type == AlbumFieldType::String ? ' ' : 0;
        std::memset(raw.data() + field.offset, fill, field.size);
    }
}

void AlbumRecord::copyFrom(std::span<const std::uint8_t, kSize> source) {
    // The fixed span length makes the size part of the type, so none is checked here. The source
    // must not overlap this record, as memcpy requires.
    std::memcpy(bytes().data(), source.data(), kSize);
}

void AlbumRecord::copyTo(std::span<std::uint8_t, kSize> target) const {
    std::memcpy(target.data(), bytes().data(), kSize);
}

void AlbumRecord::BUILDKEYS() {
    const std::string title = TITLE.str();
    const std::string artist = ARTIST.str();
    TITLEKEY.set(title + " (" + artist + ")");
    ARTISTKEY.clear();
    // With no artist, ARTISTKEY stays cleared, while TITLEKEY still gets the empty brackets, as in
    // "Blue ()".
    if (!artist.empty()) ARTISTKEY.set(artist + " (" + title + ")");
}

int albumFieldIndex(std::string_view name) {
    for (std::size_t i = 0; i < kAlbumFields.size(); ++i) {
        const std::string_view candidate = kAlbumFields[i].name;
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (std::size_t j = 0; j < name.size() && same; ++j) {
            // Only the searched name is folded to upper case, so names in the table must be upper
            // case to be found.
            const char a = name[j] >= 'a' && name[j] <= 'z' ? static_cast<char>(name[j] - 32) : name[j];
            same = a == candidate[j];
        }
        if (same) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace gl::catalog

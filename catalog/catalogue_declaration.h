// The declaration of a catalogue file (and of the other files with the album
// record's layout): 33 fields in record order and the 22 keys. The key
// positions below are the key numbers every keyed operation takes.
#pragma once

#include <span>
#include <string_view>

#include "catalog/album_record.h"
#include "storage/file_declaration.h"

namespace gl::catalog {

// Key positions in declaration order (the stored key numbers).
enum AlbumKey : int {
    CREATEDKEY = 0,
    DELETEKEY,
    STARSKEY,
    GIVENTOKEY,
    DATEGIVENKEY,
    STARSKEYKEY,
    TITLEKEYKEY,
    ARTISTKEYKEY,
    LOCATIONKEY,
    MEDIAKEY,
    COPYDATEKEY,
    CATEGORYKEY,
    LENTTOKEY,
    CUSTOM2KEY,
    LENGTHKEY,
    PRODUCERKEY,
    ENGINEERKEY,
    LABELKEY,
    CUSTOM1KEY,
    CONDITIONKEY,
    RATINGKEY,
    VALUEKEY,
    kAlbumKeyCount
};

struct AlbumDeclarationOptions {
    std::string_view label;   // "SHELFWRIGHT", "SHELFWRIGHT1", "FILMCSV"
    std::string_view prefix;  // "MOV", "IN", "CSV"
    std::span<const char> nameVariable;
    AlbumRecord* buffer = nullptr;
    storage::FileKind* kind = nullptr;
    bool withKeys = true;  // the comma-delimited file declares none
    bool create = true;    // the CREATE attribute
};

storage::FileDeclaration makeAlbumDeclaration(const AlbumDeclarationOptions& options);

}  // namespace gl::catalog

// The album record: one fixed 9301-byte record of 33 entries, the layout of
// the catalogue file's data records, of the scratch copy CHG, of the second
// catalogue handle IN and of the comma-delimited record CSV. The struct is the
// stored layout itself (every member has alignment 1), so copying records is
// copying bytes, and the field table below describes the same layout for the
// file declaration, the interchange columns and Find.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "catalog/fixed_fields.h"

namespace gl::catalog {

struct AlbumRecord {
    Text<100> TITLE;
    Text<20> LENDDATE;  // date serial written in decimal digits, blank when not lent
    Decimal BUYPRICE;
    Text<50> GIVENTO;
    Text<20> DATEGIVEN;
    Text<80> CATEGORY;
    Text<80> ARTIST;
    Text<50> LENTTO;
    Text<80> LOCATION;
    Text<25> LENGTH;
    Text<80> MEDIA;
    Decimal VALUE;
    Text<50> LABEL;
    Text<50> COPYDATE;
    Text<50> ENGINEER;
    Text<50> CUSTOM1;
    Text<80> PRODUCER;
    Text<50> CUSTOM2;
    Text<80> CONDITION;
    Text<120> GRAPHICFILE;
    std::uint8_t DELETED;  // 0 live; 1 deleted, superseded, or a pending new entry
    Long CREATEDDATE;      // group CREATED
    Long CREATEDTIME;
    Long CHANGEDDATE;  // group CHANGED
    Long CHANGEDTIME;
    Text<80> ARTISTKEY;
    Text<50> TITLEKEY;
    std::uint8_t LISTBYSTARS;
    Text<3000> CONTENTS;
    Text<30> RATING;
    Text<5000> SONGS;

    static constexpr std::size_t kSize = 9301;

    // The two stamp groups as the 8 bytes they span.
    std::span<std::uint8_t, 8> CREATED() { return std::span<std::uint8_t, 8>(CREATEDDATE.bytes.data(), 8); }
    std::span<std::uint8_t, 8> CHANGED() { return std::span<std::uint8_t, 8>(CHANGEDDATE.bytes.data(), 8); }

    std::span<std::uint8_t, kSize> bytes() {
        return std::span<std::uint8_t, kSize>(reinterpret_cast<std::uint8_t*>(this), kSize);
    }
    std::span<const std::uint8_t, kSize> bytes() const {
        return std::span<const std::uint8_t, kSize>(reinterpret_cast<const std::uint8_t*>(this), kSize);
    }

    // Every text blank, every number zero.
    void clear();
    // Plain copy of all 9301 bytes.
    void copyFrom(std::span<const std::uint8_t, kSize> source);
    void copyTo(std::span<std::uint8_t, kSize> target) const;

    // Rebuilds TITLEKEY ("title (artist)", cut to 50) and ARTISTKEY
    // ("artist (title)", cut to 80; blank when the artist is blank).
    void BUILDKEYS();
};

static_assert(sizeof(AlbumRecord) == AlbumRecord::kSize);
static_assert(alignof(AlbumRecord) == 1);
static_assert(offsetof(AlbumRecord, TITLE) == 0);
static_assert(offsetof(AlbumRecord, LENDDATE) == 100);
static_assert(offsetof(AlbumRecord, BUYPRICE) == 120);
static_assert(offsetof(AlbumRecord, GIVENTO) == 124);
static_assert(offsetof(AlbumRecord, DATEGIVEN) == 174);
static_assert(offsetof(AlbumRecord, CATEGORY) == 194);
static_assert(offsetof(AlbumRecord, ARTIST) == 274);
static_assert(offsetof(AlbumRecord, LENTTO) == 354);
static_assert(offsetof(AlbumRecord, LOCATION) == 404);
static_assert(offsetof(AlbumRecord, LENGTH) == 484);
static_assert(offsetof(AlbumRecord, MEDIA) == 509);
static_assert(offsetof(AlbumRecord, VALUE) == 589);
static_assert(offsetof(AlbumRecord, LABEL) == 593);
static_assert(offsetof(AlbumRecord, COPYDATE) == 643);
static_assert(offsetof(AlbumRecord, ENGINEER) == 693);
static_assert(offsetof(AlbumRecord, CUSTOM1) == 743);
static_assert(offsetof(AlbumRecord, PRODUCER) == 793);
static_assert(offsetof(AlbumRecord, CUSTOM2) == 873);
static_assert(offsetof(AlbumRecord, CONDITION) == 923);
static_assert(offsetof(AlbumRecord, GRAPHICFILE) == 1003);
static_assert(offsetof(AlbumRecord, DELETED) == 1123);
static_assert(offsetof(AlbumRecord, CREATEDDATE) == 1124);
static_assert(offsetof(AlbumRecord, CREATEDTIME) == 1128);
static_assert(offsetof(AlbumRecord, CHANGEDDATE) == 1132);
static_assert(offsetof(AlbumRecord, CHANGEDTIME) == 1136);
static_assert(offsetof(AlbumRecord, ARTISTKEY) == 1140);
static_assert(offsetof(AlbumRecord, TITLEKEY) == 1220);
static_assert(offsetof(AlbumRecord, LISTBYSTARS) == 1270);
static_assert(offsetof(AlbumRecord, CONTENTS) == 1271);
static_assert(offsetof(AlbumRecord, RATING) == 4271);
static_assert(offsetof(AlbumRecord, SONGS) == 4301);

// Kinds of stored field, as far as the record needs to tell them apart.
enum class AlbumFieldType : std::uint8_t { String, Decimal, Byte, Long, Group };

// One of the 33 entries (groups included) in record order.
struct AlbumField {
    std::string_view name;  // without prefix, e.g. "TITLE"
    AlbumFieldType type;
    std::uint16_t offset;
    std::uint16_t size;
    int depth;  // 1 for the members of a group
};

inline constexpr std::size_t kAlbumFieldCount = 33;
extern const std::array<AlbumField, kAlbumFieldCount> kAlbumFields;

// Position (from 0) of a field by name without prefix, ignoring case; -1 when
// no field has that name.
int albumFieldIndex(std::string_view name);

}  // namespace gl::catalog

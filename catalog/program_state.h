// The state the program's procedures share: the album record buffers, the
// in-memory lists and the global values. One object per program run, passed
// to the procedures, so every test can start from a fresh one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/album_record.h"
#include "catalog/fixed_fields.h"
#include "catalog/queue.h"
#include "catalog/text_compare.h"

namespace gl::catalog {

// No sort text of its own: that of a find is only ever in TABQUEUE, and
// 150 bytes less per album is 15 MB less at 100,000 albums.
struct AllEntry {
    std::int32_t POINTER = 0;
    Text<150> STARKEY{};   // artist-first sort text
    Text<150> TITLEKEY{};  // title-first sort text
    std::uint8_t KEYTYPE = 0;
    Text<80> CATEGORY{};
};

// The orders of the browse lists that the lists watch: by title-first
// text, by artist-first text, by the sort text a find filled in.
enum ListOrder : std::size_t { kTitleOrder, kArtistOrder, kSortTextOrder };

// ALLQUEUE finds an album's entries by record number without a scan, and
// knows whether it is in title-first and in artist-first order.
template <>
struct BlockListTraits<AllEntry> {
    static constexpr std::size_t kOrders = 2;
    static std::int32_t locatorKey(const AllEntry& entry) { return entry.POINTER; }
    static bool outOfOrder(std::size_t order, const AllEntry& before, const AllEntry& after) {
        if (order == kArtistOrder) return compareText(after.STARKEY.raw(), before.STARKEY.raw()) < 0;
        return compareText(after.TITLEKEY.raw(), before.TITLEKEY.raw()) < 0;
    }
};

struct TabEntry {
    std::int32_t POINTER = 0;
    Text<150> SORTKEY{};
    Text<150> STARKEY{};
    Text<150> TITLEKEY{};
    std::uint8_t KEYTYPE = 0;
};

// TABQUEUE knows whether it is in each order its column may show.
template <>
struct BlockListTraits<TabEntry> {
    static constexpr std::size_t kOrders = 3;
    static bool outOfOrder(std::size_t order, const TabEntry& before, const TabEntry& after) {
        switch (order) {
        case kArtistOrder: return compareText(after.STARKEY.raw(), before.STARKEY.raw()) < 0;
        case kSortTextOrder: return compareText(after.SORTKEY.raw(), before.SORTKEY.raw()) < 0;
        default: return compareText(after.TITLEKEY.raw(), before.TITLEKEY.raw()) < 0;
        }
    }
};

struct UndoEntry {
    std::uint8_t ACTION = 0;
    Text<150> SORTKEY{};
    std::uint8_t KEYTYPE = 0;
    std::int32_t POINTER = 0;
    std::int32_t OLDPOINTER = 0;
};

struct CategoryEntry {
    Text<80> CATEGORY{};
};
struct ArtistEntry {
    Text<80> ARTIST{};
};
struct FieldEntry {
    Text<15> FIELD{};
};
struct CustomEntry {
    Text<150> QUEUEKEY{};
};

// The field of the shown list that ACT:SORTKEY refers to: the title-first
// text, the artist-first text, or the sort text a find filled in.
enum class ActColumn : std::uint8_t { TITLEKEY, STARKEY, SORTKEY };

// Number of renamable field captions.
inline constexpr int kCaptionCount = 18;

struct ProgramState {
    ProgramState();

    // Record buffers: the catalogue's, the scratch copy, the copy as last read.
    AlbumRecord MOV{};
    AlbumRecord CHG{};
    std::array<std::uint8_t, AlbumRecord::kSize> CURRENTRECORD{};

    Queue<AllEntry> ALLQUEUE;
    Queue<TabEntry> TABQUEUE;
    Queue<UndoEntry> UNDOQUEUE;
    Queue<CategoryEntry> CATEGORYQUEUE;
    Queue<ArtistEntry> ARTISTQUEUE;
    Queue<FieldEntry> FIELDQUEUE;
    Queue<CustomEntry> CUSTOMQUEUE;
    bool ACTQUEUEISTAB = false;                 // which list ACTQUEUE refers to
    ActColumn ACTCOLUMN = ActColumn::TITLEKEY;  // which of its fields ACT:SORTKEY is

    Text<100> SHELFWRIGHTFILE{};
    // The last OPENSHELFWRIGHT found the catalogue held by another program.
    bool SHELFWRIGHTINUSE = false;
    // What kept the last OPENSHELFWRIGHT from opening the catalogue, in words
    // (code-page text); empty when it opened or another program holds it.
    std::string SHELFWRIGHTPROBLEM;
    Text<100> CHANGEFILE{};
    Text<40> TITLESTRING{};
    Text<100> CURRENTSORTKEY{};
    Text<100> NEWSORTKEY{};
    Text<80> CURRENTTEXT{};
    std::int32_t CURRENTPOINTER = 0;
    std::uint8_t CURRENTKEYTYPE = 0;
    std::int16_t CURRENTTAB = 0;  // the tab whose albums the list shows
    // What the main window shows selected: the album list's row (0: none)
    // and the sheet's tab (by number; tab i + 1 is the one after tab i).
    std::int32_t SELECTEDROW = 0;
    std::int16_t SELECTEDTAB = 0;
    // The label of the find tab while there is one.
    std::string FINDTABTEXT;
    std::int32_t LETTER = 0;
    std::int32_t PENDINGADD = 0;
    std::int16_t PENDINGFIND = 0;
    std::uint8_t RECORDCHANGED = 0;
    Text<30> FINDSTRING{};
    std::uint8_t IGNORECASE = 0;
    std::uint8_t LISTBYSTARS = 0;
    std::int32_t TOTALENTRIES = 0;

    // Captions: current, default, and as shown ("caption:"). Slot 10 is wider.
    std::array<std::string, kCaptionCount + 1> FIELD{};
    std::array<std::string, kCaptionCount + 1> DEF{};
    std::array<std::string, kCaptionCount + 1> FC{};

    std::int32_t IWIDTH = 0;
    std::int32_t IHEIGHT = 0;
    std::int32_t GLOBALREQUEST = 0;
    std::int32_t GLOBALRESPONSE = 0;
    std::int32_t VCRREQUEST = 0;

    // The record numbers each import into the open catalogue added, for its
    // undo entry (whose POINTER is the position here).
    std::vector<std::vector<std::int32_t>> IMPORTEDALBUMS;

    // The catalogue the UNDOQUEUE entries were made in (its path and header
    // stamp, as undo_commands.h forms it); empty while the list is empty.
    std::string UNDOCATALOGUE;
};

// Widths of the caption slots: 9 characters, 15 for slot 10.
constexpr std::size_t captionWidth(int slot) { return slot == 10 ? 15 : 9; }

}  // namespace gl::catalog

// Bringing a collection in from elsewhere: a Discogs collection export or any
// spreadsheet's delimited file with a header row. The columns are mapped to
// album fields (Discogs by its fixed columns, a spreadsheet by guesses from
// its header that the user may change), each row becomes an album, and rows
// that look like albums already there (same title and artist ignoring case,
// accents and a leading "The") can be left out. Nothing is written until the
// plan has been looked at; writing goes into a new catalogue (beside the
// target, renamed over it when complete) or into an open one, 500 albums a
// transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/album_record.h"
#include "interchange/delimited_text.h"
#include "platform/os/date_serial.h"
#include "platform/os/os_file.h"
#include "storage/file_kind.h"
#include "storage/file_ops.h"

namespace gl::interchange {

enum class ImportFormat { Discogs, Spreadsheet };

// The album field a column fills: an index into catalog::kAlbumFields, or
// kSkipColumn.
inline constexpr int kSkipColumn = -1;
using ColumnMap = std::vector<int>;

// The fields a column can be mapped to, by their names (TITLE, ARTIST, ...,
// CONTENTS for the notes, SONGS for the song list).
const std::vector<int>& mappableFields();
// A field by its name or a common word for it ("notes", "tracks"), ignoring
// case; none when nothing matches.
std::optional<int> fieldByName(std::string_view name);
// The field a header suggests: title, album -> TITLE; artist, band -> ARTIST;
// year, released -> COPYDATE; genre, category, folder -> CATEGORY; format,
// media -> MEDIA; price, paid -> BUYPRICE; notes, comments -> CONTENTS;
// tracks, songs, tracklist -> SONGS; location, shelf -> LOCATION; ...
int guessField(std::string_view header);
ColumnMap guessColumns(const std::vector<std::string>& header);
// Applies "COLUMN=FIELD" (a column by its header, ignoring case, or its number
// from 1; FIELD a field name or "skip"); false with the problem otherwise.
bool applyMapping(ColumnMap& map, const std::vector<std::string>& header, std::string_view mapping,
                  std::string& problem);

// The text two albums must share to count as the same: title and artist with
// case and accents folded, a leading "The " dropped and runs of blanks as one.
std::string duplicateKey(std::string_view title, std::string_view artist);

// One row made into an album (blank title: the row holds no album).
void albumOfRow(ImportFormat format, const std::vector<std::string>& header, const ColumnMap& map, const TextRow& row,
                os::Stamp now, catalog::AlbumRecord& album);

// What an import would do, before anything is written.
struct ImportPlan {
    std::size_t rows = 0;
    std::size_t albums = 0;               // rows that become albums
    std::size_t duplicates = 0;           // of those, like an album already there (or earlier in the file)
    std::vector<std::size_t> emptyLines;  // rows without a title
    std::vector<bool> duplicateRow;       // per row
};
ImportPlan planImport(const DelimitedText& text, ImportFormat format, const ColumnMap& map,
                      const std::set<std::string>& existingKeys);

// The duplicate keys of the listed albums of an open catalogue (0, or the
// error code of the read that failed).
[[nodiscard]] int listedAlbumKeys(storage::FileOps& ops, storage::FileDeclaration& file,
                                  const catalog::AlbumRecord& buffer, std::set<std::string>& keys);

struct ImportWrite {
    std::size_t written = 0;
    int errorCode = 0;  // 0 when everything was written
};
using ImportProgress = std::function<void(std::size_t written)>;

// Writes the planned albums into a new catalogue at `target` (an existing
// file is replaced only when complete; the caller has asked first).
ImportWrite writeNewCatalogue(storage::FileOps& ops, storage::FileKind& kind, const os::FileSystem& files,
                              const std::string& target, const DelimitedText& text, ImportFormat format,
                              const ColumnMap& map, const ImportPlan& plan, bool skipDuplicates,
                              const ImportProgress& progress = {});
// Adds the planned albums to the open catalogue, 500 a transaction; the
// record numbers added are appended to `added` (for undo).
inline constexpr std::size_t kImportBatch = 500;
ImportWrite addToCatalogue(storage::FileOps& ops, storage::FileDeclaration& file, catalog::AlbumRecord& buffer,
                           const DelimitedText& text, ImportFormat format, const ColumnMap& map, const ImportPlan& plan,
                           bool skipDuplicates, std::vector<std::int32_t>& added, const ImportProgress& progress = {});

}  // namespace gl::interchange

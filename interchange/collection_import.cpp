/*
 * Turns the rows of a parsed delimited file into album records and stores them. A column map,
 * guessed from the header and changed by user mappings, steers a spreadsheet's rows, while a
 * Discogs export is read by its column names. Planning builds each album in a scratch record to
 * count albums, untitled rows and duplicates. Writing builds the albums again, so the plan must
 * come from the same text, format and map. Both writers share one loop and differ in how a record
 * is stored: appended to a temporary file that then replaces the target, or added to the open
 * catalogue in transactions.
 */
#include "interchange/collection_import.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "catalog/catalogue_declaration.h"
#include "catalog/catalogue_scan.h"
#include "interchange/conversion.h"
#include "interchange/csv_format.h"
#include "platform/code_page.h"

namespace gl::interchange {

namespace {

using catalog::AlbumFieldType;
using catalog::AlbumRecord;
using catalog::kAlbumFields;

// Works byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes above 127 can be.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result points into the caller's text, so that text must outlive it. Text of blanks alone
// gives an empty view without a data pointer.
std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

int field(std::string_view name) { return catalog::albumFieldIndex(name); }

// Words of headers and of --map, with the field each stands for.
struct Alias {
    const char* word;
    const char* field;
};
// The order matters to guessField, which takes the first word found in a header: "Genre Notes"
// goes to CATEGORY because "genre" stands above "notes". The words must be lower case, since they
// are compared with lowered text.
constexpr Alias kAliases[] = {
    {"title", "TITLE"},       {"album", "TITLE"},         {"artist", "ARTIST"},         {"band", "ARTIST"},
    {"year", "COPYDATE"},     {"released", "COPYDATE"},   {"release date", "COPYDATE"}, {"copyright", "COPYDATE"},
    {"genre", "CATEGORY"},    {"category", "CATEGORY"},   {"folder", "CATEGORY"},       {"style", "CATEGORY"},
    {"format", "MEDIA"},      {"media", "MEDIA"},         {"label", "LABEL"},           {"price", "BUYPRICE"},
    {"paid", "BUYPRICE"},     {"buy price", "BUYPRICE"},  {"value", "VALUE"},           {"worth", "VALUE"},
    {"notes", "CONTENTS"},    {"comments", "CONTENTS"},   {"review", "CONTENTS"},       {"tracks", "SONGS"},
    {"songs", "SONGS"},       {"tracklist", "SONGS"},     {"location", "LOCATION"},     {"shelf", "LOCATION"},
    {"rating", "RATING"},     {"length", "LENGTH"},       {"duration", "LENGTH"},       {"producer", "PRODUCER"},
    {"engineer", "ENGINEER"}, {"condition", "CONDITION"}, {"lent to", "LENTTO"},        {"borrower", "LENTTO"},
};

// A header's word (its text lowered, blanks and marks around it dropped).
std::string headerWord(std::string_view header) {
    // Marks are taken off the end one at a time, so "Price ($)" becomes "price". A header made of
    // marks alone becomes empty, and guessField skips it.
    std::string word = lowered(trimmed(header));
    while (!word.empty() && !std::isalnum(static_cast<unsigned char>(word.back()))) word.pop_back();
    return word;
}

// Fills a fixed-width field in place: longer text is cut at the field's size, shorter text is
// padded with blanks, and no terminator is written. The index must be a real field, never
// kSkipColumn.
void setText(AlbumRecord& album, int index, std::string_view text) {
    const catalog::AlbumField& f = kAlbumFields[static_cast<std::size_t>(index)];
    char* at = reinterpret_cast<char*>(album.bytes().data()) + f.offset;
    const std::size_t n = std::min<std::size_t>(text.size(), f.size);
    if (n != 0) std::memcpy(at, text.data(), n);  // an empty view may have no data pointer
    std::memset(at + n, ' ', f.size - n);
}

// "12.50", "$12.50", "12,50", "1,234.56", "-5" as hundredths.
std::int64_t moneyOf(std::string_view text) {
    std::string digits;
    for (const char c : trimmed(text)) {
        if (c != '$' && c != ' ' && c != '\x80') digits += c;
    }
    // A last comma counts as the decimal sign only when there is no point and at most two
    // characters follow it. "12,50" has two and becomes "12.50"; "1,234" has three, so its comma
    // separates thousands.
    const std::size_t comma = digits.rfind(',');
    const bool decimalComma =
        comma != std::string::npos && digits.find('.') == std::string::npos && digits.size() - comma - 1 <= 2;
    if (decimalComma) {
        digits[comma] = '.';
    }
    // The commas still left separate thousands: "1,234,50" is "1,234.50" by now and ends as
    // "1234.50".
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    return parseCsvHundredths(digits);
}

// Only decimal and string fields are filled; for a field of another type the text is ignored and
// the record stays as it was.
void setField(AlbumRecord& album, int index, std::string_view text) {
    const catalog::AlbumField& f = kAlbumFields[static_cast<std::size_t>(index)];
    if (f.type == AlbumFieldType::Decimal) {
        auto* decimal = reinterpret_cast<catalog::Decimal*>(album.bytes().data() + f.offset);
        decimal->setHundredths(moneyOf(text));
    } else if (f.type == AlbumFieldType::String) {
        setText(album, index, trimmed(text));
    }
}

// "2021-03-04 12:34:56" (Discogs' Date Added) as a stamp; none when unreadable.
std::optional<os::Stamp> stampOf(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // sscanf needs a terminated string, which a view doesn't promise, hence the copy.
    const std::string s(trimmed(text));
    const int got = std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second);
    // The three date parts are required, the time is not: "2021-03-04" alone gives midnight,
    // because the time parts keep their zeros.
    if (got < 3) return std::nullopt;
    const auto date = os::checkedDateSerial(year, month, day);
    if (!date || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return os::Stamp{*date, os::timeSerial({hour, minute, second, 0})};
}

// Discogs' artist disambiguation: "Laufey (2)" is "Laufey".
std::string_view withoutDisambiguation(std::string_view artist) {
    artist = trimmed(artist);
    const std::size_t open = artist.rfind(" (");
    // The search result is tested first, so back() is never called on an empty name: empty text
    // holds no " (".
    if (open == std::string_view::npos || artist.back() != ')') return artist;
    // For "Laufey (2)" open is 6 and the size 10, so this takes 10 - 6 - 3 = 1 character from
    // position 8, the "2". Only digits count as a number: "Name (Live)" and "Name ()" are returned
    // whole.
    const std::string_view number = artist.substr(open + 2, artist.size() - open - 3);
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return artist;
    return artist.substr(0, open);
}

// The column of a header name, or -1.
int columnOf(const std::vector<std::string>& header, std::string_view name) {
    // Ignores case but compares whole names, because the four-iterator std::equal also requires
    // equal lengths. When two columns share a name, the first one is found.
    const auto sameLetter = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view column = trimmed(header[i]);
        if (std::equal(column.begin(), column.end(), name.begin(), name.end(), sameLetter)) return static_cast<int>(i);
    }
    return -1;
}

// A column the header lacks (-1) and a row too short to reach it both read as empty, so callers
// need no checks of their own. The view points into the row.
std::string_view cell(const TextRow& row, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= row.fields.size()) return {};
    return trimmed(row.fields[static_cast<std::size_t>(column)]);
}

// The columns of a Discogs export, found by name once per header.
struct DiscogsColumns {
    explicit DiscogsColumns(const std::vector<std::string>& header)
        : title(columnOf(header, "Title")),
          artist(columnOf(header, "Artist")),
          label(columnOf(header, "Label")),
          catalogNumber(columnOf(header, "Catalog#")),
          format(columnOf(header, "Format")),
          released(columnOf(header, "Released")),
          rating(columnOf(header, "Rating")),
          folder(columnOf(header, "CollectionFolder")),
          mediaCondition(columnOf(header, "Collection Media Condition")),
          sleeveCondition(columnOf(header, "Collection Sleeve Condition")),
          notes(columnOf(header, "Collection Notes")),
          releaseId(columnOf(header, "release_id")),
          added(columnOf(header, "Date Added")) {}
    int title, artist, label, catalogNumber, format, released, rating, folder, mediaCondition, sleeveCondition, notes,
        releaseId, added;
};

// Expects a record that albumOf has already cleared and stamped: a rating, folder or date that
// can't be used is simply not set, which leaves the value from there.
void discogsAlbum(const DiscogsColumns& columns, const TextRow& row, AlbumRecord& album) {
    const auto at = [&](int column) { return cell(row, column); };
    album.TITLE.set(at(columns.title));
    album.ARTIST.set(withoutDisambiguation(at(columns.artist)));
    album.LABEL.set(at(columns.label));
    album.CUSTOM1.set(at(columns.catalogNumber));
    album.MEDIA.set(at(columns.format));
    // A year of "0" is stored as blank instead of as a year.
    album.COPYDATE.set(at(columns.released) == "0" ? std::string_view() : at(columns.released));
    const std::string_view rating = at(columns.rating);
    // The rating is stored as stars: "4" becomes "****". Anything but a single digit from 1 to 5
    // leaves the field blank.
    if (rating.size() == 1 && rating[0] >= '1' && rating[0] <= '5') album.RATING.set(std::string(rating[0] - '0', '*'));
    // These two folder names say nothing about the album, so they don't become a category. The
    // test ignores case, but the stored name keeps its own spelling.
    const std::string folder = lowered(at(columns.folder));
    if (folder != "uncategorized" && folder != "all") album.CATEGORY.set(at(columns.folder));
    const std::string_view media = at(columns.mediaCondition);
    const std::string_view sleeve = at(columns.sleeveCondition);
    std::string condition;
    if (!media.empty()) condition = "Media: " + std::string(media);
    // The separator appears only when both parts exist: "Media: Mint / Sleeve: Good", or just
    // "Sleeve: Good".
    if (!sleeve.empty()) condition += (condition.empty() ? "" : " / ") + std::string("Sleeve: ") + std::string(sleeve);
    album.CONDITION.set(condition);
    std::string notes(at(columns.notes));
    if (!at(columns.releaseId).empty())
        notes += (notes.empty() ? "" : "\r\n") + std::string("Discogs release ") + std::string(at(columns.releaseId));
    album.CONTENTS.set(notes);
    // A readable date replaces the import time in both the created and the changed stamps;
    // otherwise the import time stays.
    if (const auto added = stampOf(at(columns.added))) {
        album.CREATEDDATE.set(added->date);
        album.CREATEDTIME.set(added->time);
        album.CHANGEDDATE.set(added->date);
        album.CHANGEDTIME.set(added->time);
    }
}

// Rows made into albums, the header's columns looked up once.
class RowReader {
public:
    // The Discogs columns are looked up for either format, but albumOf uses them only for Discogs.
    // The map is kept by reference and must outlive the reader.
    RowReader(ImportFormat format, const std::vector<std::string>& header, const ColumnMap& map)
        : m_format(format), m_discogs(header), m_map(map) {}

    void albumOf(const TextRow& row, os::Stamp now, AlbumRecord& album) const {
        // Callers reuse one record for all rows, so without this a field the row doesn't fill
        // would keep the previous album's value.
        album.clear();
        album.CREATEDDATE.set(now.date);
        album.CREATEDTIME.set(now.time);
        album.CHANGEDDATE.set(now.date);
        album.CHANGEDTIME.set(now.time);
        if (m_format == ImportFormat::Discogs) {
            discogsAlbum(m_discogs, row, album);
        } else {
            // Stops at the shorter of map and row: surplus cells are ignored, and missing cells
            // leave their fields blank.
            for (std::size_t column = 0; column < m_map.size() && column < row.fields.size(); ++column) {
                if (m_map[column] != kSkipColumn) setField(album, m_map[column], row.fields[column]);
            }
        }
        album.BUILDKEYS();
    }

private:
    ImportFormat m_format;
    DiscogsColumns m_discogs;
    const ColumnMap& m_map;
};

// The write callback takes no record: it stores what stands in album, which must therefore be the
// record buffer of the file it writes to. The first error ends the loop, and written then counts
// the rows before it.
template <typename Write>
ImportWrite writePlanned(const DelimitedText& text, ImportFormat format, const ColumnMap& map, const ImportPlan& plan,
                         bool skipDuplicates, AlbumRecord& album, const ImportProgress& progress, const Write& write) {
    ImportWrite result;
    // Read once, so the albums of one import share a stamp unless their row brings its own date.
    const os::Stamp now = os::nowStamp();
    const RowReader reader(format, text.header, map);
    for (std::size_t i = 0; i < text.rows.size(); ++i) {
        if (skipDuplicates && plan.duplicateRow[i]) continue;
        reader.albumOf(text.rows[i], now, album);
        // The plan flags duplicates per row but not untitled rows, so the title is tested again
        // here.
        if (album.TITLE.blank()) continue;
        result.errorCode = write();
        if (result.errorCode != 0) return result;
        ++result.written;
        if (progress && result.written % 1000 == 0) progress(result.written);
    }
    return result;
}

}  // namespace

const std::vector<int>& mappableFields() {
    static const std::vector<int> fields = [] {
        std::vector<int> out;
        for (const char* name :
             {"TITLE", "ARTIST", "CATEGORY", "LOCATION", "MEDIA", "RATING", "LENGTH", "VALUE", "LABEL", "COPYDATE",
              "ENGINEER", "PRODUCER", "CONDITION", "BUYPRICE", "LENTTO", "CUSTOM1", "CUSTOM2", "CONTENTS", "SONGS"}) {
            out.push_back(field(name));
        }
        return out;
    }();
    return fields;
}

// Field names are tried before the common words, and only mappable fields are found by name. The
// text goes through headerWord, so "Notes:" matches "notes" and gives CONTENTS.
std::optional<int> fieldByName(std::string_view name) {
    const std::string word = headerWord(name);
    for (const int index : mappableFields()) {
        if (lowered(kAlbumFields[static_cast<std::size_t>(index)].name) == word) return index;
    }
    for (const Alias& alias : kAliases) {
        if (word == alias.word) return field(alias.field);
    }
    return std::nullopt;
}

int guessField(std::string_view header) {
    const std::string word = headerWord(header);
    if (word.empty()) return kSkipColumn;
    if (const auto exact = fieldByName(word)) return *exact;
    // "Album Title", "Purchase Price", "Track List": the first alias the header holds.
    for (const Alias& alias : kAliases) {
        if (word.find(alias.word) != std::string::npos) return field(alias.field);
    }
    return kSkipColumn;
}

// The map gets one entry per header column, skipped ones included; applyMapping relies on this
// when it indexes the map by column. With the headers "Title" and "Album", the first gets TITLE
// and the second is skipped.
ColumnMap guessColumns(const std::vector<std::string>& header) {
    ColumnMap map;
    std::set<int> taken;
    for (const std::string& name : header) {
        int guess = guessField(name);
        // Two columns never fill one field: the first keeps it.
        if (guess != kSkipColumn && !taken.insert(guess).second) guess = kSkipColumn;
        map.push_back(guess);
    }
    return map;
}

bool applyMapping(ColumnMap& map, const std::vector<std::string>& header, std::string_view mapping,
                  std::string& problem) {
    // Splits at the last equals sign, so a column name may contain one: "A=B=TITLE" maps the
    // column "A=B".
    const std::size_t equals = mapping.rfind('=');
    if (equals == std::string_view::npos) {
        problem = "--map wants a column, an equals sign and a field (Album=TITLE), not " + std::string(mapping);
        return false;
    }
    const std::string_view columnName = trimmed(mapping.substr(0, equals));
    const std::string_view fieldName = trimmed(mapping.substr(equals + 1));
    int column = columnOf(header, columnName);
    // A number is tried only when no header has that text, so a column headed "2020" is found by
    // name. "3" becomes index 2, and "0" becomes -1, which the range check below rejects.
    if (column < 0 && !columnName.empty() &&
        std::all_of(columnName.begin(), columnName.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        column = std::atoi(std::string(columnName).c_str()) - 1;
    }
    if (column < 0 || static_cast<std::size_t>(column) >= header.size()) {
        problem = "no column named " + std::string(columnName);
        return false;
    }
    if (lowered(fieldName) == "skip") {
        map[static_cast<std::size_t>(column)] = kSkipColumn;
        return true;
    }
    const auto target = fieldByName(fieldName);
    if (!target) {
        problem = "no field named " + std::string(fieldName);
        return false;
    }
    // Takes the field away from the column that had it, so that no two columns fill one field.
    // This must come before the assignment, or it would clear the new entry as well.
    for (int& other : map) {
        if (other == *target) other = kSkipColumn;
    }
    map[static_cast<std::size_t>(column)] = *target;
    return true;
}

std::string duplicateKey(std::string_view title, std::string_view artist) {
    const auto fold = [](std::string_view text) {
        std::string out;
        for (const char c : trimmed(text)) {
            const char letter = platform::baseLetterOfCodePage(c);
            const char folded = letter != 0 ? letter : platform::upperOfCodePage(c);
            // Drops leading blanks and all but one of a run, then the loop below removes the last
            // one, so the blank padding of stored fields doesn't count.
            if (folded == ' ' && (out.empty() || out.back() == ' ')) continue;
            out += folded;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // Comes after folding, so any spelling of the article matches: "The  Wall " ends as
        // "WALL". A title that is just "The" has no blank after it and is kept.
        if (out.rfind("THE ", 0) == 0) out.erase(0, 4);
        return out;
    };
    // The separator keeps title and artist apart; without it "AB" by "C" and "A" by "BC" would
    // share a key.
    return fold(title) + '\x1f' + fold(artist);
}

// Looks up the header's columns on each call, so it suits single rows; the loops in planImport and
// writePlanned keep one reader instead.
void albumOfRow(ImportFormat format, const std::vector<std::string>& header, const ColumnMap& map, const TextRow& row,
                os::Stamp now, AlbumRecord& album) {
    RowReader(format, header, map).albumOf(row, now, album);
}

ImportPlan planImport(const DelimitedText& text, ImportFormat format, const ColumnMap& map,
                      const std::set<std::string>& existingKeys) {
    ImportPlan plan;
    plan.rows = text.rows.size();
    plan.duplicateRow.assign(text.rows.size(), false);
    // A copy, so the caller's keys stay unchanged while the rows of this file are added and
    // compared with each other too.
    std::set<std::string> seen = existingKeys;
    AlbumRecord album;
    // An empty stamp will do, since the albums built here are thrown away and their dates play no
    // part in the keys.
    const os::Stamp now{};
    const RowReader reader(format, text.header, map);
    for (std::size_t i = 0; i < text.rows.size(); ++i) {
        reader.albumOf(text.rows[i], now, album);
        if (album.TITLE.blank()) {
            plan.emptyLines.push_back(text.rows[i].line);
            continue;
        }
        ++plan.albums;
        // The key is made from the record, not the cell, so cut or cleaned text compares like that
        // of stored albums. With no existing keys, "Abbey Road" by "The Beatles" followed by
        // "ABBEY ROAD" by "Beatles" gives two albums, one of them a duplicate.
        if (!seen.insert(duplicateKey(album.TITLE.raw(), album.ARTIST.raw())).second) {
            plan.duplicateRow[i] = true;
            ++plan.duplicates;
        }
    }
    return plan;
}

// Adds to keys without emptying it first, so keys gathered before a failed read remain in the set.
int listedAlbumKeys(storage::FileOps& ops, storage::FileDeclaration& file, const AlbumRecord& buffer,
                    std::set<std::string>& keys) {
    return catalog::forEachListedAlbum(ops, file, buffer, [&keys](std::int32_t, const AlbumRecord& album) {
        keys.insert(duplicateKey(album.TITLE.raw(), album.ARTIST.raw()));
    });
}

ImportWrite writeNewCatalogue(storage::FileOps& ops, storage::FileKind& kind, const os::FileSystem& files,
                              const std::string& target, const DelimitedText& text, ImportFormat format,
                              const ColumnMap& map, const ImportPlan& plan, bool skipDuplicates,
                              const ImportProgress& progress) {
    // Declared before the file, so it is destroyed after it. The target is replaced only by
    // finish() at the end; each earlier return leaves it as it was.
    os::FileReplacement replacement(files);
    if (const os::OsStatus begun = replacement.begin(target); !begun.isOk()) return {0, begun.code()};
    catalog::Text<kConversionPathWidth> name{};
    name.set(replacement.temporaryPath());
    AlbumRecord album;
    storage::FileDeclaration file = catalog::makeAlbumDeclaration(
        {"SHELFWRIGHT1", "IN", std::span<const char>(name.bytes), &album, &kind, true, true});
    const auto failed = [&](std::size_t written) {
        // Must be read before CLOSE, which is a file operation too and could change the code.
        const int code = ops.ERRORCODE();
        // The failure reported is the one above; the temporary file goes.
        if (file.state & storage::kOpen) (void)ops.CLOSE(file);
        return ImportWrite{written, code};
    };
    if (ops.CREATE(file) != 0 || ops.OPEN(file, storage::kProgramOpenMode) != 0) return failed(0);
    // Streaming only defers commits to the flush below.
    (void)ops.STREAM(file);
    // The header record comes first: blank but for its stamps.
    const os::Stamp now = os::nowStamp();
    album.clear();
    // Undo tells catalogues at the same path apart by this creation stamp, so the header record
    // must carry it.
    album.CREATEDDATE.set(now.date);
    album.CREATEDTIME.set(now.time);
    album.CHANGEDDATE.set(now.date);
    album.CHANGEDTIME.set(now.time);
    if (ops.APPEND(file) != 0) return failed(0);
    ImportWrite result = writePlanned(text, format, map, plan, skipDuplicates, album, progress,
                                      [&ops, &file] { return ops.APPEND(file); });
    if (result.errorCode != 0) return failed(result.written);
    if (ops.FLUSH(file) != 0 || ops.BUILD(file) != 0) return failed(result.written);
    // The file must be closed before finish() puts it in place. From here on a failure can come
    // with a written count above zero although the target was not replaced, so callers must go by
    // errorCode.
    if (ops.CLOSE(file) != 0) return failed(result.written);
    if (const os::OsStatus finished = replacement.finish(); !finished.isOk()) return {result.written, finished.code()};
    return result;
}

ImportWrite addToCatalogue(storage::FileOps& ops, storage::FileDeclaration& file, AlbumRecord& buffer,
                           const DelimitedText& text, ImportFormat format, const ColumnMap& map, const ImportPlan& plan,
                           bool skipDuplicates, std::vector<std::int32_t>& added, const ImportProgress& progress) {
    // The caller's list may already hold entries; they are neither counted nor removed here.
    const std::size_t before = added.size();
    std::size_t committed = before;
    std::size_t inBatch = 0;
    // A batch that fails is rolled back whole: its albums are not there.
    const auto fail = [&ops]() {
        const int code = ops.ERRORCODE();
        // The failure returned is the batch's; the rollback drops what it
        // had cached, and the file keeps its last commit anyway.
        (void)ops.ROLLBACK();
        return code;
    };
    const auto commitBatch = [&]() -> int {
        if (ops.COMMIT() != 0) return fail();
        committed = added.size();
        inBatch = 0;
        return 0;
    };
    const auto write = [&]() -> int {
        if (inBatch == 0) {
            // A failure here needs no rollback, as the batch's transaction hasn't begun.
            if (ops.LOGOUT(1, {&file}) != 0) return ops.ERRORCODE();
        }
        if (ops.ADD(file) != 0) return fail();
        // Noted before the commit, so these numbers are provisional until commitBatch moves
        // committed past them.
        added.push_back(ops.POINTER(file));
        return ++inBatch == kImportBatch ? commitBatch() : 0;
    };
    ImportWrite result = writePlanned(text, format, map, plan, skipDuplicates, buffer, progress, write);
    // Commits the last, partly filled batch: 1200 albums are committed at 500 and 1000, and the
    // remaining 200 here.
    if (result.errorCode == 0 && inBatch != 0) result.errorCode = commitBatch();
    // Drops the record numbers of the batch that was rolled back, so undo isn't given albums that
    // don't exist. A failure at album 1100 leaves 1000 numbers.
    if (result.errorCode != 0) added.resize(committed);
    // Replaces the loop's own count, which includes albums of a batch that was rolled back later.
    result.written = committed - before;
    return result;
}

}  // namespace gl::interchange

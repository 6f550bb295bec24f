// Collections from other programs: Discogs exports and spreadsheet files
// written by hand, read into albums (mapping, code page, the duplicate rule),
// planned without writing, then written into a new catalogue and into an
// existing one and read back.
#include <gtest/gtest.h>

#include "catalog/catalogue_declaration.h"
#include "catalog/catalogue_scan.h"
#include "interchange/collection_import.h"
#include "interchange/delimited_text.h"
#include "platform/os/os_file.h"
#include "storage/tps_kind.h"
#include "storage/tps_table.h"
#include "tests/support/temp_dir.h"

namespace gl::interchange {
namespace {

using catalog::AlbumRecord;

// Rows in the Discogs tests must give their fields in this order, fourteen in all. The text has no
// line end, so a test adds CR LF or LF itself.
const std::string kDiscogsHeader =
    "Catalog#,Artist,Title,Label,Format,Rating,Released,release_id,CollectionFolder,Date Added,"
    "Collection Media Condition,Collection Sleeve Condition,Collection Notes,Shelf Spot";

// Guesses the column map once from the header and applies it to each row. Rows whose title ends up
// blank are dropped, so an index into the result counts kept albums, not lines of the file.
std::vector<AlbumRecord> albumsOf(const DelimitedText& text, ImportFormat format) {
    const ColumnMap map = guessColumns(text.header);
    std::vector<AlbumRecord> out;
    for (const TextRow& row : text.rows) {
        AlbumRecord album;
        // The same stamp for each row keeps the results independent of the clock. Where a Discogs
        // row has its own Date Added, the tests below expect that date instead.
        albumOfRow(format, text.header, map, row, os::Stamp{80000, 1}, album);
        if (!album.TITLE.blank()) out.push_back(album);
    }
    return out;
}

TEST(DiscogsImport, MapsEveryColumnAsACollectorExpects) {
    // UTF-8 with a byte-order mark, CR LF, a quoted comma and a line break in
    // the notes, an empty rating, a custom column, an artist suffix.
    const std::string file =
        "\xEF\xBB\xBF" + kDiscogsHeader + "\r\n" +
        "XL-1,Laufey (2),Bewitched,AWAL,\"Vinyl, LP\",4,2023,123456,Jazz,2024-01-05 10:11:12,"
        "Near Mint (NM or M-),Very Good Plus (VG+),\"Signed, with \"\"poster\"\"\nsecond line\",A3\r\n" +
        "B-2,Bj\xC3\xB6rk,Homog\xC3\xA9nic,One Little Indian,CD,,1997,9876,Uncategorized,"
        "2023-12-01 09:00:00,,,,\r\n";
    const DelimitedText text = readDelimitedText(file);
    EXPECT_EQ(text.encoding, TextEncoding::Utf8);
    const std::vector<AlbumRecord> albums = albumsOf(text, ImportFormat::Discogs);
    // Must be an ASSERT: the references below index both albums and would run past the end of a
    // shorter vector.
    ASSERT_EQ(albums.size(), 2u);
    const AlbumRecord& a = albums[0];
    EXPECT_EQ(a.TITLE.str(), "Bewitched");
    EXPECT_EQ(a.ARTIST.str(), "Laufey");
    EXPECT_EQ(a.LABEL.str(), "AWAL");
    EXPECT_EQ(a.CUSTOM1.str(), "XL-1");
    EXPECT_EQ(a.MEDIA.str(), "Vinyl, LP");
    EXPECT_EQ(a.COPYDATE.str(), "2023");
    // The rating column holds the digit 4, which becomes four stars. The empty rating of the
    // second row leaves the field blank.
    EXPECT_EQ(a.RATING.str(), "****");
    EXPECT_EQ(a.CATEGORY.str(), "Jazz");
    // Two columns are joined into one field with a label before each part; the second album leaves
    // both empty.
    EXPECT_EQ(a.CONDITION.str(), "Media: Near Mint (NM or M-) / Sleeve: Very Good Plus (VG+)");
    // The doubled quotes inside the quoted field become single ones and its bare LF stays as it
    // was. The release number follows after a CR LF, so the notes can hold both kinds of line
    // break.
    EXPECT_EQ(a.CONTENTS.str(), "Signed, with \"poster\"\nsecond line\r\nDiscogs release 123456");
    // Date Added is split: "2024-01-05 10:11:12" gives the created date from its first half and
    // the changed time from its second.
    EXPECT_EQ(a.CREATEDDATE.get(), os::dateSerial({2024, 1, 5}));
    EXPECT_EQ(a.CHANGEDTIME.get(), os::timeSerial({10, 11, 12, 0}));
    const AlbumRecord& b = albums[1];
    EXPECT_EQ(b.ARTIST.str(), "Bj\xF6rk");  // stored as code-page text
    EXPECT_EQ(b.TITLE.str(), "Homog\xE9nic");
    EXPECT_TRUE(b.RATING.blank());
    EXPECT_TRUE(b.CATEGORY.blank());  // "Uncategorized" is no category
    EXPECT_EQ(b.CREATEDDATE.get(), os::dateSerial({2023, 12, 1}));
}

TEST(DiscogsImport, CharactersOutsideTheCodePageAreReportedWithTheirLines) {
    const std::string file = kDiscogsHeader + "\n" + "1,\xC5\x81ukasz Trio,Night,ECM,CD,5,0,1,All,,,,,\n" +
                             "2,Anna,\xE3\x81\x82\xE3\x81\x84,L,CD,,,2,,,,,,\n";
    const DelimitedText text = readDelimitedText(file);
    // One character in the first album's artist and two in the second album's title have no place
    // in the code page. The count is of characters, not of UTF-8 bytes, which would be eight.
    EXPECT_EQ(text.unmappedCount, 3u);
    ASSERT_EQ(text.firstUnmapped.size(), 3u);
    EXPECT_EQ(text.firstUnmapped[0].character, U'\u0141');
    EXPECT_EQ(text.firstUnmapped[0].line, 2u);
    EXPECT_EQ(text.firstUnmapped[2].line, 3u);
    const std::vector<AlbumRecord> albums = albumsOf(text, ImportFormat::Discogs);
    EXPECT_EQ(albums[0].ARTIST.str(), "?ukasz Trio");
    EXPECT_EQ(albums[0].RATING.str(), "*****");
    EXPECT_TRUE(albums[0].COPYDATE.blank());  // Discogs writes 0 for an unknown year
    EXPECT_TRUE(albums[0].CATEGORY.blank());  // nor is "All"
    // Each character that can't be stored leaves one question mark, although it took three bytes
    // in the file.
    EXPECT_EQ(albums[1].TITLE.str(), "??");
}

// The three files describe the same album with different column orders, header words, delimiters,
// line ends and encodings, so one set of expectations serves them all. The first also has a comma
// inside its price, which must not be taken for the delimiter.
TEST(SpreadsheetImport, DelimiterEncodingAndHeadersAreFoundWhateverTheOrder) {
    const struct {
        const char* name;
        std::string file;
        char delimiter;
        TextEncoding encoding;
    } cases[] = {
        {"semicolons, 1252", "Band;Album;Year;Price Paid;Genre\r\nBj\xF6rk;Post;1995;12,50;Pop\r\n", ';',
         TextEncoding::CodePage},
        {"tabs, UTF-8", "Album Title\tArtist\tYear\tPrice\tFolder\nPost\tBj\xC3\xB6rk\t1995\t$12.50\tPop\n", '\t',
         TextEncoding::Utf8},
        {"commas, lone CR",
         "\"Genre\",\"Price\",\"Artist\",\"Title\",\"Released\"\r\"Pop\",\"12.5\",\"Bj\xF6rk\",\"Post\",\"1995\"\r",
         ',', TextEncoding::CodePage},
    };
    for (const auto& c : cases) {
        const DelimitedText text = readDelimitedText(c.file);
        EXPECT_EQ(text.delimiter, c.delimiter) << c.name;
        // The byte F6 followed by a plain letter is not valid UTF-8, so the first and third files
        // must be read as code-page text. The second spells the same letter as C3 B6.
        EXPECT_EQ(text.encoding, c.encoding) << c.name;
        const std::vector<AlbumRecord> albums = albumsOf(text, ImportFormat::Spreadsheet);
        ASSERT_EQ(albums.size(), 1u) << c.name;
        EXPECT_EQ(albums[0].TITLE.str(), "Post") << c.name;
        EXPECT_EQ(albums[0].ARTIST.str(), "Bj\xF6rk") << c.name;
        EXPECT_EQ(albums[0].COPYDATE.str(), "1995") << c.name;
        // "12,50", "$12.50" and "12.5" all have to come out as 1250 hundredths: a decimal comma, a
        // currency sign and a missing last digit are accepted.
        EXPECT_EQ(albums[0].BUYPRICE.hundredths(), 1250) << c.name;
        EXPECT_EQ(albums[0].CATEGORY.str(), "Pop") << c.name;
        EXPECT_EQ(albums[0].TITLEKEY.str(), "Post (Bj\xF6rk)") << c.name;
    }
}

TEST(SpreadsheetImport, MappingsChangeOrSkipAColumn) {
    const DelimitedText text = readDelimitedText("Title,Artist,Shelf,Tracks,Whatever\nA,B,S1,\"1. x\n2. y\",w\n");
    ColumnMap map = guessColumns(text.header);
    // Map positions count from 0, so Shelf is 2, Tracks 3 and Whatever 4. A header that matches no
    // known field is skipped rather than refused.
    EXPECT_EQ(map[2], catalog::albumFieldIndex("LOCATION"));
    EXPECT_EQ(map[3], catalog::albumFieldIndex("SONGS"));
    EXPECT_EQ(map[4], kSkipColumn);
    std::string problem;
    // Column names match without regard to case, and "notes" leads to CONTENTS, as the album below
    // shows.
    EXPECT_TRUE(applyMapping(map, text.header, "whatever=notes", problem)) << problem;
    // A column can also be named by its number, counted from 1: 3 is Shelf, at position 2 of the
    // map. Its guessed LOCATION is undone, so S1 reaches no field.
    EXPECT_TRUE(applyMapping(map, text.header, "3=skip", problem)) << problem;
    EXPECT_FALSE(applyMapping(map, text.header, "Nope=TITLE", problem));
    EXPECT_EQ(problem, "no column named Nope");
    // An unknown field name and a mapping without an equals sign are both refused.
    EXPECT_FALSE(applyMapping(map, text.header, "Title=colour", problem));
    EXPECT_FALSE(applyMapping(map, text.header, "Title", problem));
    AlbumRecord album;
    albumOfRow(ImportFormat::Spreadsheet, text.header, map, text.rows[0], {}, album);
    EXPECT_EQ(album.CONTENTS.str(), "w");
    EXPECT_TRUE(album.LOCATION.blank());
    EXPECT_EQ(album.SONGS.str(), "1. x\n2. y");
}

// Compares keys with each other rather than with a literal, so the key's spelling may change as
// long as the same pairs still match. The artist counts as well as the title, and "Theatre" shows
// that "The" goes only as a whole word. In "The The" one leading "The" goes and "the" is left,
// which must equal the key of a bare "The".
TEST(DuplicateRule, IgnoresCaseAccentsBlanksAndALeadingThe) {
    const struct {
        const char* title1;
        const char* artist1;
        const char* title2;
        const char* artist2;
        bool same;
    } cases[] = {
        {"The Wall", "Pink Floyd", "wall", "PINK  FLOYD", true},
        {"Homog\xE9nic", "Bj\xF6rk", "HOMOGENIC", "bjork", true},
        {"Post", "Bj\xF6rk", "Post", "Bjork Trio", false},
        {"Theatre", "X", "atre", "X", false},
        {"The The", "The The", "The", "The", true},
        {"Kind of Blue", "Miles", "Kind of Blue ", " Miles", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(duplicateKey(c.title1, c.artist1) == duplicateKey(c.title2, c.artist2), c.same)
            << c.title1 << " / " << c.title2;
    }
}

class CollectionImportTest : public ::testing::Test {
protected:
    // Reopens the catalogue from disk and returns its titles in the order the scan meets them,
    // checking the table's structure on the way. It uses EXPECT throughout because the ASSERT
    // macros can't be used in a function that returns a value.
    std::vector<std::string> titlesIn(const std::string& path) {
        // The declaration below gets a span over this buffer and a pointer to the record, so both
        // must live as long as it does.
        catalog::Text<260> name{};
        name.set(path);
        AlbumRecord record;
        storage::FileDeclaration file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(name.bytes), &record, &kind, true, false});
        storage::FileOps ops;
        ops.OPEN(file, storage::kProgramOpenMode);
        EXPECT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        std::vector<std::string> titles;
        EXPECT_EQ(catalog::forEachListedAlbum(
                      ops, file, record, [&](std::int32_t, const AlbumRecord& a) { titles.push_back(a.TITLE.str()); }),
                  0);
        storage::TableCheckReport report;
        EXPECT_TRUE(kind.checkTable(file, report).isOk());
        EXPECT_TRUE(report.ok) << report.violation;
        // Closed before returning, so a test can open the same catalogue again.
        ops.CLOSE(file);
        return titles;
    }

    gl::testing::TempDir dir;
    os::FileSystem files;
    // Built from the file system above, so it has to be declared after it.
    storage::TpsFileKind kind{files};
};

TEST_F(CollectionImportTest, PlanWritesNothingThenNewCatalogueThenIntoItWithoutDuplicates) {
    const DelimitedText first =
        readDelimitedText("Title,Artist\nPost,Bj\xF6rk\nThe Wall,Pink Floyd\n,nobody\nWall,Pink Floyd\n");
    const ColumnMap map = guessColumns(first.header);
    const ImportPlan plan = planImport(first, ImportFormat::Spreadsheet, map, {});
    EXPECT_EQ(plan.rows, 4u);
    // Duplicates are included here: three titled rows less one duplicate leave the two albums
    // written below. The row without a title counts only as a row.
    EXPECT_EQ(plan.albums, 3u);
    EXPECT_EQ(plan.duplicates, 1u);  // the second Wall, like the first
    EXPECT_EQ(plan.emptyLines, std::vector<std::size_t>{4});
    const std::string target = dir.file("mine.grv");
    EXPECT_FALSE(std::filesystem::exists(target));

    storage::FileOps ops;
    const ImportWrite written =
        writeNewCatalogue(ops, kind, files, target, first, ImportFormat::Spreadsheet, map, plan, true);
    EXPECT_EQ(written.errorCode, 0);
    EXPECT_EQ(written.written, 2u);
    // Of two albums with the same key the first stays, here "The Wall" and not "Wall".
    EXPECT_EQ(titlesIn(target), (std::vector<std::string>{"Post", "The Wall"}));

    // More albums into the catalogue: what it holds already is left out.
    const DelimitedText second = readDelimitedText("Album;Band\nPOST;Bjork\nHomogenic;Bj\xF6rk\n");
    catalog::Text<260> name{};
    name.set(target);
    AlbumRecord record;
    storage::FileDeclaration file = catalog::makeAlbumDeclaration(
        {"SHELFWRIGHT", "MOV", std::span<const char>(name.bytes), &record, &kind, true, false});
    ops.OPEN(file, storage::kProgramOpenMode);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    std::set<std::string> existing;
    // Collects the keys from the open catalogue; the plan then treats them like albums already
    // seen, so "POST" by "Bjork" is left out against the stored "Post".
    ASSERT_EQ(listedAlbumKeys(ops, file, record, existing), 0);
    const ColumnMap secondMap = guessColumns(second.header);
    const ImportPlan more = planImport(second, ImportFormat::Spreadsheet, secondMap, existing);
    EXPECT_EQ(more.duplicates, 1u);
    std::vector<std::int32_t> added;
    const ImportWrite into =
        addToCatalogue(ops, file, record, second, ImportFormat::Spreadsheet, secondMap, more, true, added);
    EXPECT_EQ(into.errorCode, 0);
    EXPECT_EQ(into.written, 1u);
    EXPECT_EQ(added.size(), 1u);
    // Has to come before titlesIn, which opens the same file through a declaration of its own.
    ops.CLOSE(file);
    EXPECT_EQ(titlesIn(target), (std::vector<std::string>{"Post", "The Wall", "Homogenic"}));
}

}  // namespace
}  // namespace gl::interchange

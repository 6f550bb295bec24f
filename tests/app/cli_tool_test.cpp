// The command-line tool end to end on real files: import, check, list and
// export of a small catalogue, their output, and the exit status of each way
// a command can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/cli_tool.h"
#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "catalog/loans.h"
#include "platform/os/date_serial.h"
#include "platform/os/os_file.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"
#include "tests/support/captured_stream.h"

namespace gl::app {
namespace {

using gl::testing::Capture;

// Gives each test a temporary directory holding a small albums.csv, and a way to run a command
// line in-process. Only the streams of the latest run are kept, so a test that needs an earlier
// output copies its text before it calls run again.
class CliToolTest : public ::testing::Test {
protected:
    CliToolTest() {
        csv = dir.file("albums.csv");
        // The first row becomes the catalogue's first record, which counts as a record but is no
        // listed album. The album rows may stop early; missing columns are accepted. In the Old
        // Take row seven columns and fourteen commas put the final 1 in column 21, the flag that
        // hides the album from a plain list. The stream is a temporary, so the file is flushed and
        // closed before a command reads it.
        std::ofstream(csv, std::ios::binary)
            << "\"\",\"\",0.00,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",0.00,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",0,80000,1\r\n"
            << "\"Zebra Songs\",\"\",9.99,\"\",\"\",\"Folk\",\"Anna Alder   \"\r\n"
            << "\"Old Take\",\"\",1,\"\",\"\",\"Jazz\",\"Carl Crane\"" << std::string(14, ',') << "1\r\n"
            << "\"Apple Tree\",\"\",5,\"\",\"\",\"Jazz\",\"Bea Birch\"\r\n";
    }
    // Replaces both captures before the call, so texts never accumulate over several runs, and
    // returns the exit status for the caller to compare.
    int run(std::vector<std::string> args) {
        out = std::make_unique<Capture>();
        err = std::make_unique<Capture>();
        return runCommandLine(args, CliStreams{out->file(), err->file(), false});
    }

    gl::testing::TempDir dir;
    std::string csv;
    // Null until the first run; a test must call run before it reads either text.
    std::unique_ptr<Capture> out, err;
};

// Follows one catalogue through four commands. Import, check and export count four records, while
// a plain list shows two albums: the first record and the flagged Old Take are left out.
TEST_F(CliToolTest, ImportCheckListExport) {
    // With no --to, import puts the catalogue beside the source and replaces .csv with .GRV in
    // capitals.
    const std::string grv = dir.file("albums.GRV");
    ASSERT_EQ(run({"import", csv}), kExitDone) << err->text();
    EXPECT_EQ(out->text(), "4 records written to " + grv + "\n");

    EXPECT_EQ(run({"check", grv}), kExitDone) << out->text() << err->text();
    EXPECT_NE(out->text().find("4 records"), std::string::npos);

    ASSERT_EQ(run({"list", grv}), kExitDone) << err->text();
    std::vector<std::string> lines;
    std::istringstream listed(out->text());
    // Drops the first column, so the comparison starts at the flag column. A line without a tab
    // would stay whole, because npos + 1 wraps to 0.
    for (std::string line; std::getline(listed, line);) lines.push_back(line.substr(line.find('\t') + 1));
    // Zebra before Apple shows that a list without --key keeps the order of the source rows and
    // does not sort by title. The blanks that pad Anna Alder in the source are gone.
    EXPECT_EQ(lines, (std::vector<std::string>{"0\tZebra Songs\tAnna Alder\tFolk", "0\tApple Tree\tBea Birch\tJazz"}));

    // The key name is given in small letters on purpose: names of keys match without regard to
    // case.
    ASSERT_EQ(run({"list", grv, "--key", "artistkeykey"}), kExitDone) << err->text();
    const std::string byArtist = out->text();
    EXPECT_LT(byArtist.find("Anna Alder"), byArtist.find("Bea Birch"));
    EXPECT_EQ(byArtist.find("Old Take"), std::string::npos);

    ASSERT_EQ(run({"list", grv, "--all"}), kExitDone);
    const std::string all = out->text();
    EXPECT_NE(all.find("\t1\tOld Take\tCarl Crane\tJazz\n"), std::string::npos);
    // Four lines: the two plain albums, Old Take with its flag 1, and the first record.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4);

    const std::string again = dir.file("again.csv");
    ASSERT_EQ(run({"export", grv, "--to", again}), kExitDone) << err->text();
    EXPECT_EQ(out->text(), "4 records written to " + again + "\n");
}

// A target without an extension gets .grv in small letters, unlike the .GRV that import derives
// from the name of its source.
TEST_F(CliToolTest, ImportToANameWithoutExtensionWritesAGrvFile) {
    const std::string bare = dir.file("MyCollection");
    ASSERT_EQ(run({"import", csv, "--to", bare}), kExitDone) << err->text();
    EXPECT_EQ(out->text(), "4 records written to " + bare + ".grv\n");
    EXPECT_TRUE(std::filesystem::exists(bare + ".grv"));
    EXPECT_FALSE(std::filesystem::exists(bare + ".TPS"));
    EXPECT_EQ(run({"check", bare + ".grv"}), kExitDone) << out->text() << err->text();
}

// Runs a table of command lines against one directory, in order. The rows depend on each other's
// files: the import without --force must find the catalogue made just above, and the forced one
// then replaces it.
TEST_F(CliToolTest, ExitStatusOfEachWayOut) {
    const std::string grv = dir.file("albums.GRV");
    ASSERT_EQ(run({"import", csv}), kExitDone);
    struct Case {
        std::vector<std::string> args;
        int status;
        // Searched for anywhere in the text, so a row can name just the telling part, such as one
        // key out of the list that an unknown key name brings up.
        const char* error;  // a part of what standard error shows
    };
    // Check ends with the usage status when there is no catalogue to judge (missing, empty or a
    // foreign file) and keeps the failed status for a catalogue it judged unsound. List and export
    // report the same missing file as failed. A script that tells these cases apart relies on this
    // difference.
    const Case cases[] = {
        {{"--version"}, kExitDone, ""},
        {{"--help"}, kExitDone, ""},
        {{"list", "--help"}, kExitDone, ""},
        {{}, kExitUsage, "usage: grooveledger"},
        {{"frobnicate"}, kExitUsage, "unknown command frobnicate"},
        {{"export"}, kExitUsage, "usage: grooveledger export CATALOGUE"},
        {{"list", grv, "--force"}, kExitUsage, "unknown option --force"},
        {{"list", grv, "--key"}, kExitUsage, "--key needs a value"},
        {{"list", grv, "--key", "NOSUCHKEY"}, kExitUsage, "ARTISTKEYKEY"},
        {{"list", grv, "--key", "STARSKEY"}, kExitFailed, "Key File Must Be Rebuilt (46)"},
        {{"import", csv}, kExitFailed, "exists; give --force to replace it"},
        {{"import", csv, "--force"}, kExitDone, ""},
        {{"export", dir.file("missing.grv")}, kExitFailed, "File Not Found (2)"},
        {{"check", dir.file("missing.grv")}, kExitUsage, "File Not Found (2)"},
        {{"check", csv}, kExitUsage, "Invalid Data File (36)"},
        {{"list", dir.file("missing.grv")}, kExitFailed, "File Not Found (2)\n"},
        {{"list", dir.file("empty.grv")}, kExitFailed, "File Not Found (2): the file is empty (0 bytes)"},
        {{"check", dir.file("empty.grv")}, kExitUsage, "the file is empty (0 bytes) and holds no catalogue"},
    };
    // The table holds just the path; the empty file has to exist before the loop reaches the rows
    // that read it.
    std::ofstream(dir.file("empty.grv"), std::ios::binary).flush();
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(run(c.args), c.status) << joined;
        EXPECT_NE(err->text().find(c.error), std::string::npos) << joined << ": " << err->text();
    }
    // An export that cannot open its source must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.CSV")));
}

// The import needs to write where another handle denies writers, so it ends with code 5. --force
// lifts the refusal to overwrite an existing file, not the lock of another user.
TEST_F(CliToolTest, CatalogueHeldOpenIsNotReplacedEvenWithForce) {
    const std::string grv = dir.file("albums.GRV");
    ASSERT_EQ(run({"import", csv}), kExitDone);
    const auto before = std::filesystem::file_size(grv);
    os::FileSystem files;
    os::File held;
    ASSERT_TRUE(files.open(grv, os::kAccessReadWrite | os::kShareDenyWrite, held).isOk());
    EXPECT_EQ(run({"import", csv, "--force"}), kExitFailed);
    EXPECT_NE(err->text().find("Access Denied (5)"), std::string::npos) << err->text();
    held.close();
    // An equal size shows that nothing was cut off before the refusal, and the check after it that
    // the contents are still a sound catalogue.
    EXPECT_EQ(std::filesystem::file_size(grv), before);
    EXPECT_EQ(run({"check", grv}), kExitDone);
}

// The file is well formed but has one 10-byte string field in place of the album layout. The
// verdict goes to standard output and the engine's error to standard error, so both streams are
// examined.
TEST_F(CliToolTest, CheckTellsADefinitionThatIsNotTheCatalogues) {
    // A record file of another layout under a catalogue's name.
    std::string name = dir.file("other.grv");
    // Has to match recordLength: the declaration views this memory as its record, and its single
    // field covers bytes 0 to 9.
    std::array<std::uint8_t, 10> buffer{};
    os::FileSystem files;
    storage::TpsFileKind kind(files);
    storage::FileDeclaration other;
    other.label = "OTHER";
    // A view of the characters of name, not a string of its own; name must stay alive and
    // unchanged while the declaration is in use.
    other.nameVariable = std::span<const char>(name.data(), name.size());
    other.attributes = storage::kFileCreate;
    other.recordLength = 10;
    other.fields = {storage::FieldDeclaration{storage::FieldType::STRING, 0, 10, "OTH:NAME", 1, 0, "", 0}};
    other.recordBuffer = std::span<std::uint8_t>(buffer);
    other.kind = &kind;
    storage::FileOps ops;
    ops.CREATE(other);
    ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();

    EXPECT_EQ(run({"check", name}), kExitFailed);
    EXPECT_NE(out->text().find("not sound"), std::string::npos) << out->text();
    EXPECT_NE(err->text().find("Invalid Record Declaration (47)"), std::string::npos) << err->text();
}

TEST_F(CliToolTest, KeysLeftUnbuiltAreReportedAndRepaired) {
    // What an import killed before its key build leaves: records appended,
    // every key's valid-below mark set.
    const std::string grv = dir.file("cut.grv");
    {
        // The inner scope ends the engine objects before the first command opens the same file.
        os::FileSystem files;
        storage::TpsFileKind kind(files);
        storage::FileOps ops;
        catalog::AlbumRecord IN{};
        std::string name = grv;
        // Ties the declaration to IN and to the characters of name, so whatever IN holds at the
        // time of an APPEND is the record that gets written.
        storage::FileDeclaration file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT1", "IN", std::span<const char>(name.data(), name.size()), &IN, &kind, true, true});
        ops.CREATE(file);
        ops.OPEN(file);
        ops.STREAM(file);
        // The blank title comes first because the first record is not an album; the three real
        // titles follow it.
        for (const char* title : {"", "Blue Train", "Kind of Blue", "A Love Supreme"}) {
            // IN is reused for each record; clearing it keeps values of the previous title out of
            // the next one.
            IN.clear();
            IN.TITLE.set(title);
            IN.TITLEKEY.set(title);
            // APPEND stores the record without entering it in the keys, and no key build follows
            // before CLOSE. That is what leaves the keys unbuilt.
            ops.APPEND(file);
        }
        ops.CLOSE(file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
    }
    EXPECT_EQ(run({"check", grv}), kExitFailed);
    EXPECT_NE(out->text().find("not sound: keys not built: CREATEDKEY, "), std::string::npos) << out->text();
    EXPECT_NE(out->text().find("TITLEKEYKEY"), std::string::npos) << out->text();
    EXPECT_EQ(run({"list", grv, "--key", "TITLEKEYKEY"}), kExitFailed);
    // The refusal comes before any output: a reader of standard output gets no albums rather than
    // some in a wrong order.
    EXPECT_EQ(out->text(), "");
    EXPECT_NE(err->text().find("the key TITLEKEYKEY is not built; run \"grooveledger check --repair"),
              std::string::npos)
        << err->text();

    EXPECT_EQ(run({"check", grv, "--repair"}), kExitDone) << out->text() << err->text();
    EXPECT_NE(out->text().find(grv + ": built CREATEDKEY, "), std::string::npos) << out->text();
    EXPECT_NE(out->text().find("sound: tree, regions, counts, keys and definition agree"), std::string::npos);
    EXPECT_EQ(run({"list", grv, "--key", "TITLEKEYKEY"}), kExitDone) << err->text();
    const std::string listed = out->text();
    // Four records were appended, and the first of them is not listed, which leaves three lines.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3) << listed;
    // A second repair finds nothing to do, so it must succeed without reporting a key as built.
    EXPECT_EQ(run({"check", grv, "--repair"}), kExitDone) << "a sound catalogue needs no repair";
    EXPECT_EQ(out->text().find("built"), std::string::npos) << out->text();
}

// Uses albums whose figures can be added up by hand, to compare the totals of stats and the day
// counts of loans.
TEST_F(CliToolTest, StatsAndLoansOfTheListedAlbums) {
    // Columns: title, lend date, buy price, given to, date given, category,
    // artist, lent to, location, length, media, value, label, copyright date.
    const std::string lent = dir.file("lent.csv");
    // Lend dates are set relative to today, so the ages of 90 and 5 days do not depend on when the
    // test runs.
    const std::int32_t today = os::nowStamp().date;
    // Builds one source row in the column order above. The buy price 1.50 and the artist Ann are
    // the same in each row, the first one included.
    const auto row = [](const std::string& title, const std::string& lendDate, const std::string& category,
                        const std::string& lentTo, const std::string& media, const std::string& value,
                        const std::string& copyDate) {
        return "\"" + title + "\",\"" + lendDate + "\",1.50,\"\",\"\",\"" + category + "\",\"Ann\",\"" + lentTo +
               "\",\"\",\"\",\"" + media + "\"," + value + ",\"\",\"" + copyDate + "\"\r\n";
    };
    // \xFA is a single-byte accented letter, not UTF-8. The escape ends at the s because s is no
    // hex digit; a letter from a to f there would be read as part of it.
    std::ofstream(lent, std::ios::binary)
        << row("", "", "", "", "", "0", "")  // header record
        << row("Early", std::to_string(today - 90), "Jazz", "Bo Lee", "LP", "10.25", "1959")
        << row("Later", std::to_string(today - 5), "Jazz", "Cy", "CD", "-2.00", "soon")
        << row("Home", "", "M\xFAsica", "", "CD", "0", "");
    const std::string grv = dir.file("lent.GRV");
    ASSERT_EQ(run({"import", lent}), kExitDone) << err->text();

    ASSERT_EQ(run({"stats", grv}), kExitDone) << err->text();
    const std::string text = out->text();
    for (const char* expected :
         {"Albums\t3\n", "Categories\t2\n", "Artists\t1\n", "Total value\t$8.25\n", "Total buy price\t$4.50\n",
          "Jazz\t2\t$8.25\n", "1950s\t1\n", "(no date)\t1\n", "(unreadable)\t1\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    }
    ASSERT_EQ(run({"stats", grv, "--json"}), kExitDone) << err->text();
    const std::string json = out->text();
    // rfind with position 0 can match just at the start, so this is a prefix test that also fixes
    // the order of the first JSON members.
    EXPECT_EQ(json.rfind("{\"albums\":3,\"categories\":2,\"artists\":1,\"totalValue\":8.25,", 0), 0u) << json;
    EXPECT_NE(json.find("{\"decade\":\"1950s\",\"albums\":1}"), std::string::npos) << json;

    ASSERT_EQ(run({"loans", grv}), kExitDone) << err->text();
    // Home is lent to nobody and so is missing. The default limit lies somewhere between the two
    // ages: 90 days are marked overdue, while 5 days leave the last column empty but keep its tab.
    EXPECT_EQ(out->text(), "Early\tAnn\tBo Lee\t" +
                               catalog::lendDateText({catalog::LendDate::Kind::Date, today - 90}, "") +
                               "\t90\toverdue\nLater\tAnn\tCy\t" +
                               catalog::lendDateText({catalog::LendDate::Kind::Date, today - 5}, "") + "\t5\t\n");
    // With a number, --overdue selects rows as well: a limit of 6 drops the loan of 5 days, a
    // limit of 4 brings it back.
    ASSERT_EQ(run({"loans", grv, "--overdue", "6"}), kExitDone) << err->text();
    EXPECT_EQ(out->text().rfind("Early\t", 0), 0u);
    EXPECT_EQ(out->text().find("Later"), std::string::npos);
    ASSERT_EQ(run({"loans", grv, "--overdue", "4"}), kExitDone) << err->text();
    EXPECT_NE(out->text().find("Later\tAnn\tCy\t"), std::string::npos);
    EXPECT_EQ(run({"loans", grv, "--overdue", "ten"}), kExitUsage);
    EXPECT_NE(err->text().find("--overdue needs a number of days"), std::string::npos) << err->text();
    EXPECT_EQ(run({"stats", dir.file("missing.grv")}), kExitFailed);
    EXPECT_NE(err->text().find("File Not Found (2)"), std::string::npos) << err->text();
}

// The pages of a catalogue file as the header's region table places them.
struct PageAt {
    // Offset of the page's first byte in the file.
    std::size_t home;
    std::size_t units;  // its size class: 256-byte units
    // Bytes the page takes up in the file, its 13-byte header included; padding fills the rest of
    // its units.
    std::size_t stored;
    // Size after decompression; equal to stored when the page is not compressed.
    std::size_t uncompressed;
    std::size_t area;  // where its record area starts: after the child references of a page above the leaves
};
// Reads width bytes, at most 4, with the lowest first: 34 12 gives 0x1234. The cast to an unsigned
// byte matters, since a char of 0x80 or more could otherwise be sign-extended and spoil the higher
// bits.
std::uint32_t littleAt(const std::string& raw, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(raw[at + static_cast<std::size_t>(i)]);
    return value;
}
// Walks the region table in the header. Region k holds pages of k units; its start is at 0x20 + 4k
// and its end at 0x110 + 4k, both counted in units. An empty region has equal bounds and adds
// nothing. Regions are taken in rising order, so the last page in the result belongs to the
// largest size class in use.
std::vector<PageAt> pagesOf(const std::string& raw) {
    std::vector<PageAt> pages;
    for (std::size_t k = 1; k <= 59; ++k) {
        for (std::uint32_t r = littleAt(raw, 0x20 + 4 * k, 4); r < littleAt(raw, 0x110 + 4 * k, 4); r += k) {
            // Unit numbers count from the end of the 512-byte header: unit 3 starts at 3 x 256 +
            // 512 = 1280.
            const std::size_t home = std::size_t{r} * 256 + 512;
            // A nonzero byte 12 marks a page above the leaves, which has a 4-byte child reference
            // for each of its entries. With 5 entries the record area starts 13 + 20 = 33 bytes
            // into the page.
            const std::size_t children = raw[home + 12] != 0 ? 4 * littleAt(raw, home + 10, 2) : 0;
            pages.push_back({home, k, littleAt(raw, home + 4, 2), littleAt(raw, home + 6, 2), home + 13 + children});
        }
    }
    return pages;
}
// Pads to at least three digits, 5 giving 0x005, because the findings of check are compared as
// exact text.
std::string hexOffset(std::size_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%03zX", offset);
    return text;
}

// Starts each test from a freshly imported catalogue and keeps its bytes and page positions. A
// test damages a copy of sound, writes it with store and runs check on the result.
class CliCheckTest : public CliToolTest {
protected:
    void SetUp() override {
        grv = dir.file("albums.GRV");
        ASSERT_EQ(run({"import", csv}), kExitDone) << err->text();
        std::ifstream in(grv, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        pages = pagesOf(sound);
        // Also guards the later uses of front() and back(); a fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_GT(pages.size(), 3u);
    }
    // Replaces the whole file. Streaming a std::string writes its full length, zero bytes
    // included.
    void store(const std::string& raw) { std::ofstream(grv, std::ios::binary | std::ios::trunc) << raw; }
    // A page stored as it is (not compressed) with room for more bytes in its units.
    const PageAt& plainPage() {
        for (const PageAt& p : pages) {
            // More than 64 spare bytes: a one-unit page qualifies up to 191 stored bytes. The
            // tests need padding right after the stored bytes and room for entries that grow when
            // rewritten.
            if (p.stored == p.uncompressed && p.stored + 64 < p.units * 256) return p;
        }
        // ADD_FAILURE records the failure and goes on; an ASSERT macro returns without a value and
        // would not compile in a function that returns a reference.
        ADD_FAILURE() << "no plain page";
        return pages.front();
    }
    const PageAt& compressedPage() {
        for (const PageAt& p : pages) {
            // Asks for a spare byte to grow into and for a first count below 0x80, which fits in
            // one byte and can therefore be rewritten as two.
            if (p.stored < p.uncompressed && p.stored + 1 < p.units * 256 &&
                static_cast<std::uint8_t>(sound[p.area]) < 0x80) {
                return p;
            }
        }
        ADD_FAILURE() << "no compressed page";
        return pages.front();
    }

    std::string grv;
    std::string sound;
    std::vector<PageAt> pages;
};

// Every byte rule of the file layout that one changed byte can break is a
// finding of check, naming the offset it concerns.
TEST_F(CliCheckTest, CheckRefusesOneByteDamagesTheFormatForbidsNamingTheirOffset) {
    const std::size_t root = littleAt(sound, 0x1C, 4) * 256 + 512;
    const PageAt plain = plainPage();
    const PageAt last = pages.back();
    // Position of the end bound of the last region. The last region is used because adding one
    // unit to a region of one-unit pages would still leave a whole number of pages.
    const std::size_t lastEnd = 0x110 + 4 * last.units;
    // Each entry is one byte to change, its new value and the finding expected. Values above one
    // byte show the byte order: 3 at 0x005 turns the size 0x200 into 0x300, so the low byte comes
    // first, while the number counter at 0x014 starts with its highest byte, which makes 0xFE
    // there too large.
    const struct {
        std::size_t offset;
        char value;
        std::string finding;
    } damages[] = {
        {0x000, 1, "header: home offset at 0x000 is 0x001, must be 0"},
        {0x005, 3, "header: size at 0x004 is 0x300, must be 0x200"},
        {0x012, 7, "header: byte 0x012 is 0x007, must be 0"},
        {0x013, 1, "header: carry byte 0x013 of the number counter is 0x001, must be 0"},
        {0x014, '\xFE', "header: last issued number at 0x014 starts with 0x0FE, beyond the largest number 0xFDFFFFFF"},
        {0x020, 1, "region 0 is not empty (offset 0x020)"},
        {lastEnd, static_cast<char>(sound[lastEnd] + 1),
         "region " + std::to_string(last.units) + " is not a whole number of pages (offset " + hexOffset(lastEnd) +
             ")"},
        {root + 8, static_cast<char>(sound[root + 8] + 1),
         "size estimate is wrong (offset " + hexOffset(root + 8) + ")"},
        {plain.home, 1, "home offset differs from the page's place (offset " + hexOffset(plain.home) + ")"},
        {plain.home + 4, static_cast<char>(plain.stored + 1),
         "stored size " + hexOffset(plain.stored + 1) + " exceeds the uncompressed size " + hexOffset(plain.stored) +
             " (offset " + hexOffset(plain.home + 4) + ")"},
        {plain.home + 10, static_cast<char>(sound[plain.home + 10] + 1),
         "page unreadable, status 1602 (offset " + hexOffset(plain.home) + ")"},
        {plain.home + plain.stored, 0,
         "padding byte at offset " + hexOffset(plain.home + plain.stored) + " is 0x000, must be 0xB0"},
        {sound.size() - 1, 0, "padding byte at offset " + hexOffset(sound.size() - 1) + " is 0x000, must be 0xB0"},
    };
    for (const auto& d : damages) {
        // A fresh copy each time, so that one damage cannot hide or cause the finding of the next.
        std::string damaged = sound;
        damaged[d.offset] = d.value;
        store(damaged);
        EXPECT_EQ(run({"check", grv}), kExitFailed) << d.finding << "\n" << out->text() << err->text();
        // The text before and the line end after the finding pin it down as the first one and the
        // whole of its line.
        EXPECT_NE(out->text().find("not sound: " + d.finding + "\n"), std::string::npos) << out->text() << err->text();
    }
}

// Encodings that decode to the same records but are not the ones this engine
// writes are warnings with their offsets; the file is still sound (exit 0).
TEST_F(CliCheckTest, CheckWarnsOfEncodingsThatDecodeButAreNotCanonical) {
    {
        // A literal count of the run-length encoding written in two groups
        // (0x85 0x00 for 5) instead of one.
        const PageAt page = compressedPage();
        std::string raw = sound;
        const std::size_t count = page.area;
        // The inserted zero is the second group and adds nothing to the count; the high bit set
        // next tells the decoder that a second group follows.
        raw.insert(count + 1, 1, '\0');
        raw[count] = static_cast<char>(raw[count] | 0x80);
        // The insertion moved the page's last padding byte one place on, to just behind its units.
        // Erasing it there returns all later pages to their offsets and the file to its old size.
        raw.erase(page.home + page.units * 256, 1);  // one padding byte less
        // The stored size grows by one, low byte first. The uncompressed size stays, and as it was
        // larger before, the new stored size still does not exceed it, which check would refuse.
        raw[page.home + 4] = static_cast<char>((page.stored + 1) & 0xFF);
        raw[page.home + 5] = static_cast<char>((page.stored + 1) >> 8);
        store(raw);
        EXPECT_EQ(run({"check", grv}), kExitDone) << out->text() << err->text();
        EXPECT_NE(out->text().find("warning: page at offset " + hexOffset(page.home) +
                                   ": its run-length encoding decodes but is not the one this engine writes\n"),
                  std::string::npos)
            << out->text();
    }
    {
        // Every record entry of a plain page with both lengths and nothing
        // shared: the second entry is the first that differs.
        const PageAt page = plainPage();
        std::string raw = sound;
        const std::size_t area = page.area;
        // The entries are rewritten from the record area on, with 13 bytes counted before them;
        // that holds for a page without child references.
        ASSERT_EQ(raw[page.home + 12], 0) << "a leaf";
        const std::size_t count = littleAt(raw, page.home + 10, 2);
        std::string entries;
        std::string previous;
        std::size_t firstEntryEnd = 0;
        // Decodes each entry against the one before it and writes it out again in full. The flag
        // byte says what is present: 0x80 a record length, 0x40 a key length, and the low six bits
        // how many leading bytes are taken from the previous record.
        for (std::size_t i = 0, at = area; i < count; ++i) {
            const auto flags = static_cast<std::uint8_t>(raw[at++]);
            // Without the 0x80 flag an entry has the length of the record before it.
            std::uint32_t length = static_cast<std::uint32_t>(previous.size());
            std::uint32_t keyLength = 0;
            if (flags & 0x80) length = littleAt(raw, at, 2), at += 2;
            if (flags & 0x40) keyLength = littleAt(raw, at, 2), at += 2;
            // The first entry has no predecessor to inherit a key length from, so it must carry
            // its own.
            ASSERT_TRUE(flags & 0x40 || i > 0);
            // Takes the inherited key length from the entry just rewritten, where it stands in the
            // two bytes before the record. With a first record of 20 bytes, entries is 25 long and
            // the length is read at 25 - 20 - 2 = 3.
            if (!(flags & 0x40)) keyLength = littleAt(entries, entries.size() - previous.size() - 2, 2);
            const std::size_t shared = flags & 0x3F;
            // With a length of 20 and 6 shared bytes, 6 come from the previous record and 14 from
            // the file.
            const std::string record = previous.substr(0, shared) + raw.substr(at, length - shared);
            at += length - shared;
            // Both lengths present, no shared bytes.
            entries += '\xC0';
            entries += static_cast<char>(length & 0xFF), entries += static_cast<char>(length >> 8);
            entries += static_cast<char>(keyLength & 0xFF), entries += static_cast<char>(keyLength >> 8);
            entries += record;
            if (i == 0) firstEntryEnd = entries.size();
            previous = record;
        }
        const std::size_t size = 13 + entries.size();
        ASSERT_LE(size, page.units * 256);
        // Overwrites as many bytes as it puts in, so the longer entries run into the page's
        // padding and nothing behind the page moves.
        raw.replace(area, entries.size(), entries);
        // The remainder must be 0xB0 again, or check would report a padding byte instead of the
        // warning wanted here.
        std::fill(raw.begin() + static_cast<std::ptrdiff_t>(page.home + size),
                  raw.begin() + static_cast<std::ptrdiff_t>(page.home + page.units * 256), '\xB0');
        // Both size fields get the same value, since equal sizes are what marks a page as not
        // compressed.
        for (const std::size_t field : {page.home + 4, page.home + 6}) {
            raw[field] = static_cast<char>(size & 0xFF);
            raw[field + 1] = static_cast<char>(size >> 8);
        }
        store(raw);
        EXPECT_EQ(run({"check", grv}), kExitDone) << out->text() << err->text();
        EXPECT_NE(out->text().find("warning: page at offset " + hexOffset(page.home) +
                                   ": its record entries decode but are not as this engine writes them, from offset " +
                                   hexOffset(area + firstEntryEnd) + "\n"),
                  std::string::npos)
            << out->text();
        EXPECT_EQ(run({"list", grv}), kExitDone) << "the albums still read";
    }
}

TEST_F(CliToolTest, BackupCopiesTheCatalogueWhole) {
    const std::string grv = dir.file("albums.GRV");
    ASSERT_EQ(run({"import", csv}), kExitDone) << err->text();
    const std::string folder = dir.file("saved");
    ASSERT_EQ(run({"backup", grv, "--to", folder}), kExitDone) << err->text();
    const std::string printed = out->text();
    ASSERT_EQ(printed.rfind("backup written to " + folder + "/albums-", 0), 0u) << printed;
    // Cuts the path out of the message: 18 characters of prefix and the final newline make the 19
    // subtracted. A change to the wording has to change this number too.
    const std::string backup = printed.substr(std::string("backup written to ").size(), printed.size() - 19);
    EXPECT_EQ(run({"check", backup}), kExitDone) << out->text() << err->text();
    EXPECT_EQ(run({"list", backup}), kExitDone);
    const std::string listed = out->text();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << listed;
    EXPECT_EQ(run({"backup", dir.file("missing.grv"), "--to", folder}), kExitFailed);
    EXPECT_NE(err->text().find("File Not Found (2)"), std::string::npos) << err->text();
}

TEST_F(CliToolTest, SourcesAreOnlyRead) {
    const std::string grv = dir.file("albums.GRV");
    ASSERT_EQ(run({"import", csv}), kExitDone) << err->text();
    // Read-only files (as on a read-only medium) are sources like any other.
    std::filesystem::permissions(csv, std::filesystem::perms::owner_read);
    std::filesystem::permissions(grv, std::filesystem::perms::owner_read);
    // The superuser can write to read-only files, so under that account these runs would prove
    // nothing.
    if (::geteuid() != 0) {
        EXPECT_EQ(run({"import", csv, "--to", dir.file("again.grv")}), kExitDone) << err->text();
        EXPECT_EQ(run({"export", grv, "--to", dir.file("again.csv")}), kExitDone) << err->text();
        EXPECT_EQ(run({"check", grv}), kExitDone) << err->text();
    }
    // Write permission has to come back before the open below, which asks for reading and writing.
    std::filesystem::permissions(grv, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // While the desktop program holds the catalogue (reading and writing,
    // denying other writers), export, check and list still read it.
    os::FileSystem files;
    os::File desktop;
    ASSERT_TRUE(files.open(grv, os::kAccessReadWrite | os::kShareDenyWrite, desktop).isOk());
    EXPECT_EQ(run({"export", grv, "--to", dir.file("held.csv"), "--force"}), kExitDone) << err->text();
    EXPECT_EQ(out->text(), "4 records written to " + dir.file("held.csv") + "\n");
    EXPECT_EQ(run({"check", grv}), kExitDone) << err->text();
    EXPECT_EQ(run({"list", grv}), kExitDone) << err->text();
}

// The root page of a catalogue whose data records each fill a leaf: the
// separator of the leaf of record `number` is raised by one, so that a search
// for that record misses it while a walk in record order still finds it.
void raiseSeparatorOf(const std::string& path, std::uint8_t number) {
    // Opening for both reading and writing keeps the contents; output alone would truncate the
    // file before it is read.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    };
    // The header gives the root as a 32-bit unit number, put together here from two 16-bit halves.
    const std::size_t root = 512 + 256 * static_cast<std::size_t>(u16(0x1C) | u16(0x1E) << 16);
    // A fatal assertion leaves just this helper; the calling test goes on.
    ASSERT_EQ(bytes[root + 12], 1) << "the root is one level above the leaves";
    const std::size_t area = root + 13 + 4 * static_cast<std::size_t>(u16(root + 10));
    // A separator sharing its first 8 bytes (table, kind, three bytes of the
    // number) with the one before it, then the number's last byte; such
    // entries hold no run the compression would fold, so they are stored
    // as they are.
    const std::string entry{'\x08', static_cast<char>(number)};
    // The search starts behind the child references, whose bytes could match by chance.
    const std::size_t at = bytes.find(entry, area);
    // Also fails when nothing was found, as npos lies beyond any page.
    ASSERT_LT(at, root + u16(root + 4));
    bytes[at + 1] = static_cast<char>(number + 1);
    file.seekp(0);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(CliToolTest, ListingADamagedCatalogueFailsInsteadOfStoppingEarly) {
    const std::string source = dir.file("eleven.csv");
    {
        std::ofstream out(source, std::ios::binary);
        for (int i = 1; i <= 11; ++i) out << "\"Album " << i << "\",\"\",1.00,\"\",\"\",\"Jazz\",\"Band\"\r\n";
    }
    const std::string grv = dir.file("eleven.GRV");
    ASSERT_EQ(run({"import", source}), kExitDone) << err->text();
    raiseSeparatorOf(grv, 7);  // the sixth line's record
    // Export goes through the records in order and does not search for them, so the raised
    // separator does not stop it.
    ASSERT_EQ(run({"export", grv}), kExitDone) << err->text();
    const int status = run({"list", grv, "--all"});
    const std::string listed = out->text();
    // Two outcomes are accepted: all 11 lines, or a failure with nothing on standard output. A
    // shortened list with a success status is what must not happen.
    if (status == kExitDone) {
        EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 11) << listed;
    } else {
        EXPECT_EQ(status, kExitFailed);
        EXPECT_EQ(listed, "") << "no partial listing";
        EXPECT_NE(err->text().find("Record Not Available (33)"), std::string::npos) << err->text();
    }
}

TEST_F(CliToolTest, ForeignImportPreviewsThenWritesAndExportsForSpreadsheets) {
    const std::string sheet = dir.file("sheet.csv");
    // The columns are separated by semicolons and named Band, Album and Genre, which import maps
    // to artist, title and category by itself. The third row repeats the second apart from its
    // capitals and a missing The, and has to count as the same album.
    std::ofstream(sheet, std::ios::binary) << "Band;Album;Genre\nBj\xC3\xB6rk;Post;Pop\nPink Floyd;The Wall;Rock\n"
                                           << "PINK FLOYD;Wall;Rock\n";
    const std::string grv = dir.file("sheet.grv");
    ASSERT_EQ(run({"import", sheet, "--format", "spreadsheet", "--dry-run"}), kExitDone) << err->text();
    EXPECT_EQ(out->text(),
              "3 rows: 3 albums, 1 like albums already there (added all the same)\nnothing written (--dry-run)\n");
    EXPECT_FALSE(std::filesystem::exists(grv));

    // The dry run counted three albums with one alike; skipping duplicates leaves two to write.
    ASSERT_EQ(run({"import", sheet, "--format", "spreadsheet", "--skip-duplicates"}), kExitDone) << err->text();
    EXPECT_NE(out->text().find("2 albums written to " + grv), std::string::npos) << out->text();
    // All three rows now resemble albums already in the catalogue but are added all the same,
    // which brings it to five.
    ASSERT_EQ(run({"import", sheet, "--format", "spreadsheet", "--into", grv, "--map", "Genre=skip"}), kExitDone);
    EXPECT_NE(out->text().find("3 rows: 3 albums, 3 like albums already there"), std::string::npos) << out->text();
    EXPECT_EQ(run({"check", grv}), kExitDone) << out->text();

    ASSERT_EQ(run({"duplicates", grv}), kExitDone) << err->text();
    const std::string groups = out->text();
    EXPECT_NE(groups.find("Bj\xC3\xB6rk"), std::string::npos) << groups;  // UTF-8 on the terminal
    EXPECT_EQ(std::count(groups.begin(), groups.end(), '\n'), 6)
        << groups;  // Post twice, Wall three times, a blank line

    ASSERT_EQ(run({"export", grv, "--format", "spreadsheet", "--to", "-"}), kExitDone) << err->text();
    const std::string exported = out->text();
    EXPECT_EQ(exported.rfind("\"Title\",\"Artist\",\"Category\"", 0), 0u) << exported;
    EXPECT_NE(exported.find("\"Post\",\"Bj\xC3\xB6rk\",\"Pop\""), std::string::npos) << exported;
    // The two Post albums differ by category: Pop from the first import, none from the second.
    EXPECT_NE(exported.find("\"Post\",\"Bj\xC3\xB6rk\",\"\""), std::string::npos) << "the mapping skipped Genre";

    EXPECT_EQ(run({"import", sheet, "--format", "discogs", "--map", "x"}), kExitUsage);
    EXPECT_EQ(run({"import", sheet, "--format", "vinyl"}), kExitUsage);
    // --dry-run belongs to the foreign formats and is a usage error without --format.
    EXPECT_EQ(run({"import", sheet, "--dry-run"}), kExitUsage);
}

// With - as the target the data goes to standard output, so the closing message moves to standard
// error; otherwise it would end up inside the piped CSV.
TEST_F(CliToolTest, ADashIsStandardOutputForTheOwnExport) {
    const std::string grv = dir.file("albums.GRV");
    ASSERT_EQ(run({"import", csv}), kExitDone) << err->text();
    ASSERT_EQ(run({"export", grv, "--to", dir.file("file.csv")}), kExitDone);
    std::ifstream file(dir.file("file.csv"), std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(run({"export", grv, "--to", "-"}), kExitDone) << err->text();
    EXPECT_EQ(out->text(), expected);  // the file itself, nothing else
    EXPECT_EQ(err->text(), "4 records written to standard output\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("-")));
}

}  // namespace
}  // namespace gl::app

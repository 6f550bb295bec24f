// The comma-delimited writer and the tolerant reader over the album record:
// bytes written for each kind of value, and what the reader makes of the
// bytes other programs write.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "interchange/csv_format.h"

namespace gl::interchange {
namespace {

using catalog::AlbumRecord;

// Serves a string in place of a file. Reaching the end is no error: the result is 0 and `done` is
// 0.
class StringSource : public CsvByteSource {
public:
    explicit StringSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    int read(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& done) override {
        done = 0;
        if (offset >= m_bytes.size()) return 0;
        // The offset is below the size here, so the subtraction cannot wrap. With 20 bytes, offset
        // 16 and a request for 16, `done` becomes 4.
        done = std::min<std::size_t>(size, m_bytes.size() - offset);
        std::copy_n(m_bytes.data() + offset, done, buffer);
        return 0;
    }

private:
    std::string m_bytes;
};

// Only the layout of the record is wanted, so the declaration gets neither a buffer nor a file
// kind. EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::vector<CsvColumn> albumColumns() {
    const char name[] = "x.csv";
    storage::FileDeclaration file =
        catalog::makeAlbumDeclaration({"FILMCSV", "CSV", std::span<const char>(name), nullptr, nullptr, false, true});
    std::vector<CsvColumn> columns;
    EXPECT_EQ(csvColumns(file, columns), 0);
    return columns;
}

// Reads every record of `bytes`, through a small window so that values
// cross window boundaries.
std::vector<AlbumRecord> readAll(const std::string& bytes, std::size_t window = 16) {
    const std::vector<CsvColumn> columns = albumColumns();
    StringSource source(bytes);
    // The reader lives for one call, so no position or buffered byte passes from one input to the
    // next.
    CsvReader reader(window);
    std::vector<AlbumRecord> records;
    // One record takes every line in turn. Values left from a longer line would therefore show up
    // in a shorter one after it if the reader did not reset them.
    AlbumRecord record;
    while (reader.next(source, columns, record.bytes()) == 0) records.push_back(record);
    return records;
}

std::string lineOf(const AlbumRecord& record) {
    const std::vector<CsvColumn> columns = albumColumns();
    CsvWriter writer;
    std::string out;
    writer.appendRecord(columns, record.bytes(), out);
    return out;
}

AlbumRecord cleared() {
    AlbumRecord record;
    record.clear();
    return record;
}

// A cleared record's line: 31 columns, 3 prices and flags, 4 stamps.
const std::string kClearedLine =
    "\"\",\"\",0.00,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",0.00,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
    "0,0,0,0,0,\"\",\"\",0,\"\",\"\",\"\"\r\n";

TEST(CsvWriterTest, WritesEachKindOfValue) {
    AlbumRecord record = cleared();
    EXPECT_EQ(lineOf(record), kClearedLine);

    record.TITLE.set("He said \"hi\"");
    record.CONTENTS.set("one, two\r\nthree");
    record.BUYPRICE.setHundredths(1250);
    // The whole part is 0, so the minus sign cannot come from it: -5 hundredths must give -0.05.
    record.VALUE.setHundredths(-5);
    record.DELETED = 1;
    record.CREATEDDATE.set(80000);
    record.CREATEDTIME.set(-7);
    // The highest value of a byte, which must come out as 255 and not as -1.
    record.LISTBYSTARS = 255;
    const std::string line = lineOf(record);
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // test of the line's beginning.
    EXPECT_EQ(line.rfind("\"He said \"\"hi\"\"\",\"\",12.50,", 0), 0u);
    EXPECT_NE(line.find(",-0.05,"), std::string::npos);
    // The line break inside CONTENTS is written as it is; the quotes around the value keep it from
    // ending the record.
    EXPECT_NE(line.find(",1,80000,-7,0,0,\"\",\"\",255,\"one, two\r\nthree\","), std::string::npos);
}

// Texts are written in pieces between their quotes and cut before their
// trailing blanks eight bytes at a time: every length around those steps,
// quotes first, last, doubled and just before the blanks, a text filling
// its field, a blank one, blanks inside and before.
TEST(CsvWriterTest, WritesLongTextsWithoutTrailingBlanksAndWithQuotesDoubled) {
    const std::string cases[] = {
        "",
        "\"",
        "\"\"",
        "a\"",
        "\"a",
        "a \"b\" c",
        std::string(7, 'x'),
        std::string(8, 'x'),
        std::string(9, 'x'),
        std::string(17, 'x') + "\"",
        "  lead",
        "in  side",
        std::string(2999, 'y') + "\"",
        std::string(3000, 'z'),
        std::string(1500, '"'),
        "x" + std::string(1990, ' ') + "y",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(std::to_string(text.size()) + " bytes");
        AlbumRecord record = cleared();
        record.CONTENTS.set(text);
        // The expected text is built one character at a time, unlike the writer's pieces, so both
        // cannot share a mistake at a step. The text a" becomes "a""" with its outer quotes.
        std::string quoted = "\"";
        for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        // The number before CONTENTS and the empty column after it are part of the search, so
        // blanks left before the closing quote would break the match.
        EXPECT_NE(lineOf(record).find(",0," + quoted + ",\"\","), std::string::npos);
    }
}

TEST(CsvWriterTest, WritesDecimalsWithTwoPlaces) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {1250, "12.50"},         {50, "0.50"}, {0, "0.00"}, {-5, "-0.05"}, {123456, "1234.56"}, {9999999, "99999.99"},
        {-9999999, "-99999.99"},
    };
    for (const auto& [hundredths, text] : cases) {
        AlbumRecord record = cleared();
        record.BUYPRICE.setHundredths(hundredths);
        // The price is the third column and the two empty texts before it take six characters with
        // their commas. The comma after the price is compared too, so extra digits are noticed.
        EXPECT_EQ(lineOf(record).substr(6, std::string(text).size() + 1), std::string(text) + ",") << text;
    }
}

TEST(CsvWriterTest, WrittenRecordsReadBackEqual) {
    AlbumRecord record = cleared();
    record.TITLE.set("He said \"hi\"");
    record.ARTIST.set("The \"Quoted\", Band");
    record.CONTENTS.set("line one\r\nline two, with a comma\r\n\"quoted\"");
    record.SONGS.set(std::string(5000, 'x'));
    record.BUYPRICE.setHundredths(-9999999);
    record.VALUE.setHundredths(9999999);
    record.DELETED = 1;
    // The lowest 32-bit value is written as a sum because 2147483648 does not fit an int literal.
    record.CREATEDDATE.set(-2147483647 - 1);
    record.CHANGEDTIME.set(8640000);
    record.LISTBYSTARS = 7;
    // The cleared record comes second so that anything the reader keeps from the full one makes
    // the second comparison fail.
    const std::vector<AlbumRecord> back = readAll(lineOf(record) + lineOf(cleared()));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(std::memcmp(back[0].bytes().data(), record.bytes().data(), AlbumRecord::kSize), 0);
    EXPECT_EQ(std::memcmp(back[1].bytes().data(), cleared().bytes().data(), AlbumRecord::kSize), 0);
}

// Expected values by field name; fields not named must stay cleared.
using Fields = std::map<std::string, std::string>;

// Turns a field into text that can be compared with the tables below. Prices are given in
// hundredths, so 12.50 is "1250", and texts lose their trailing blanks.
std::string fieldText(const AlbumRecord& record, const catalog::AlbumField& field) {
    const auto* at = record.bytes().data() + field.offset;
    switch (field.type) {
    case catalog::AlbumFieldType::String: {
        std::string text(reinterpret_cast<const char*>(at), field.size);
        // For a text of blanks only, the search finds nothing and returns npos; adding 1 wraps to
        // 0 and the whole string is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    case catalog::AlbumFieldType::Decimal: {
        catalog::Decimal d;
        // The four bytes are copied into a value of the right type, which does not depend on how
        // the field is aligned in the record.
        std::memcpy(d.bytes.data(), at, 4);
        return std::to_string(d.hundredths());
    }
    case catalog::AlbumFieldType::Byte: return std::to_string(*at);
    case catalog::AlbumFieldType::Long: {
        catalog::Long l;
        std::memcpy(l.bytes.data(), at, 4);
        return std::to_string(l.get());
    }
    case catalog::AlbumFieldType::Group: break;
    }
    return "";
}

// Goes through the fields of the record and not through the expected values, so a value that lands
// in the wrong column is reported even when the case does not name that column.
void expectFields(const AlbumRecord& record, const Fields& expected, const std::string& what) {
    for (const catalog::AlbumField& field : catalog::kAlbumFields) {
        // A group has no value of its own to compare.
        if (field.type == catalog::AlbumFieldType::Group) continue;
        const auto it = expected.find(std::string(field.name));
        const std::string clearedValue = field.type == catalog::AlbumFieldType::String ? "" : "0";
        EXPECT_EQ(fieldText(record, field), it == expected.end() ? clearedValue : it->second)
            << what << ": field " << field.name;
    }
}

// Joins equal values with commas: three times x gives x,x,x. With an empty value, 20 columns are
// 19 commas, so text added after one more comma fills the 21st column.
std::string columns(int count, const std::string& value) {
    std::string line;
    for (int i = 0; i < count; ++i) line += (i ? "," : "") + value;
    return line;
}

struct ReadCase {
    const char* what;
    std::string bytes;
    std::vector<Fields> records;
};

TEST(CsvReaderTest, ReadsWhatOtherProgramsWrite) {
    // Longer than the title field, which keeps the first 100 characters.
    const std::string longTitle(120, 'T');
    // An empty Fields entry stands for a record with nothing but cleared values, while an empty
    // list means no record at all. In the long row, each of the 31 columns holds a quoted x, but
    // only the 23 text fields are expected to keep it; the prices and numbers read as 0. A byte
    // keeps the low eight bits, so 300 becomes 300 - 256 = 44 and -1 becomes 255, whereas a number
    // too large for a 32-bit column stops at 2147483647.
    const ReadCase cases[] = {
        {"doubled quotes", "\"He said \"\"hi\"\"\"\r\n", {{{"TITLE", "He said \"hi\""}}}},
        {"commas and line breaks inside quotes",
         "\"t\",\"\",0,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",0,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,"
         "\"\",\"\",0,\"a, b\r\nc\r\n\",\"r\",\"s\"\r\n\"next\"\r\n",
         {{{"TITLE", "t"}, {"CONTENTS", "a, b\r\nc\r\n"}, {"RATING", "r"}, {"SONGS", "s"}}, {{"TITLE", "next"}}}},
        {"empty line", "\r\n", {{}}},
        {"empty lines between records", "\"a\"\r\n\r\n\"b\"\r\n", {{{"TITLE", "a"}}, {}, {{"TITLE", "b"}}}},
        {"short row", "\"a\",\"1\",2.5\r\n", {{{"TITLE", "a"}, {"LENDDATE", "1"}, {"BUYPRICE", "250"}}}},
        {"long row drops the surplus",
         columns(31, "\"x\"") + ",\"surplus\",\"more\"\r\n\"b\"\r\n",
         {{{"TITLE", "x"},    {"LENDDATE", "x"},  {"GIVENTO", "x"},     {"DATEGIVEN", "x"}, {"CATEGORY", "x"},
           {"ARTIST", "x"},   {"LENTTO", "x"},    {"LOCATION", "x"},    {"LENGTH", "x"},    {"MEDIA", "x"},
           {"LABEL", "x"},    {"COPYDATE", "x"},  {"ENGINEER", "x"},    {"CUSTOM1", "x"},   {"PRODUCER", "x"},
           {"CUSTOM2", "x"},  {"CONDITION", "x"}, {"GRAPHICFILE", "x"}, {"ARTISTKEY", "x"}, {"TITLEKEY", "x"},
           {"CONTENTS", "x"}, {"RATING", "x"},    {"SONGS", "x"}},
          {{"TITLE", "b"}}}},
        {"unquoted text loses leading blanks, keeps inner ones",
         "   Blue Train  ,  x y\r\n",
         {{{"TITLE", "Blue Train"}, {"LENDDATE", "x y"}}}},
        {"quoted price reads as zero", "\"a\",\"\",\"12.50\"\r\n", {{{"TITLE", "a"}}}},
        {"prices rounded to hundredths",
         "\"a\",\"\",12.5,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",12.345\r\n"
         "\"b\",\"\",-12.345\r\n",
         {{{"TITLE", "a"}, {"BUYPRICE", "1250"}, {"VALUE", "1235"}}, {{"TITLE", "b"}, {"BUYPRICE", "-1235"}}}},
        {"junk after a number is skipped",
         "\"a\",\"\",7.5kg,\"g\"\r\n",
         {{{"TITLE", "a"}, {"BUYPRICE", "750"}, {"GIVENTO", "g"}}}},
        {"integers: sign, junk, byte keeps the low bits",
         columns(20, "") + ",300,-12x,+8, 99999999999 ,-5,\"\",\"\",-1\r\n",
         {{{"DELETED", "44"},
           {"CREATEDDATE", "-12"},
           {"CREATEDTIME", "8"},
           {"CHANGEDDATE", "2147483647"},
           {"CHANGEDTIME", "-5"},
           {"LISTBYSTARS", "255"}}}},
        {"over-long quoted title, next column still read",
         "\"" + longTitle + "\",\"next\"\r\n",
         {{{"TITLE", std::string(100, 'T')}, {"LENDDATE", "next"}}}},
        {"over-long quoted title with doubled quotes after the cut, still one value",
         "\"" + longTitle + "\"\", \"\"b\r\nc\",\"next\"\r\n\"d\"\r\n",
         {{{"TITLE", std::string(100, 'T')}, {"LENDDATE", "next"}}, {{"TITLE", "d"}}}},
        {"no final CR LF", "\"a\"\r\n\"b\",\"c\"", {{{"TITLE", "a"}}, {{"TITLE", "b"}, {"LENDDATE", "c"}}}},
        {"unterminated quote ends at the end of file", "\"a\r\nb", {{{"TITLE", "a\r\nb"}}}},
        {"Ctrl-Z at the start of a record ends the file", "\"a\"\r\n\x1a\"b\"\r\n", {{{"TITLE", "a"}}}},
        {"Ctrl-Z inside a record ends it and the file",
         "\"a\",\"b\x1a\"c\"\r\n",
         {{{"TITLE", "a"}, {"LENDDATE", "b"}}}},
        {"empty file", "", {}},
        {"empty fields between commas", "\"a\",,,\"g\"\r\n", {{{"TITLE", "a"}, {"GIVENTO", "g"}}}},
        // Outside quotes LF, CR LF and a lone CR all end a record.
        {"LF line ends",
         "\"a\",\"1\"\n\"b\"\n\nc,2\n",
         {{{"TITLE", "a"}, {"LENDDATE", "1"}}, {{"TITLE", "b"}}, {}, {{"TITLE", "c"}, {"LENDDATE", "2"}}}},
        {"CR line ends",
         "\"a\",\"1\"\r\"b\"\rc,2\r",
         {{{"TITLE", "a"}, {"LENDDATE", "1"}}, {{"TITLE", "b"}}, {{"TITLE", "c"}, {"LENDDATE", "2"}}}},
        {"mixed line ends",
         "\"a\"\r\n\"b\"\n\"c\"\r\"d\"",
         {{{"TITLE", "a"}}, {{"TITLE", "b"}}, {{"TITLE", "c"}}, {{"TITLE", "d"}}}},
        {"line ends inside quotes stay data", "\"a\nb\rc\"\n\"d\"\n", {{{"TITLE", "a\nb\rc"}}, {{"TITLE", "d"}}}},
        {"a number ends at a lone LF",
         "\"a\",\"\",1.5\n\"b\"\n",
         {{{"TITLE", "a"}, {"BUYPRICE", "150"}}, {{"TITLE", "b"}}}},
    };
    for (const ReadCase& c : cases) {
        // A window of 16 bytes makes quotes, line ends and numbers fall across its edge; one of
        // 4096 holds each of these inputs whole. Both must give the same records.
        for (std::size_t window : {16, 4096}) {
            const std::vector<AlbumRecord> records = readAll(c.bytes, window);
            // Has to stop the test on a difference, since the loop below uses the same index for
            // both lists.
            ASSERT_EQ(records.size(), c.records.size()) << c.what;
            for (std::size_t i = 0; i < records.size(); ++i) expectFields(records[i], c.records[i], c.what);
        }
    }
}

TEST(CsvReaderTest, NumberParsersFollowTheCConversions) {
    // Halves round away from zero: 0.005 gives 1 and -0.005 gives -1. The text 1.005 must give 101
    // although the nearest double lies slightly below it, so simply scaling and cutting the binary
    // value is not enough. Values out of range stop at 99999.99 on either side. Words such as inf
    // and hexadecimal forms, which strtod would accept, count as no number.
    const std::pair<const char*, std::int64_t> decimals[] = {
        {"12.5", 1250},
        {"12.345", 1235},
        {"-12.345", -1235},
        {"0.005", 1},
        {"-0.005", -1},
        {" +3", 300},
        {"1e2", 10000},
        {"abc", 0},
        {"\"5\"", 0},
        {"--5", 0},
        {"", 0},
        {"123456789", 9999999},
        {"-1e300", -9999999},
        {"1e-400", 0},
        {"nan", 0},
        {"1.005", 101},
        // Only sign, digits, one decimal point and an exponent make a number.
        {"inf", 0},
        {"-inf", 0},
        {"+Infinity", 0},
        {"NAN", 0},
        {"0x10", 0},
        {"-0x1p3", 0},
        {".5", 50},
        {"-.5", -50},
        {"5.", 500},
        {".", 0},
        {"1.5e1", 1500},
    };
    for (const auto& [text, hundredths] : decimals) EXPECT_EQ(parseCsvHundredths(text), hundredths) << text;
    // Reading stops at the first character that is no digit, so -42abc gives -42, and a blank
    // between sign and digit leaves no number. Values too large stop at the ends of the 32-bit
    // range.
    const std::pair<const char*, std::int32_t> integers[] = {
        {"42", 42}, {"  -42abc", -42},           {"+7", 7},
        {"x1", 0},  {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
        {"- 1", 0},
    };
    for (const auto& [text, value] : integers) EXPECT_EQ(parseCsvInteger(text), value) << text;
}

}  // namespace
}  // namespace gl::interchange

namespace gl::interchange {
namespace {

// Random bytes, mostly the ones the format gives a meaning to: whatever they
// are, reading ends, and the records do not depend on the window's size.
TEST(CsvReaderTest, ArbitraryBytesReadTheSameThroughAnyWindow) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round can be repeated. Taking remainders keeps it that way, as the library's distributions
    // may differ between platforms.
    std::mt19937 random(20261220);
    // The blank after \x1a also ends the escape. If the 9 followed directly, it would be read as
    // another hexadecimal digit.
    const std::string alphabet = "\",\r\n\x1a 9.-eTx";
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 599, so empty input occurs as well.
        std::string bytes(random() % 600, ' ');
        // About three bytes in four come from the alphabet, which makes quotes, commas and line
        // ends meet often; the rest can be any byte, zero included.
        for (char& c : bytes) c = random() % 4 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
        // A window of 65536 bytes holds the longest input whole, so this reading never crosses an
        // edge and serves as the measure for the narrow one.
        const std::vector<AlbumRecord> wide = readAll(bytes, 1 << 16);
        const std::vector<AlbumRecord> narrow = readAll(bytes, 16);
        ASSERT_EQ(wide.size(), narrow.size()) << round;
        // A reader that returned a record without moving on would keep readAll looping forever;
        // this bound states the progress it depends on.
        ASSERT_LE(wide.size(), bytes.size()) << "every record consumes a byte";
        for (std::size_t i = 0; i < wide.size(); ++i) {
            // Whole records are compared, so a difference in any field counts, whatever its type.
            ASSERT_EQ(std::memcmp(wide[i].bytes().data(), narrow[i].bytes().data(), AlbumRecord::kSize), 0) << round;
        }
    }
}

}  // namespace
}  // namespace gl::interchange

// The comma-delimited text form of a fixed-layout record: one line per
// record, one column per field in record order (groups give no column of
// their own, their members follow in place), every text quoted, numbers bare,
// each line ended by carriage return and line feed; no header line.
//
// CsvWriter turns a record into its line. CsvReader turns lines back into
// records, reading through a window of the file so a file of any size is
// never held in memory; it never fails on malformed content: missing columns
// stay cleared, surplus columns are dropped, junk after a value is skipped,
// over-long texts are cut to the field's width, a Ctrl-Z ends the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "storage/file_declaration.h"

namespace gl::interchange {

inline constexpr char kDelimiter = ',';
inline constexpr char kQuote = '"';
inline constexpr char kCtrlZ = 26;

// How one field appears as a column.
enum class CsvValue : std::uint8_t { Text, Integer, Decimal };

struct CsvColumn {
    CsvValue value = CsvValue::Text;
    std::uint16_t offset = 0;
    std::uint16_t size = 0;
    bool isSigned = false;  // integers only
};

// The columns of a declaration's record, or 75 ("Invalid Field Type
// Descriptor") when a field has a type with no column form. Integers of 1, 2
// and 4 bytes, decimals of 4 bytes with 2 places, texts and groups are known.
int csvColumns(const storage::FileDeclaration& file, std::vector<CsvColumn>& columns);

// Clears a record the way reading starts: texts blank, numbers zero.
void clearCsvRecord(std::span<const CsvColumn> columns, std::span<std::uint8_t> record);

// Formats records as lines, each field straight into the line.
class CsvWriter {
public:
    // Appends the record's line, CR LF included, to `out`.
    void appendRecord(std::span<const CsvColumn> columns, std::span<const std::uint8_t> record, std::string& out);

private:
    static void appendField(const CsvColumn& column, std::span<const std::uint8_t> record, std::string& out);
};

// Where the reader gets its bytes: up to `size` bytes from `offset` on,
// fewer (or none) at the end. Returns 0, or the system's error number.
class CsvByteSource {
public:
    virtual ~CsvByteSource() = default;
    virtual int read(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& done) = 0;
};

class CsvReader {
public:
    static constexpr std::size_t kDefaultWindow = 64 * 1024;

    explicit CsvReader(std::size_t window = kDefaultWindow);

    // The next read starts at `offset` of the file.
    void restart(std::uint64_t offset = 0);
    // Reads the next record into `record`: 0, 33 at the end of the file (or
    // at a Ctrl-Z), or the source's error number when reading the bytes failed.
    int next(CsvByteSource& source, std::span<const CsvColumn> columns, std::span<std::uint8_t> record);
    // File offset of the next byte to be read.
    std::uint64_t position() const { return m_windowOffset + m_pos; }

private:
    // Byte `ahead` positions past the read position, or -1 at the end.
    int peek(std::size_t ahead);
    void advance(std::size_t count) { m_pos += count; }
    // Outside quotes a record ends at CR LF, at a lone LF or at a lone CR:
    // the bytes that end it here, 0 when none does.
    std::size_t endOfRecordLength();
    bool atEndOfRecord();
    bool atEndOfFile();
    bool readField(const CsvColumn& column, bool first, std::span<std::uint8_t> record);
    void readValue(const CsvColumn& column, std::span<std::uint8_t> record);
    void readQuotedText(char* field, std::size_t size);
    void readUnquotedText(char* field, std::size_t size);
    std::string_view readNumberToken();
    void skipRestOfRecord();
    bool refill(std::size_t wanted);

    std::vector<char> m_window;
    std::size_t m_pos = 0;  // read position inside the window
    std::size_t m_end = 0;  // bytes held in the window
    std::uint64_t m_windowOffset = 0;
    CsvByteSource* m_source = nullptr;
    int m_error = 0;
    char m_token[64];
};

// The number parsers of the reader, exposed for tests: the C conversions
// (leading white space, sign, digits) without locale; an integer saturates
// at the 32-bit range; a decimal is taken to 15 significant digits, rounded
// to 2 places with halves away from zero, and limited to +-99999.99.
std::int32_t parseCsvInteger(std::string_view text);
std::int64_t parseCsvHundredths(std::string_view text);

}  // namespace gl::interchange

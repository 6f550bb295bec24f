/*
 * Converts fixed-layout records to comma-delimited lines and back, both directions driven by the
 * column list that csvColumns derives from a file declaration. Writing appends to the caller's
 * string and keeps no state. Reading goes through peek, which calls refill when the window runs
 * short; the field readers test with peek before they advance, so the read position stays within
 * the bytes held. CsvReader::next clears the record and then fills it column by column, so a short
 * line leaves blanks and zeros behind. A read error is kept in m_error and stops further reading
 * until restart.
 */
#include "interchange/csv_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "catalog/fixed_fields.h"

namespace gl::interchange {

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr std::int64_t kMaxHundredths = catalog::Decimal::kMaxHundredths;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compared by hand because std::isspace depends on the locale and is undefined for negative char
// values.
bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips the white space and reads the sign the C conversions accept.
std::string_view afterSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    negative = false;
    // One sign at most is taken: "--5" leaves "-5", which both number parsers then read as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return text.substr(i);
}

// Builds the value from little-endian bytes; the column may be at most 4 bytes wide, as raw has 32
// bits.
std::int64_t readInteger(const std::uint8_t* at, const CsvColumn& column) {
    std::uint32_t raw = 0;
    for (std::size_t i = 0; i < column.size; ++i) raw |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    if (!column.isSigned) return raw;
    const unsigned bits = 8u * column.size;
    // A narrow negative value is brought down by 2^bits: the 2-byte 0xFFFE is 65534, and less
    // 65536 that is -2.
    if (bits < 32 && (raw & (1u << (bits - 1)))) return static_cast<std::int64_t>(raw) - (std::int64_t{1} << bits);
    return static_cast<std::int32_t>(raw);
}

// Keeps the low column.size bytes, so a value too wide for the field wraps: 70000 in 2 bytes
// becomes 4464.
void storeInteger(std::uint8_t* at, const CsvColumn& column, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < column.size; ++i) at[i] = static_cast<std::uint8_t>(raw >> (8 * i));
}

catalog::Decimal decimalAt(const std::uint8_t* at) {
    catalog::Decimal d;
    std::memcpy(d.bytes.data(), at, d.bytes.size());
    return d;
}

void appendDigits(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Length of a blank-padded text without its trailing blanks, eight bytes
// compared at a time.
std::size_t textLength(const char* text, std::size_t size) {
    // Eight blanks read the same in either byte order. A 20-byte field holding "AB" shrinks from
    // 20 to 12 to 4 by words, then to 2 by single bytes.
    constexpr std::uint64_t kBlanks = 0x2020202020202020;
    std::size_t length = size;
    while (length >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + length - 8, 8);
        if (word != kBlanks) break;
        length -= 8;
    }
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
}

// Rounds a finite, non-negative value, first taken to 15 significant
// digits, to hundredths with halves away from zero.
std::int64_t hundredthsOf(double magnitude) {
    // One above the limit is enough to mean too large, as parseCsvHundredths cuts it back. The
    // bound also keeps the shift below from going negative.
    if (magnitude >= 1e12) return kMaxHundredths + 1;
    if (magnitude == 0.0) return 0;
    char text[32];
    // Fifteen digits drop the binary noise before rounding. 1.005 is held as slightly less but
    // prints as 1.00500000000000e+00; digits is then 100500000000000, shift is 12, and the
    // remaining half rounds 100 up to 101.
    const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
    std::uint64_t digits = 0;
    const char* p = text;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    int exponent = 0;
    const char* exponentText = p + 1;
    if (exponentText < result.ptr && *exponentText == '+') ++exponentText;
    std::from_chars(exponentText, result.ptr, exponent);
    // value * 100 = digits * 10^(exponent - 12); exponent < 12 here.
    const int shift = 12 - exponent;
    // Such a value is far below half a hundredth, and stopping here keeps the divisor within 64
    // bits. 0.005 has shift 15 and still rounds up to 1.
    if (shift > 16) return 0;
    std::uint64_t divisor = 1;
    for (int i = 0; i < shift; ++i) divisor *= 10;
    std::uint64_t quotient = digits / divisor;
    if ((digits % divisor) * 2 >= divisor) ++quotient;
    return static_cast<std::int64_t>(quotient);
}

}  // namespace

// On 75 the columns gathered so far stay in the list, which is then incomplete.
int csvColumns(const storage::FileDeclaration& file, std::vector<CsvColumn>& columns) {
    using storage::FieldType;
    columns.clear();
    for (const storage::FieldDeclaration& field : file.fields) {
        CsvColumn column;
        column.offset = field.offset;
        column.size = field.size;
        switch (field.type) {
        case FieldType::GROUP: continue;
        case FieldType::STRING: column.value = CsvValue::Text; break;
        case FieldType::BYTE:
        case FieldType::USHORT:
        case FieldType::ULONG: column.value = CsvValue::Integer; break;
        case FieldType::SHORT:
        case FieldType::LONG:
            column.value = CsvValue::Integer;
            column.isSigned = true;
            break;
        case FieldType::DECIMAL:
            if (field.size != 4 || field.places != 2) return 75;
            column.value = CsvValue::Decimal;
            break;
        default: return 75;
        }
        // The sum is computed as int, so two 16-bit values cannot wrap. Reading and writing index
        // the record by offset and size without another check, and so need a record of at least
        // recordLength bytes.
        if (column.offset + column.size > file.recordLength) return 75;
        columns.push_back(column);
    }
    return 0;
}

// Bytes that no column covers keep what they held.
void clearCsvRecord(std::span<const CsvColumn> columns, std::span<std::uint8_t> record) {
    for (const CsvColumn& column : columns) {
        std::memset(record.data() + column.offset, column.value == CsvValue::Text ? ' ' : 0, column.size);
    }
}

void CsvWriter::appendRecord(std::span<const CsvColumn> columns, std::span<const std::uint8_t> record,
                             std::string& out) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out.push_back(kDelimiter);
        appendField(columns[i], record, out);
    }
    out.push_back(kCR);
    out.push_back(kLF);
}

void CsvWriter::appendField(const CsvColumn& column, std::span<const std::uint8_t> record, std::string& out) {
    const std::uint8_t* at = record.data() + column.offset;
    switch (column.value) {
    case CsvValue::Text: {
        // Notes and song lists are long texts, mostly blanks: the text is
        // found and copied in pieces between quotes, not byte by byte.
        const char* const text = reinterpret_cast<const char*>(at);
        const std::size_t length = textLength(text, column.size);
        out.push_back(kQuote);
        std::size_t from = 0;
        // Each piece runs up to and including the next quote, which is then written once more:
        // AB"C goes out as AB""C. An all-blank text has length 0 and leaves just the outer quotes.
        while (from < length) {
            const void* quote = std::memchr(text + from, kQuote, length - from);
            const std::size_t to =
                quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - text) + 1 : length;
            out.append(text + from, to - from);
            if (quote) out.push_back(kQuote);
            from = to;
        }
        out.push_back(kQuote);
        break;
    }
    case CsvValue::Integer: {
        const std::int64_t value = readInteger(at, column);
        if (value < 0) out.push_back('-');
        // Negated in 64 bits, so that -2147483648 has a positive counterpart.
        appendDigits(out, static_cast<std::uint64_t>(value < 0 ? -value : value));
        break;
    }
    case CsvValue::Decimal: {
        const std::int64_t hundredths = decimalAt(at).hundredths();
        // The sign is written separately because the whole part can be 0: -5 hundredths gives
        // -0.05.
        if (hundredths < 0) out.push_back('-');
        const auto magnitude = static_cast<std::uint64_t>(hundredths < 0 ? -hundredths : hundredths);
        appendDigits(out, magnitude / 100);
        out.push_back('.');
        out.push_back(static_cast<char>('0' + magnitude % 100 / 10));
        out.push_back(static_cast<char>('0' + magnitude % 10));
        break;
    }
    }
}

std::int32_t parseCsvInteger(std::string_view text) {
    bool negative = false;
    const std::string_view digits = afterSign(text, negative);
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        // Capping after each digit keeps a long run from overflowing, and the cap itself is needed
        // for the negative end. "3000000000" gives 2147483647, "-3000000000" gives -2147483648,
        // and "12.7" stops at the point and gives 12.
        value = std::min(value * 10 + (c - '0'), kLimit);
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

std::int64_t parseCsvHundredths(std::string_view text) {
    bool negative = false;
    const std::string_view number = afterSign(text, negative);
    // The number syntax: digits with one decimal point, then an exponent.
    // from_chars would also take a second sign, "inf" and "nan".
    const bool digitFirst =
        !number.empty() && (isDigit(number[0]) || (number[0] == '.' && number.size() > 1 && isDigit(number[1])));
    if (!digitFirst) return 0;
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    std::int64_t hundredths = 0;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small or too large for a double: tell them apart by the
        // exponent's sign.
        const std::string_view parsed(number.data(), static_cast<std::size_t>(result.ptr - number.data()));
        const auto e = parsed.find_first_of("eE");
        // "1e-400" becomes 0 and "1e400" the limit.
        const bool tiny = e != std::string_view::npos && e + 1 < parsed.size() && parsed[e + 1] == '-';
        hundredths = tiny ? 0 : kMaxHundredths;
    } else if (result.ec == std::errc() && !std::isnan(value)) {
        hundredths = std::isinf(value) ? kMaxHundredths : hundredthsOf(value);
    }
    hundredths = std::min(hundredths, kMaxHundredths);
    // The sign returns after the magnitude is rounded, so halves move away from zero on both
    // sides: "-1.005" gives -101.
    return negative ? -hundredths : hundredths;
}

// The minimum leaves room for the two bytes needed to tell CR LF from a lone CR, or a doubled
// quote from a closing one.
CsvReader::CsvReader(std::size_t window) : m_window(std::max<std::size_t>(window, 16)) {}

// Drops the bytes held and the kept error; while that error stands, refill refuses to read.
void CsvReader::restart(std::uint64_t offset) {
    m_windowOffset = offset;
    m_pos = 0;
    m_end = 0;
    m_error = 0;
}

// Makes at least `wanted` bytes available from the read position. On false, the bytes that did
// arrive stay in the window.
bool CsvReader::refill(std::size_t wanted) {
    if (m_source == nullptr || m_error != 0) return false;
    // Keep the unread bytes, move them to the front, and fill behind them.
    std::memmove(m_window.data(), m_window.data() + m_pos, m_end - m_pos);
    // The offset moves on by the bytes dropped, so position() is the same before and after.
    m_windowOffset += m_pos;
    m_end -= m_pos;
    m_pos = 0;
    // A source may give fewer bytes than asked for, so reading repeats. The end is not remembered:
    // a later peek asks the source again.
    while (m_end < wanted) {
        std::size_t done = 0;
        const int error =
            m_source->read(m_windowOffset + m_end, m_window.data() + m_end, m_window.size() - m_end, done);
        if (error != 0) {
            m_error = error;
            return false;
        }
        if (done == 0) return false;
        m_end += done;
    }
    return true;
}

int CsvReader::peek(std::size_t ahead) {
    if (m_pos + ahead >= m_end && !refill(ahead + 1)) return -1;
    // Through unsigned char, byte 255 stays 255 and is not mistaken for -1.
    return static_cast<unsigned char>(m_window[m_pos + ahead]);
}

std::size_t CsvReader::endOfRecordLength() {
    const int c = peek(0);
    if (c == kCR) return peek(1) == kLF ? 2 : 1;
    return c == kLF ? 1 : 0;
}

bool CsvReader::atEndOfRecord() { return endOfRecordLength() != 0; }

// A failed read looks like the end here too, which stops the loops that test it; next tells the
// two apart by m_error. A Ctrl-Z is not consumed, so later calls meet it again.
bool CsvReader::atEndOfFile() {
    const int c = peek(0);
    return c < 0 || c == kCtrlZ;
}

int CsvReader::next(CsvByteSource& source, std::span<const CsvColumn> columns, std::span<std::uint8_t> record) {
    m_source = &source;
    // Tested before clearing, so at the end of the file the caller's record stays as it was.
    if (atEndOfFile()) return m_error != 0 ? m_error : 33;
    clearCsvRecord(columns, record);
    bool complete = false;
    for (std::size_t i = 0; i < columns.size() && !complete; ++i) complete = readField(columns[i], i == 0, record);
    // When complete is set, the line end has already been consumed or the file has ended; skipping
    // then would swallow the following line. An empty line thus yields a cleared record.
    if (!complete) skipRestOfRecord();
    return m_error;
}

// Returns true once the record has ended. Columns after the first begin just behind the previous
// value and look for its comma. In 5,,7 the second column takes the first comma, meets the next
// and leaves its field cleared; the third takes that comma and reads 7.
bool CsvReader::readField(const CsvColumn& column, bool first, std::span<std::uint8_t> record) {
    bool afterValue = !first;
    for (;;) {
        if (const std::size_t end = endOfRecordLength(); end != 0) {
            advance(end);
            return true;
        }
        if (atEndOfFile()) return true;
        const int c = peek(0);
        if (afterValue) {
            // Whatever followed the previous value up to the next comma.
            advance(1);
            if (c == kDelimiter) afterValue = false;
            continue;
        }
        if (c == ' ' || c == '\t') {
            advance(1);
            continue;
        }
        // An empty field leaves its comma to the next field.
        if (c != kDelimiter) readValue(column, record);
        return false;
    }
}

void CsvReader::readValue(const CsvColumn& column, std::span<std::uint8_t> record) {
    std::uint8_t* at = record.data() + column.offset;
    switch (column.value) {
    case CsvValue::Text:
        if (peek(0) == kQuote) {
            advance(1);
            readQuotedText(reinterpret_cast<char*>(at), column.size);
        } else {
            readUnquotedText(reinterpret_cast<char*>(at), column.size);
        }
        break;
    case CsvValue::Integer: storeInteger(at, column, parseCsvInteger(readNumberToken())); break;
    case CsvValue::Decimal: {
        catalog::Decimal d;
        d.setHundredths(parseCsvHundredths(readNumberToken()));
        std::memcpy(at, d.bytes.data(), d.bytes.size());
        break;
    }
    }
}

// Copies up to the closing quote and consumes it; commas and line breaks inside are data. With
// size 3, "AB""CD" stores AB" and skips CD. A shorter value leaves the blanks set by next.
void CsvReader::readQuotedText(char* field, std::size_t size) {
    std::size_t copied = 0;
    for (;;) {
        if (atEndOfFile()) return;
        const int c = peek(0);
        if (copied == size) {
            // Full: the rest of the value is skipped up to and including its
            // closing quote; a doubled quote is still a quote inside it.
            if (c == kQuote && peek(1) == kQuote) {
                advance(2);
                continue;
            }
            advance(1);
            if (c == kQuote) return;
            continue;
        }
        if (c == kQuote) {
            if (peek(1) != kQuote) {
                advance(1);
                return;
            }
            advance(1);
        }
        field[copied++] = static_cast<char>(c);
        advance(1);
    }
}

// When the field is full the rest of the value stays unread; the next readField or
// skipRestOfRecord passes over it.
void CsvReader::readUnquotedText(char* field, std::size_t size) {
    std::size_t copied = 0;
    while (copied < size && !atEndOfFile() && !atEndOfRecord() && peek(0) != kDelimiter) {
        field[copied++] = static_cast<char>(peek(0));
        advance(1);
    }
}

std::string_view CsvReader::readNumberToken() {
    // The value's bytes up to the next comma or end of record; a longer
    // run than any number is left to the skipping after the value.
    std::size_t length = 0;
    while (length < sizeof m_token && !atEndOfFile() && !atEndOfRecord() && peek(0) != kDelimiter) {
        m_token[length++] = static_cast<char>(peek(0));
        advance(1);
    }
    // The view points into m_token, so it must be parsed before the next call overwrites it.
    return std::string_view(m_token, length);
}

// Takes the line end as well, so that next starts on the following line.
void CsvReader::skipRestOfRecord() {
    while (!atEndOfFile()) {
        if (const std::size_t end = endOfRecordLength(); end != 0) {
            advance(end);
            return;
        }
        advance(1);
    }
}

}  // namespace gl::interchange

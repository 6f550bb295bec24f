// TpsStatus: the outcome of an engine operation on a TPS file. Either success,
// a program error number (5 access denied, 36 invalid data file, or the
// operating system's refusal as the file services report it), or an internal
// status: a number raised when the file contradicts itself or a limit is
// broken. An internal status abandons the operation; the operation layer
// reports it as error 90 with the status as the driver-specific code.
// A value type; the engine never throws.
#pragma once

namespace gl::tps {

inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorInvalidDataFile = 36;
inline constexpr int kErrorFileSystem = 90;

// Internal statuses, by cause.
inline constexpr int kStatusLiteralOverrun = 522;       // literal count larger than the rest of the page
inline constexpr int kStatusRepeatOverrun = 530;        // repeat count larger than the rest of the page
inline constexpr int kStatusRecordTooLong = 824;        // a record longer than 15093 bytes
inline constexpr int kStatusNumbersExhausted = 1173;    // the number counter has run out
inline constexpr int kStatusCannotSplit = 1364;         // a page with fewer than two records must split
inline constexpr int kStatusPageSizeMismatch = 1477;    // stored size does not match the page's region
inline constexpr int kStatusEntriesMismatch = 1602;     // record entries do not end at the uncompressed size
inline constexpr int kStatusImageOverEstimate = 1659;   // page image larger than its size estimate
inline constexpr int kStatusImageTooLarge = 1678;       // page image larger than 15104 bytes
inline constexpr int kStatusNoRegion = 1735;            // page reference in no region
inline constexpr int kStatusAllocatorOverreach = 1781;  // more room asked of a class than it can give
inline constexpr int kStatusNoParentSeparator = 1891;   // no separator points at a page that moves
inline constexpr int kStatusNoParentLevel = 1894;       // the tree has no level above a page that moves
inline constexpr int kStatusShortRead = 2172;           // a read returned fewer bytes than the page needs
inline constexpr int kStatusReadRefused = 2277;         // the operating system refused a read
inline constexpr int kStatusSeekRefused = 2341;         // the operating system refused a position

class [[nodiscard]] TpsStatus {
public:
    TpsStatus() = default;
    static TpsStatus success() { return TpsStatus(); }
    // A program error number (never 0 or 90).
    static TpsStatus error(int code) { return TpsStatus(code, 0); }
    static TpsStatus internal(int status) { return TpsStatus(kErrorFileSystem, status); }
    // An internal status raised because the operating system refused a
    // transfer: `systemRefusal` is the program error number of that refusal
    // (39 disk full, 1117 disk error, ...), so the user learns what the
    // system said and not only that the file could not be read.
    static TpsStatus refusedBySystem(int status, int systemRefusal) {
        TpsStatus s(kErrorFileSystem, status);
        s.m_refusal = systemRefusal;
        return s;
    }

    bool isOk() const { return m_code == 0; }
    bool isInternal() const { return m_internal != 0; }
    // 0 on success, 90 for an internal status, else the error number.
    int errorCode() const { return m_code; }
    // The internal status number, 0 unless isInternal().
    int internalStatus() const { return m_internal; }
    // The system's refusal behind an internal status, 0 when none.
    int systemRefusal() const { return m_refusal; }

    bool operator==(const TpsStatus&) const = default;

private:
    TpsStatus(int code, int internal) : m_code(code), m_internal(internal) {}
    int m_code = 0;
    int m_internal = 0;
    int m_refusal = 0;
};

}  // namespace gl::tps

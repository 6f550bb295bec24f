// OsStatus: the outcome of one operating-system file service, as the error
// number the program shows, and the system's own error number behind it.
// Every system error maps to a number of its own meaning, none of which is
// taken by another error of the program:
//   2 file not found, 3 path not found, 4 too many open files,
//   5 access denied (also a sharing conflict), 19 read-only file system,
//   39 disk full, 45 invalid file name, 206 name too long,
//   1117 the disk reported an input/output error,
//   10000 + N any other system error N.
// A value type; services never throw.
#pragma once

#include <string>
#include <string_view>

namespace gl::os {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadOnlyFileSystem = 19;
inline constexpr int kDiskFull = 39;
inline constexpr int kInvalidFilename = 45;
inline constexpr int kNameTooLong = 206;
inline constexpr int kDiskError = 1117;
inline constexpr int kSystemErrorBase = 10000;

class [[nodiscard]] OsStatus {
public:
    OsStatus() = default;
    static OsStatus success() { return OsStatus(); }
    // A refusal of the program's own making (a sharing conflict, a write to a
    // file opened for reading): a program error number, no system error.
    static OsStatus failure(int code) { return OsStatus(code, 0); }
    // Maps a POSIX errno value to the program's error number.
    static OsStatus fromErrno(int err);

    bool isOk() const { return m_code == 0; }
    int code() const { return m_code; }
    // The errno behind the refusal; 0 when the program refused on its own.
    int systemError() const { return m_errno; }

private:
    OsStatus(int code, int err) : m_code(code), m_errno(err) {}
    int m_code = 0;
    int m_errno = 0;
};

// The short text of an error number this file names (the ones above that
// the engine's own table does not carry: 19, 39, 206, 1117 and the system
// errors); empty for any other number.
std::string systemErrorTitle(int code);

// The sentence that tells the user what the system reported for `path`,
// e.g. "Disk Full: no space left on the disk for /music/jazz.grv"; empty
// for numbers systemErrorTitle does not name. Without a path the title alone.
std::string systemErrorMessage(int code, std::string_view path);

}  // namespace gl::os

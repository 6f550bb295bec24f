// OsStatus: the outcome of one operating-system file service, as the error
// number the program shows (2 file not found, 3 path not found, 4 too many
// open files, 5 access denied, 45 invalid file name, otherwise the system's
// own error number). A value type; services never throw.
#pragma once

namespace gl::os {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidFilename = 45;

class [[nodiscard]] OsStatus {
public:
    OsStatus() = default;
    static OsStatus success() { return OsStatus(); }
    static OsStatus failure(int code) { return OsStatus(code); }
    // Maps a POSIX errno value to the program's error number.
    static OsStatus fromErrno(int err);

    bool isOk() const { return m_code == 0; }
    int code() const { return m_code; }

private:
    explicit OsStatus(int code) : m_code(code) {}
    int m_code = 0;
};

}  // namespace gl::os

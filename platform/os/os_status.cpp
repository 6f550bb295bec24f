/*
 * Turns a POSIX errno into the error number the program shows, and such a number back into text
 * for the user. fromErrno folds several errnos into one number where the program draws no
 * distinction, and moves those without a number of their own above kSystemErrorBase, so that
 * systemErrorTitle can subtract the base to get the errno back. systemErrorMessage builds on the
 * title and passes an empty one on unchanged.
 */
#include "platform/os/os_status.h"

#include <cerrno>
#include <cstring>

namespace gl::os {

OsStatus OsStatus::fromErrno(int err) {
    switch (err) {
    case 0: return success();
    case ENOENT: return OsStatus(kFileNotFound, err);
    case ENOTDIR: return OsStatus(kPathNotFound, err);
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EISDIR:
    case EEXIST: return OsStatus(kAccessDenied, err);
    case EROFS: return OsStatus(kReadOnlyFileSystem, err);
    case ENOSPC:
    case EDQUOT: return OsStatus(kDiskFull, err);
    case EIO: return OsStatus(kDiskError, err);
    case EMFILE:
    case ENFILE: return OsStatus(kTooManyOpenFiles, err);
    case ENAMETOOLONG: return OsStatus(kNameTooLong, err);
    case EINVAL:
    case EILSEQ: return OsStatus(kInvalidFilename, err);
    // An errno of 40 becomes 10040. A negative value gives the bare base, while systemError()
    // still returns it as passed.
    default: return OsStatus(err > 0 ? kSystemErrorBase + err : kSystemErrorBase, err);
    }
}

namespace {

bool isSystemError(int code) { return code >= kSystemErrorBase; }

}  // namespace

std::string systemErrorTitle(int code) {
    switch (code) {
    case kReadOnlyFileSystem: return "Read-Only File System";
    case kDiskFull: return "Disk Full";
    case kNameTooLong: return "Name Too Long";
    case kDiskError: return "I/O Error";
    default: break;
    }
    if (!isSystemError(code)) return {};
    const int err = code - kSystemErrorBase;
    return "System Error " + std::to_string(err) + ": " + std::strerror(err);
}

std::string systemErrorMessage(int code, std::string_view path) {
    std::string title = systemErrorTitle(code);
    if (title.empty() || path.empty()) return title;
    const std::string where(path);
    switch (code) {
    case kReadOnlyFileSystem: return title + ": " + where + " is on a disk that cannot be written";
    case kDiskFull: return title + ": no space left on the disk for " + where;
    case kNameTooLong: return title + ": the system refuses a name as long as " + where;
    case kDiskError: return title + ": the disk reported an error reading or writing " + where;
    default: return title + " (" + where + ")";
    }
}

}  // namespace gl::os

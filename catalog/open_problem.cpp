/*
 * Adds to the engine's message for a failed open what the error code leaves out. Code 36 is
 * explained from the code alone, code 2 by looking at the file on disk, and other codes get no
 * detail, so the line ends after the number.
 */
#include "catalog/open_problem.h"

#include <system_error>

namespace gl::catalog {

namespace {
constexpr int kFileNotFound = 2;
constexpr int kInvalidDataFile = 36;
}  // namespace

std::string openProblemDetail(int errorCode, const std::filesystem::path& path) {
    if (errorCode == kInvalidDataFile) {
        return "its header does not describe a catalogue: it is another kind of file, or its header is damaged";
    }
    if (errorCode != kFileNotFound) return {};
    std::error_code unknown;
    if (!std::filesystem::is_regular_file(path, unknown)) return {};
    // With the error_code argument a failure is reported, not thrown; an unreadable size falls
    // through to the general wording.
    const auto size = std::filesystem::file_size(path, unknown);
    if (!unknown && size == 0) return "the file is empty (0 bytes) and holds no catalogue";
    return "the file is there but holds no catalogue table; its header or tree may be damaged";
}

std::string openProblemText(const storage::ErrorState& errors, const std::filesystem::path& path) {
    const std::string detail = openProblemDetail(errors.ERRORCODE(), path);
    return storage::errorMessage(errors) + " (" + std::to_string(errors.ERRORCODE()) + ")" +
           (detail.empty() ? "" : ": " + detail);
}

}  // namespace gl::catalog

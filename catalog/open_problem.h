// Why a catalogue could not be opened, in words a collector can act on. The
// engine calls a file that holds no catalogue table "File Not Found", which
// misleads when the file is there: it is empty, or its header or tree are
// damaged. The command line and the desktop say the same.
#pragma once

#include <filesystem>
#include <string>

#include "storage/error_state.h"

namespace gl::catalog {

// What is wrong with the file beyond the error code: "the file is empty (0
// bytes) and holds no catalogue", "the file is there but holds no catalogue
// table; its header or tree may be damaged", for "Invalid Data File" that
// the header describes no catalogue, or empty when the code says it all.
std::string openProblemDetail(int errorCode, const std::filesystem::path& path);

// The failed open as one line: "File Not Found (2): the file is empty (0
// bytes) and holds no catalogue" (code-page text).
std::string openProblemText(const storage::ErrorState& errors, const std::filesystem::path& path);

}  // namespace gl::catalog

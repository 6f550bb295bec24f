/*
 * Keeps the outcome of the last failed operation and turns its code into words. A failure stores
 * code, text, label and path in one step, while the file-specific pair is stored by a separate
 * call and survives that step, so the two can come in either order. Resetting empties everything
 * except the label of the file that failed last.
 */
#include "storage/error_state.h"

#include "platform/os/os_status.h"

#include <array>
#include <utility>

namespace gl::storage {

namespace {

constexpr std::array<std::pair<int, const char*>, 28> kTexts{{
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "Access Denied"},
    {8, "Insufficient Memory"},
    {32, "File Is Already Locked"},
    {33, "Record Not Available"},
    {35, "Record Not Found"},
    {36, "Invalid Data File"},
    {37, "File Not Open"},
    {40, "Creates Duplicate Key"},
    {43, "Record Is Already Held"},
    {45, "Invalid Filename"},
    {46, "Key File Must Be Rebuilt"},
    {47, "Invalid Record Declaration"},
    {48, "Unable To Log Transaction"},
    {52, "File Already Open"},
    {54, "No Create Attribute"},
    {56, "LOGOUT Already Active"},
    {63, "Exclusive Access Required"},
    {75, "Invalid Field Type Descriptor"},
    {76, "Invalid Index String"},
    {79, "Unsupported Data Type In File"},
    {80, "Unsupported File Driver Function"},
    {89, "Record Changed By Another Station"},
    {90, "File System Error"},
    {91, "LOGOUT Not Active"},
    {94, "Not A Text File"},
}};

constexpr std::size_t kMaxErrorText = 79;
constexpr int kFileSystemError = 90;

}  // namespace

std::string errorText(int code) {
    std::string text;
    for (const auto& [number, words] : kTexts) {
        if (number == code) text = words;
    }
    // Codes outside the table fall back to the operating system's title, then to the numbered
    // text: 999 becomes "Unknown Error Posted : 999" if the system has no title for it.
    if (text.empty()) text = os::systemErrorTitle(code);
    if (text.empty()) text = "Unknown Error Posted : " + std::to_string(code);
    // A text made only of blanks has no first non-blank, so it is erased whole and the result is
    // empty.
    const auto first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    if (text.size() > kMaxErrorText) text.resize(kMaxErrorText);
    return text;
}

std::string errorMessage(const ErrorState& errors) {
    std::string message = errors.ERROR();
    // FILEERROR can stem from an earlier failure that no clear has followed, so it is shown for
    // code 90 alone.
    if (errors.ERRORCODE() == kFileSystemError && !errors.FILEERROR().empty()) {
        message += ": " + errors.FILEERROR() + " " + errors.FILEERRORCODE();
    }
    return message;
}

void ErrorState::clear() {
    m_code = 0;
    m_text.clear();
    m_fileCode.clear();
    m_fileText.clear();
    m_path.clear();
}

void ErrorState::post(int code, std::string_view file, std::string_view path) {
    m_code = code;
    // The sentence with the path comes first; errorText is the fallback, so its 79-character limit
    // does not apply to that sentence.
    m_text = os::systemErrorMessage(code, path);
    if (m_text.empty()) m_text = errorText(code);
    m_file = file;
    m_path = path;
}

void ErrorState::postFileError(std::string_view fileCode, std::string_view fileText) {
    m_fileCode = fileCode;
    m_fileText = fileText;
}

}  // namespace gl::storage

// The program-wide error state that every file operation posts and the
// procedures test right after the operation: ERRORCODE, ERROR, FILEERRORCODE,
// FILEERROR and the file that failed. One object per program run (held by
// FileOps), so tests can build a fresh one.
#pragma once

#include <string>
#include <string_view>

namespace gl::storage {

class ErrorState {
public:
    int ERRORCODE() const { return m_code; }
    const std::string& ERROR() const { return m_text; }
    const std::string& FILEERRORCODE() const { return m_fileCode; }
    const std::string& FILEERROR() const { return m_fileText; }
    // Label of the declaration whose operation failed last (empty when none).
    const std::string& ERRORFILE() const { return m_file; }
    // The path of the file that failed last, as its declaration names it
    // (empty when the failure concerned no file).
    const std::string& ERRORPATH() const { return m_path; }

    // A successful operation that resets the error state.
    void clear();
    // A failed operation: code, its standard text, and the failing file and
    // its path. A refusal of the operating system that the engine's table has
    // no text for (a full disk, a failing disk, ...) gets the sentence naming
    // the path as its text. FILEERRORCODE and FILEERROR keep their values.
    void post(int code, std::string_view file, std::string_view path = {});
    // What a file kind may post in addition to the code.
    void postFileError(std::string_view fileCode, std::string_view fileText);

private:
    int m_code = 0;
    std::string m_text;
    std::string m_fileCode;
    std::string m_fileText;
    std::string m_file;
    std::string m_path;
};

// The error state in one line of words: ERROR, and for error 90 also what
// FILEERROR and FILEERRORCODE say ("File System Error: I/O Error: the disk
// reported an error reading or writing /music/jazz.grv 2277").
std::string errorMessage(const ErrorState& errors);

// Text of an error code as ERROR shows it without a path ("Unknown Error
// Posted : N" for codes without a text of their own), leading blanks removed,
// at most 79 characters.
std::string errorText(int code);

}  // namespace gl::storage

// CsvFileKind: the comma-delimited file behind the file operation interface.
// It offers what export and import need: CREATE (empty, replacing any file of
// that name; 47 for a declaration with keys or memos, 54 without the CREATE
// attribute), OPEN, SETfile (back to the first byte), NEXT (the next line into
// the record buffer, 33 at the end), APPEND (the record as a line at the end),
// FLUSH and CLOSE. Every other operation fails with 80 and does nothing.
//
// Reading and writing go through in-memory buffers: lines reach the disk when
// the write buffer fills, at FLUSH and at CLOSE; reading works through a
// window of the file. Failures of the system's file services are posted as
// their error numbers (2, 3, 5, 45, or the system's own); a failed or short
// write gives 5.
//
// Text is passed as the file holds it, except that a file written as UTF-8
// (a byte-order mark, or multi-byte sequences, and valid UTF-8 throughout;
// spreadsheet programs write such files) is read converted to the code page.
// Characters the code page lacks are read as "?" and listed in the file's
// CsvTextConversion.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/os_file.h"
#include "storage/file_kind.h"

namespace gl::interchange {

// How the text of a comma-delimited file was read.
struct CsvTextConversion {
    static constexpr std::size_t kListed = 5;  // characters listed by name
    struct Unmapped {
        char32_t character = 0;
        std::uint64_t line = 0;  // 1 for the file's first line
    };
    bool fromUtf8 = false;
    std::vector<Unmapped> unmapped;  // the first kListed of them
    std::uint64_t unmappedCount = 0;

    void note(char32_t character, std::uint64_t line);
};

class CsvFileKind : public storage::FileKind {
public:
    // Written lines are kept until this many bytes are waiting.
    static constexpr std::size_t kWriteBuffer = 64 * 1024;

    // UTF-8 text is checked and converted this many bytes at a time.
    static constexpr std::size_t kTextChunk = 64 * 1024;

    // `textChunk` other than kTextChunk is for tests, to put chunk ends
    // inside small files.
    explicit CsvFileKind(const os::FileSystem& files, std::size_t textChunk = kTextChunk)
        : m_files(files), m_textChunk(textChunk < 4 ? 4 : textChunk) {}

    int createState(storage::FileDeclaration& file) override;
    storage::KindOutcome perform(storage::Op op, storage::FileDeclaration& file, const storage::OpArgs& args,
                                 storage::OpAnswer& answer) override;
    storage::TransactionAbilities abilities() const override { return {}; }

    // How the file open (or last opened) under `file` had its text read;
    // null before its first operation.
    const CsvTextConversion* textConversion(const storage::FileDeclaration& file) const;

private:
    const os::FileSystem& m_files;
    std::size_t m_textChunk;
};

}  // namespace gl::interchange

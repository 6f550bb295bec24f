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
#pragma once

#include "platform/os/os_file.h"
#include "storage/file_kind.h"

namespace gl::interchange {

class CsvFileKind : public storage::FileKind {
public:
    // Written lines are kept until this many bytes are waiting.
    static constexpr std::size_t kWriteBuffer = 64 * 1024;

    explicit CsvFileKind(const os::FileSystem& files) : m_files(files) {}

    int createState(storage::FileDeclaration& file) override;
    storage::KindOutcome perform(storage::Op op, storage::FileDeclaration& file, const storage::OpArgs& args,
                                 storage::OpAnswer& answer) override;
    storage::TransactionAbilities abilities() const override { return {}; }

private:
    const os::FileSystem& m_files;
};

}  // namespace gl::interchange

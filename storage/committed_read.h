// Reading a whole catalogue while another program may be committing to it.
// Every commit rewrites the file's header (its commit-log pointers first, its
// change counter at the end), and the pages a reader relies on are only
// overwritten in between. So a pass over the file saw one committed state
// from start to end exactly when the header read straight from the disk
// before the pass equals the one read after it. A pass that overlapped a
// commit is thrown away and run again from the start, a bounded number of
// times; a reader then reports either what one committed state holds or a
// failure, never a mixture.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/os/os_file.h"

namespace gl::storage {

inline constexpr int kCommittedReadAttempts = 20;
inline constexpr std::size_t kCommittedHeaderBytes = 512;

struct CommittedRead {
    bool settled = false;  // a pass ran with the file unchanged around it
    bool passOk = false;   // that pass met no error
    int attempts = 0;      // passes run
};

// Runs `pass` (one whole read of the file at `path`, true when it met no
// error; it must keep its results until the next call replaces them) until
// the file stayed unchanged around one pass, at most `attempts` times.
CommittedRead readOneCommittedState(const os::FileSystem& files, const std::string& path,
                                    const std::function<bool()>& pass, int attempts = kCommittedReadAttempts);

// The header of a file as it is on the disk at the watch's making, for
// readers that cannot run their pass as one function: `unchanged` tells
// whether the file still holds the state it held then.
class CommitWatch {
public:
    CommitWatch(const os::FileSystem& files, std::string path);
    bool unchanged() const;

private:
    const os::FileSystem& m_files;
    std::string m_path;
    std::array<char, kCommittedHeaderBytes> m_header{};
    bool m_readable = false;
};

// The pause before the next attempt of a reader that met a commit: a little
// longer each time, so that the writer can finish.
void pauseBeforeAttempt(int attempt);

}  // namespace gl::storage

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

#include <functional>
#include <string>

#include "platform/os/os_file.h"

namespace gl::storage {

inline constexpr int kCommittedReadAttempts = 20;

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

}  // namespace gl::storage

#include "storage/committed_read.h"

#include <array>
#include <chrono>
#include <thread>

namespace gl::storage {

namespace {

// Reads the file's header as it is on the disk now into `bytes`; false when
// the file cannot be opened or is shorter than a header.
bool headerOnDisk(const os::FileSystem& files, const std::string& path,
                  std::array<char, kCommittedHeaderBytes>& bytes) {
    bytes.fill(0);
    os::File file;
    if (!files.open(path, os::kAccessRead | os::kShareDenyNone, file).isOk()) return false;
    std::size_t got = 0;
    const bool readable = file.read(0, bytes.data(), bytes.size(), got).isOk() && got == kCommittedHeaderBytes;
    if (!readable) bytes.fill(0);
    return readable;
}

}  // namespace

CommitWatch::CommitWatch(const os::FileSystem& files, std::string path) : m_files(files), m_path(std::move(path)) {
    m_readable = headerOnDisk(m_files, m_path, m_header);
}

bool CommitWatch::unchanged() const {
    std::array<char, kCommittedHeaderBytes> now{};
    const bool readable = headerOnDisk(m_files, m_path, now);
    return readable == m_readable && now == m_header;
}

void pauseBeforeAttempt(int attempt) { std::this_thread::sleep_for(std::chrono::milliseconds(attempt)); }

CommittedRead readOneCommittedState(const os::FileSystem& files, const std::string& path,
                                    const std::function<bool()>& pass, int attempts) {
    CommittedRead outcome;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const CommitWatch watch(files, path);
        outcome.passOk = pass();
        outcome.attempts = attempt;
        if (watch.unchanged()) {
            outcome.settled = true;
            return outcome;
        }
        // A writer is committing: give it a moment to finish before reading again.
        pauseBeforeAttempt(attempt);
    }
    return outcome;
}

}  // namespace gl::storage

#include "storage/committed_read.h"

#include <array>
#include <chrono>
#include <thread>

namespace gl::storage {

namespace {

constexpr std::size_t kHeaderBytes = 512;

// The file's header as it is on the disk now; `readable` false when the
// file cannot be opened or is shorter than a header.
struct HeaderImage {
    bool readable = false;
    std::array<char, kHeaderBytes> bytes{};
    bool operator==(const HeaderImage&) const = default;
};

HeaderImage headerOnDisk(const os::FileSystem& files, const std::string& path) {
    HeaderImage image;
    os::File file;
    if (!files.open(path, os::kAccessRead | os::kShareDenyNone, file).isOk()) return image;
    std::size_t got = 0;
    image.readable = file.read(0, image.bytes.data(), image.bytes.size(), got).isOk() && got == kHeaderBytes;
    if (!image.readable) image.bytes.fill(0);
    return image;
}

}  // namespace

CommittedRead readOneCommittedState(const os::FileSystem& files, const std::string& path,
                                    const std::function<bool()>& pass, int attempts) {
    CommittedRead outcome;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const HeaderImage before = headerOnDisk(files, path);
        outcome.passOk = pass();
        outcome.attempts = attempt;
        if (headerOnDisk(files, path) == before) {
            outcome.settled = true;
            return outcome;
        }
        // A writer is committing: give it a moment to finish, a little
        // longer each time, before reading again.
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
    }
    return outcome;
}

}  // namespace gl::storage

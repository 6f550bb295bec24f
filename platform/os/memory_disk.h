// MemoryDisk: files and folders held in memory, served through a FileSystem
// built over it (os_file.h) with the same rules as the disk's files: access
// and sharing modes, lock bytes, the error numbers of refusals, a fault plan.
// No system call is made, so fuzz targets and crash tests run without disk
// I/O or fsync.
//
// A disk may record: from startRecording() on it keeps every change made to
// it (each write with its bytes, each change of a file's size, each flush,
// creation, removal and rename) beside an image of the files as they were,
// so that PowerCut (power_cut.h) can rebuild what a power cut at any moment
// of the run could have left.
//
// Paths are kept lexically normalised, relative ones taken from the disk's
// working folder. A file can be created only in a folder the disk holds;
// "/" always exists. Not thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/os_status.h"

namespace gl::os {

class File;
struct MemoryNode;

class MemoryDisk {
public:
    using Bytes = std::vector<char>;

    // One recorded change. Files are named by node: a number that stays with
    // the file through renames (as an inode does).
    struct Change {
        enum class Kind { Write, SetEnd, Flush, Create, Remove, Rename };
        Kind kind = Kind::Write;
        std::uint64_t node = 0;    // Write, SetEnd, Flush, Create
        std::uint64_t offset = 0;  // Write: where; SetEnd: the new size
        Bytes bytes;               // Write
        std::string path, to;      // Create, Remove: the path; Rename: from path to `to`
    };
    // The files as they stood when recording began.
    struct Image {
        std::map<std::string, std::uint64_t> names;  // path -> node
        std::map<std::uint64_t, Bytes> contents;     // node -> bytes
    };

    MemoryDisk();
    ~MemoryDisk();
    MemoryDisk(const MemoryDisk&) = delete;
    MemoryDisk& operator=(const MemoryDisk&) = delete;

    // The largest file the disk holds: a write or a size beyond it is
    // refused as a full disk refuses it (ENOSPC). 1 GiB unless set.
    void setFileLimit(std::uint64_t bytes) { m_fileLimit = bytes; }
    std::uint64_t fileLimit() const { return m_fileLimit; }

    // Adds the folder and every folder above it.
    void addFolder(const std::string& path);
    // Creates or replaces a whole file outside any open (not recorded).
    void putFile(const std::string& path, Bytes bytes);
    // The bytes of a file, or none when there is no such file.
    std::optional<Bytes> fileBytes(const std::string& path) const;
    std::vector<std::string> filePaths() const;
    std::string normalise(const std::string& path) const;

    // Forgets any earlier recording, keeps the image of the files as they
    // stand and records every change from here on.
    void startRecording();
    const Image& recordedImage() const { return m_image; }
    const std::vector<Change>& changes() const { return m_changes; }
    // Replaces every file with those of `image` (the folders stay); files
    // still open keep their old contents, unreachable. Not recorded.
    void restore(const Image& image);

private:
    friend class File;
    friend class FileSystem;

    OsStatus open(const std::string& path, unsigned mode, bool create, bool claimsSharing, File& out);
    OsStatus move(const std::string& from, const std::string& to, bool replace);
    // Creates a new empty file named by `pattern` with its "XXXXXX" replaced
    // by digits no file of the folder has.
    OsStatus createUnique(const std::string& pattern, std::string& created);
    // A flush of a folder: every change of names so far is on the disk
    // (recorded as a flush of node 0).
    void flushNames();
    OsStatus remove(const std::string& path);
    bool exists(const std::string& path) const;
    bool isFolder(const std::string& path) const;
    OsStatus setWorkingFolder(const std::string& path);
    const std::string& workingFolder() const { return m_working; }
    bool parentExists(const std::string& normalised) const;
    void record(Change change);
    bool recording() const { return m_recording; }

    std::map<std::string, std::shared_ptr<MemoryNode>> m_files;
    std::set<std::string> m_folders;
    std::string m_working = "/";
    std::uint64_t m_nextNode = 1;
    std::uint64_t m_nextOpen = 1;
    std::uint64_t m_fileLimit = std::uint64_t{1} << 30;
    bool m_recording = false;
    Image m_image;
    std::vector<Change> m_changes;
};

// One file of a MemoryDisk, shared by the disk's name for it and its opens.
struct MemoryNode {
    struct Open {
        std::uint64_t id;
        unsigned mode;
        bool claimsSharing;  // false for a lock handle
    };
    std::uint64_t id = 0;
    MemoryDisk::Bytes bytes;
    std::vector<Open> opens;
    std::map<std::uint64_t, std::uint64_t> lockOwners;  // lock byte -> open
};

}  // namespace gl::os

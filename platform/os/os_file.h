// Operating-system file services over POSIX: open with access and sharing
// modes, create, positioned read and write, set end of file, flush to the
// disk, and whole-file copy, move and delete, plus the working folder.
//
// The open mode word holds the access in bits 0x03 (0 read, 1 write, 2 read
// and write) and the sharing in bits 0x70 (0x00 and 0x40 deny nothing, 0x10
// denies reading and writing to others, 0x20 denies writing, 0x30 denies
// reading). POSIX has no sharing modes, so they are emulated with
// open-file-description locks on four bytes far beyond any data: every open
// holds a shared lock on the byte of each right it uses and of each right it
// denies, then checks that no other open holds the opposite byte. The locks
// belong to the open file description, so the rules hold between processes
// and between two opens inside one process, and vanish with the descriptor.
//
// Lock bytes are one-byte advisory locks that a file format places at
// offsets of its own choosing (below the sharing bytes): exclusive, owned by
// the open file description like the sharing locks, so two opens in one
// process contend for them as two processes would.
//
// Every service returns an OsStatus; nothing throws. A FileSystem may carry a
// FaultPlan (tests) that every file opened through it consults, and a pause
// that waits between attempts to take a lock byte (tests replace it). A
// FileSystem built over a MemoryDisk (memory_disk.h) serves that disk's files
// instead of the system's, by the same rules.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/fault_plan.h"
#include "platform/os/memory_disk.h"
#include "platform/os/os_status.h"

namespace gl::os {

inline constexpr unsigned kAccessMask = 0x03;
inline constexpr unsigned kAccessRead = 0x00;
inline constexpr unsigned kAccessWrite = 0x01;
inline constexpr unsigned kAccessReadWrite = 0x02;
inline constexpr unsigned kShareMask = 0x70;
inline constexpr unsigned kShareDenyAll = 0x10;
inline constexpr unsigned kShareDenyWrite = 0x20;
inline constexpr unsigned kShareDenyRead = 0x30;
inline constexpr unsigned kShareDenyNone = 0x40;

inline bool modeWrites(unsigned mode) { return (mode & kAccessMask) != kAccessRead; }

// One open file. Move-only; closing (or destruction) releases its locks.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return m_fd >= 0 || m_node != nullptr; }
    unsigned mode() const { return m_mode; }

    // Reads up to `size` bytes at `offset`; `done` receives the count read
    // (fewer at the end of the file).
    OsStatus read(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& done);
    // Writes `size` bytes at `offset`; `done` receives the count written.
    // A short write is reported as success with done < size.
    OsStatus write(std::uint64_t offset, const void* buffer, std::size_t size, std::size_t& done);
    OsStatus setEnd(std::uint64_t size);
    // Returns once the file's data is on the disk (fsync).
    OsStatus flush();
    OsStatus size(std::uint64_t& out) const;
    void close();

    // Takes the exclusive lock byte at `offset` without waiting: `taken` is
    // false when another open holds it. Taking a byte this open already
    // holds succeeds. A descriptor opened only for reading cannot hold an
    // exclusive lock, so it takes a shared one and gives it up again when
    // another open holds the byte; of two such opens racing for one byte
    // both may then fail, never both succeed.
    OsStatus tryLockByte(std::uint64_t offset, bool& taken);
    // Releases the byte if this open holds it.
    OsStatus unlockByte(std::uint64_t offset);
    // Whether another open holds the byte; this open's own locks do not count.
    OsStatus byteLockedByOthers(std::uint64_t offset, bool& locked) const;

private:
    friend class FileSystem;
    friend class MemoryDisk;
    File(int fd, unsigned mode, FaultPlan* faults) : m_fd(fd), m_mode(mode), m_faults(faults) {}
    void undoUnflushedWrites();
    // The transfers themselves, on the system's file or the memory disk's,
    // once the fault plan has had its say.
    OsStatus transferIn(std::uint64_t offset, char* out, std::size_t size, std::size_t& done) const;
    OsStatus transferOut(std::uint64_t offset, const char* in, std::size_t size, std::size_t& done);
    OsStatus resize(std::uint64_t size);
    OsStatus sync();

    int m_fd = -1;
    unsigned m_mode = 0;
    FaultPlan* m_faults = nullptr;
    // A file of a memory disk: the disk, the file and this open's number.
    MemoryDisk* m_disk = nullptr;
    std::shared_ptr<MemoryNode> m_node;
    std::uint64_t m_openId = 0;
    // Old contents of ranges written since the last flush, kept only when
    // the fault plan may simulate a crash at a flush.
    struct Undo {
        std::uint64_t offset;
        std::vector<char> bytes;
        std::uint64_t oldSize;
    };
    std::vector<Undo> m_unflushed;
};

// The file services of one program (or one test). Holds the optional fault
// plan and the pause between lock attempts; stateless otherwise.
inline constexpr std::chrono::seconds kStaleReplacementAge{60};

class FileSystem {
public:
    using Pause = std::function<void(std::chrono::seconds)>;

    explicit FileSystem(FaultPlan* faults = nullptr) : m_faults(faults) {}
    // File services over the files of `disk` (which must outlive them).
    explicit FileSystem(MemoryDisk& disk, FaultPlan* faults = nullptr) : m_faults(faults), m_disk(&disk) {}

    // Opens an existing file with the mode word. Refusals: 2 no such file,
    // 3 no such folder, 4 too many open files, 5 access denied or a sharing
    // conflict, 45 an invalid name.
    OsStatus open(const std::string& path, unsigned mode, File& out) const;
    // Creates the file (emptying an existing one) and opens it with the mode
    // word; a write access is implied.
    OsStatus create(const std::string& path, unsigned mode, File& out) const;
    // Opens the file, creating it empty when it does not exist.
    OsStatus openOrCreate(const std::string& path, unsigned mode, File& out) const;
    // Opens an existing file only to take lock bytes on it: the descriptor
    // claims no sharing rights, so it never conflicts with the opens that
    // read and write the file, and it refuses writes. It is opened for
    // writing when the system allows (exclusive locks), else for reading.
    OsStatus openLockHandle(const std::string& path, File& out) const;

    // Told the bytes copied so far and the whole size after each piece of a
    // copy, so that a long copy can show how far it is.
    using CopyProgress = std::function<void(std::uint64_t copied, std::uint64_t total)>;
    // Copies a whole file, replacing an existing target only once the copy
    // is complete on the disk (through a FileReplacement).
    OsStatus copyFile(const std::string& from, const std::string& to, const CopyProgress& progress = {}) const;
    // Moves a whole file (renames, or copies and deletes across devices).
    OsStatus moveFile(const std::string& from, const std::string& to) const;
    OsStatus removeFile(const std::string& path) const;
    // Creates a new, empty file with a name of its own in the folder of
    // `target` (hidden: a dot, the target's name, ".gl-", the host, the
    // process id and six letters) and returns its path in `created`. Such
    // files of the same target left by processes of this host that are gone
    // (killed while they wrote) are removed first, once older than
    // kStaleReplacementAge; a live writer's file is never touched.
    OsStatus createBeside(const std::string& target, std::string& created) const;
    // Puts `from` in the place of `to` in one step, replacing an existing
    // `to`, and then flushes the folder so that the new name is on the disk.
    OsStatus renameOver(const std::string& from, const std::string& to) const;
    // Flushes the folder holding `path` (its names) to the disk.
    OsStatus flushFolderOf(const std::string& path) const;
    // Opens the file and flushes its data to the disk.
    OsStatus flushPath(const std::string& path) const;
    bool exists(const std::string& path) const;
    bool isDirectory(const std::string& path) const;

    std::string workingFolder() const;
    OsStatus setWorkingFolder(const std::string& path) const;
    // The absolute, lexically normalised form of `path`, relative paths
    // taken from the working folder.
    std::string fullPath(const std::string& path) const;

    FaultPlan* faults() const { return m_faults; }

    // Waits between two attempts to take a lock byte: sleeps, unless a pause
    // of its own was set (tests count the waits instead of waiting).
    void pause(std::chrono::seconds duration) const;
    void setPause(Pause pause) { m_pause = std::move(pause); }

private:
    OsStatus openWith(const std::string& path, unsigned mode, int flags, File& out) const;
    OsStatus injectedRenameFault() const;
    void removeStaleBeside(const std::filesystem::path& target, const std::string& hostPrefix) const;
    FaultPlan* m_faults;
    MemoryDisk* m_disk = nullptr;
    Pause m_pause;
};

// Safe replacement of a whole file: the new contents are written to a
// temporary file beside the target (begin), which takes the target's place
// only when complete (finish: flush it, rename it over the target, flush the
// folder). Until then the target stays exactly as it was; a failure, or
// giving up (abandon, or destruction before finish), removes the temporary
// file. A process killed before finish leaves the old target and a hidden
// temporary file, never a partial target.
//
//   FileReplacement replacement(files);
//   if (!replacement.begin(target).isOk()) ...
//   write the whole new file at replacement.temporaryPath(), close it
//   if (!replacement.finish().isOk()) ...   // old target untouched
class FileReplacement {
public:
    explicit FileReplacement(const FileSystem& files) : m_files(files) {}
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    OsStatus begin(const std::string& target);
    const std::string& temporaryPath() const { return m_temporary; }
    const std::string& target() const { return m_target; }
    OsStatus finish();
    void abandon();

private:
    const FileSystem& m_files;
    std::string m_target;
    std::string m_temporary;
};

}  // namespace gl::os

/*
 * Carries out file opening, positioned reading and writing, locking, copying and replacement,
 * either through system calls or on a MemoryDisk. A File holds either a descriptor or a memory
 * node, and its methods branch on the node first. FileSystem opens Files, claiming the sharing
 * rules as it does so, and hands them its fault plan, whose verdicts can fail, shorten or drop an
 * operation before it reaches the data. While the plan tracks unflushed writes, the old bytes are
 * kept until a flush succeeds, so that a dropped flush can take them back. FileReplacement builds
 * on this: begin() makes a temporary file, the caller fills it, finish() flushes and renames it.
 */
#include "platform/os/os_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/os/share_modes.h"

namespace gl::os {

namespace {

// Lock bytes of the sharing emulation: far beyond any file's data, so they
// never meet the byte ranges a file format might lock for its own use.
constexpr off_t kLockBase = off_t{1} << 62;
// An open holds a lock on one byte for each right it uses and each right it denies. Conflicts show
// up as a lock on the opposite byte: a writer looks at kDeniesWrite, an open that denies writing
// looks at kHasWrite.
enum LockByte : off_t { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

// Sets (F_RDLCK, F_WRLCK) or clears (F_UNLCK) this open file description's
// lock on one byte without waiting; errno tells why it failed.
bool placeLock(int fd, short type, off_t at) {
    // The zero initialisation matters: the F_OFD commands require l_pid to be 0 and fail with
    // EINVAL otherwise.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open file description holds a lock on the byte; false
// with errno set when the system cannot tell.
bool queryOthers(int fd, off_t at, bool& locked) {
    struct flock fl {};
    // Asking about a write lock finds shared and exclusive holders alike; asking about a read lock
    // would miss the shared ones. Locks of this same open file description do not conflict with it
    // and so are not reported.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    // The system sets l_type to F_UNLCK when nothing stands in the way, and otherwise overwrites
    // it with the lock that does.
    locked = fl.l_type != F_UNLCK;
    return true;
}

// The refusal a lock meets when another open holds the byte.
bool isConflict(int err) { return err == EAGAIN || err == EACCES; }

// The locks are shared so that several opens can hold the same byte, as two readers both hold
// kHasRead. Placing one therefore does not reveal a sharing conflict; heldByOthers() has to ask.
bool takeSharedLock(int fd, off_t byte) { return placeLock(fd, F_RDLCK, kLockBase + byte); }

// True when another open file description holds a lock on the byte (also
// when the system cannot tell: the sharing rules then refuse the open).
bool heldByOthers(int fd, off_t byte) {
    bool locked = true;
    return !queryOthers(fd, kLockBase + byte, locked) || locked;
}

// Takes the locks for the mode and checks them against every other open.
// Each open locks before it checks, so of two racing opens at least one sees
// the other: two conflicting opens can never both succeed.
OsStatus claimSharing(int fd, unsigned mode) {
    // Example: an open that reads and denies writing locks bytes 0 and 3, then asks about bytes 2
    // (someone denies reading) and 1 (someone writes). A later open for writing locks byte 1,
    // finds byte 3 held and is refused.
    const Rights has = accessRights(mode);
    const Rights denies = deniedRights(mode);
    const std::pair<bool, off_t> claims[] = {
        {has.read, kHasRead}, {has.write, kHasWrite}, {denies.read, kDeniesRead}, {denies.write, kDeniesWrite}};
    for (const auto& [wanted, byte] : claims) {
        // Locks already placed are not taken back here. They go when the caller closes the
        // descriptor, which it must do on failure.
        if (wanted && !takeSharedLock(fd, byte)) return OsStatus::fromErrno(errno == EAGAIN ? EACCES : errno);
    }
    if ((has.read && heldByOthers(fd, kDeniesRead)) || (has.write && heldByOthers(fd, kDeniesWrite)) ||
        (denies.read && heldByOthers(fd, kHasRead)) || (denies.write && heldByOthers(fd, kHasWrite))) {
        return OsStatus::failure(kAccessDenied);
    }
    return OsStatus::success();
}

// Called after ENOENT to tell a missing folder from a missing file. A bare file name has an empty
// parent, meaning the working folder, which counts as existing.
bool parentFolderExists(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

File::~File() { close(); }

// Leaves the source closed, with descriptor -1 and no node, so its destructor neither closes the
// descriptor nor erases the open that now belongs to this object.
File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_mode(other.m_mode),
      m_faults(other.m_faults),
      m_disk(std::exchange(other.m_disk, nullptr)),
      m_node(std::move(other.m_node)),
      m_openId(std::exchange(other.m_openId, 0)),
      m_unflushed(std::move(other.m_unflushed)) {}

// What this object held is closed first, or its descriptor and locks would outlive it. The self
// check keeps an assignment to itself from closing the file.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_mode = other.m_mode;
        m_faults = other.m_faults;
        m_disk = std::exchange(other.m_disk, nullptr);
        m_node = std::move(other.m_node);
        m_openId = std::exchange(other.m_openId, 0);
        m_unflushed = std::move(other.m_unflushed);
    }
    return *this;
}

// Can be called repeatedly: a closed File has descriptor -1 and no node, so nothing is released
// twice. Closing also gives up the lock bytes, which the system does by itself for a descriptor
// and the node's lists need done by hand.
void File::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (m_node) {
        // Other opens share the node, so only the entries carrying this open's id are erased.
        std::erase_if(m_node->opens, [&](const MemoryNode::Open& o) { return o.id == m_openId; });
        std::erase_if(m_node->lockOwners, [&](const auto& lock) { return lock.second == m_openId; });
        m_node.reset();
    }
    m_disk = nullptr;
    m_unflushed.clear();
}

// Reads without asking the fault plan, so it also serves to save old bytes for an undo. Reaching
// the end of the file is a success with a smaller `done`: 20 bytes asked at offset 90 of a
// 100-byte file give 10.
OsStatus File::transferIn(std::uint64_t offset, char* out, std::size_t size, std::size_t& done) const {
    done = 0;
    if (m_node) {
        const std::uint64_t length = m_node->bytes.size();
        // Must come before the subtraction below, which would wrap round for an offset past the
        // end.
        if (offset >= length) return OsStatus::success();
        done = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - offset));
        std::memcpy(out, m_node->bytes.data() + offset, done);
        return OsStatus::success();
    }
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            // A signal interrupted the call before anything was transferred, so the same range is
            // tried again.
            if (errno == EINTR) continue;
            return OsStatus::fromErrno(errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return OsStatus::success();
}

// The counterpart of transferIn(): mode and fault plan are the caller's business.
// undoUnflushedWrites() writes through here too, so on a recording disk the undoing is recorded
// like other changes.
OsStatus File::transferOut(std::uint64_t offset, const char* in, std::size_t size, std::size_t& done) {
    done = 0;
    if (m_node) {
        const std::uint64_t limit = m_disk->fileLimit();
        // Compared by subtraction because offset + size could overflow. With a limit of 100, 11
        // bytes at offset 90 are more than the 10 left, and the write is refused whole, with no
        // byte changed.
        if (offset > limit || size > limit - offset) return OsStatus::fromErrno(ENOSPC);
        // A write past the end fills the gap with zeros, as a file does: 5 bytes at offset 20 of a
        // 10-byte file make it 25 long, with bytes 10 to 19 zero.
        if (m_node->bytes.size() < offset + size) m_node->bytes.resize(static_cast<std::size_t>(offset + size));
        std::memcpy(m_node->bytes.data() + offset, in, size);
        done = size;
        if (m_disk->recording()) {
            MemoryDisk::Change c;
            c.kind = MemoryDisk::Change::Kind::Write;
            c.node = m_node->id;
            c.offset = offset;
            c.bytes.assign(in, in + size);
            m_disk->record(std::move(c));
        }
        return OsStatus::success();
    }
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, in + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return OsStatus::fromErrno(errno);
        }
        // Ends the loop rather than spinning without progress; the caller sees `done` smaller than
        // `size`.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return OsStatus::success();
}

// Cuts or extends the file; new bytes read as zero on both kinds of storage. Neither mode nor
// fault plan is checked, which lets the undo path use it.
OsStatus File::resize(std::uint64_t size) {
    if (m_node) {
        if (size > m_disk->fileLimit()) return OsStatus::fromErrno(ENOSPC);
        m_node->bytes.resize(static_cast<std::size_t>(size));
        if (m_disk->recording()) {
            MemoryDisk::Change c;
            c.kind = MemoryDisk::Change::Kind::SetEnd;
            c.node = m_node->id;
            c.offset = size;
            m_disk->record(std::move(c));
        }
        return OsStatus::success();
    }
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) return OsStatus::fromErrno(errno);
    return OsStatus::success();
}

// Bytes in memory need no flushing, so on a disk this only marks the point in the recording up to
// which the file's changes are durable.
OsStatus File::sync() {
    if (m_node) {
        if (m_disk->recording()) {
            MemoryDisk::Change c;
            c.kind = MemoryDisk::Change::Kind::Flush;
            c.node = m_node->id;
            m_disk->record(std::move(c));
        }
        return OsStatus::success();
    }
    if (::fsync(m_fd) != 0) return OsStatus::fromErrno(errno);
    return OsStatus::success();
}

OsStatus File::read(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& done) {
    done = 0;
    if (!isOpen()) return OsStatus::fromErrno(EBADF);
    if (m_faults) {
        const FaultPlan::Verdict v = m_faults->onRead(offset, size);
        if (v.action == FaultPlan::Verdict::Action::Fail) return OsStatus::fromErrno(v.errorNumber);
        // A shortened read looks to the caller like one that met the end of the file: success with
        // a small `done`.
        if (v.action == FaultPlan::Verdict::Action::Partial) size = v.bytes;
    }
    return transferIn(offset, static_cast<char*>(buffer), size, done);
}

// The mode is checked before the plan is asked, so a refused write does not reach the plan. After
// the verdict the bytes about to be overwritten are saved, and only then is the data transferred.
OsStatus File::write(std::uint64_t offset, const void* buffer, std::size_t size, std::size_t& done) {
    done = 0;
    if (!isOpen()) return OsStatus::fromErrno(EBADF);
    if (!modeWrites(m_mode)) return OsStatus::failure(kAccessDenied);
    std::size_t toWrite = size;
    bool reportWhole = false;
    if (m_faults) {
        // Taken before onWrite(), since that call may itself bring on the crash. Only the
        // comparison of before and after shows that this very write was the one torn.
        const bool wasCrashed = m_faults->crashed();
        const FaultPlan::Verdict v = m_faults->onWrite(offset, size);
        switch (v.action) {
        case FaultPlan::Verdict::Action::Fail: return OsStatus::fromErrno(v.errorNumber);
        // The caller is told that everything was written although no byte was.
        case FaultPlan::Verdict::Action::Drop: done = size; return OsStatus::success();
        case FaultPlan::Verdict::Action::Partial:
            toWrite = v.bytes;
            // A torn write at a crash is never noticed by the writer.
            reportWhole = !wasCrashed && m_faults->crashed();
            break;
        case FaultPlan::Verdict::Action::Proceed: break;
        }
        if (m_faults->tracksUnflushedWrites()) {
            // Example: 20 bytes written at offset 90 of a 100-byte file. Only bytes 90 to 99 exist
            // to be saved, so the buffer shrinks to 10 and the old size 100 is kept; undoing puts
            // the 10 back and cuts the file to 100.
            Undo undo{offset, std::vector<char>(toWrite), 0};
            std::uint64_t current = 0;
            (void)this->size(current);
            undo.oldSize = current;
            std::size_t got = 0;
            (void)transferIn(offset, undo.bytes.data(), toWrite, got);
            undo.bytes.resize(got);
            m_unflushed.push_back(std::move(undo));
        }
    }
    const OsStatus s = transferOut(offset, static_cast<const char*>(buffer), toWrite, done);
    if (!s.isOk()) return s;
    // The torn part has been stored, but the caller is told the full size.
    if (reportWhole) done = size;
    return OsStatus::success();
}

OsStatus File::setEnd(std::uint64_t size) {
    if (!isOpen()) return OsStatus::fromErrno(EBADF);
    if (!modeWrites(m_mode)) return OsStatus::failure(kAccessDenied);
    if (m_faults) {
        if (m_faults->onSetEnd().action == FaultPlan::Verdict::Action::Drop) return OsStatus::success();
        if (m_faults->tracksUnflushedWrites()) {
            std::uint64_t current = 0;
            (void)this->size(current);
            // Cutting 100 bytes to 60 saves the 40 bytes from offset 60 and the size 100. Growing
            // loses no bytes, so the entry then holds the old size alone.
            Undo undo{size, {}, current};
            if (current > size) {
                undo.bytes.resize(static_cast<std::size_t>(current - size));
                std::size_t got = 0;
                (void)transferIn(size, undo.bytes.data(), undo.bytes.size(), got);
                undo.bytes.resize(got);
            }
            m_unflushed.push_back(std::move(undo));
        }
    }
    return resize(size);
}

// Runs from the newest entry to the oldest, because each holds the state just before its own
// change. If a byte went from a to b to c, the entries hold a and b; going backwards puts b and
// then a, going forwards would end on b.
void File::undoUnflushedWrites() {
    for (auto it = m_unflushed.rbegin(); it != m_unflushed.rend(); ++it) {
        std::size_t put = 0;
        // The bytes go back before the size is set: transferOut() may have to grow a file that was
        // cut, and resize() then removes whatever a later write had added.
        if (!it->bytes.empty()) (void)transferOut(it->offset, it->bytes.data(), it->bytes.size(), put);
        (void)resize(it->oldSize);
    }
    m_unflushed.clear();
}

OsStatus File::flush() {
    if (!isOpen()) return OsStatus::fromErrno(EBADF);
    if (m_faults) {
        const bool wasCrashed = m_faults->crashed();
        const FaultPlan::Verdict v = m_faults->onFlush();
        if (v.action == FaultPlan::Verdict::Action::Drop) {
            // A dropped flush loses the writes since the last good one. Once the plan was already
            // crashed before this call, nothing more is undone.
            if (!wasCrashed) undoUnflushedWrites();
            return OsStatus::success();
        }
        if (v.action == FaultPlan::Verdict::Action::Fail) return OsStatus::fromErrno(v.errorNumber);
    }
    const OsStatus s = sync();
    if (!s.isOk()) return s;
    // Cleared only after sync() succeeded. After a failed flush the entries stay, and a later
    // dropped flush can still undo them.
    m_unflushed.clear();
    return OsStatus::success();
}

OsStatus File::size(std::uint64_t& out) const {
    out = 0;
    struct stat st {};
    if (m_node) {
        out = m_node->bytes.size();
        return OsStatus::success();
    }
    if (m_fd < 0) return OsStatus::fromErrno(EBADF);
    if (::fstat(m_fd, &st) != 0) return OsStatus::fromErrno(errno);
    out = static_cast<std::uint64_t>(st.st_size);
    return OsStatus::success();
}

// The status tells whether the question could be answered, `taken` what the answer was. A byte
// held by another open is therefore a success with `taken` false.
OsStatus File::tryLockByte(std::uint64_t offset, bool& taken) {
    taken = false;
    if (m_node) {
        // emplace() leaves an existing owner in place and returns it, so an open that takes a byte
        // it already owns is told it has it.
        const auto [lock, placed] = m_node->lockOwners.emplace(offset, m_openId);
        taken = placed || lock->second == m_openId;
        return OsStatus::success();
    }
    if (m_fd < 0) return OsStatus::fromErrno(EBADF);
    const auto at = static_cast<off_t>(offset);
    // An exclusive lock needs a descriptor open for writing; EBADF leads a read-only one to the
    // shared lock further down.
    if (placeLock(m_fd, F_WRLCK, at)) {
        taken = true;
        return OsStatus::success();
    }
    if (isConflict(errno)) return OsStatus::success();
    // EBADF: the descriptor is not open for writing.
    if (errno != EBADF) return OsStatus::fromErrno(errno);
    if (!placeLock(m_fd, F_RDLCK, at)) return isConflict(errno) ? OsStatus::success() : OsStatus::fromErrno(errno);
    // A shared lock excludes writers' exclusive locks; another shared holder
    // is only seen by asking after taking it.
    bool others = true;
    const bool known = queryOthers(m_fd, at, others);
    // Kept because the unlock below may change errno. That unlock matters: a failed try must leave
    // no lock behind to block others. Two read-only opens racing for the byte may both see each
    // other and both give up, but cannot both succeed.
    const int err = errno;
    if (known && !others) {
        taken = true;
        return OsStatus::success();
    }
    (void)placeLock(m_fd, F_UNLCK, at);
    return known ? OsStatus::success() : OsStatus::fromErrno(err);
}

// A byte that this open does not own is left as it is, and the call still succeeds.
OsStatus File::unlockByte(std::uint64_t offset) {
    if (m_node) {
        const auto lock = m_node->lockOwners.find(offset);
        if (lock != m_node->lockOwners.end() && lock->second == m_openId) m_node->lockOwners.erase(lock);
        return OsStatus::success();
    }
    if (m_fd < 0) return OsStatus::fromErrno(EBADF);
    if (!placeLock(m_fd, F_UNLCK, static_cast<off_t>(offset))) return OsStatus::fromErrno(errno);
    return OsStatus::success();
}

// A lock held by this open itself does not count.
OsStatus File::byteLockedByOthers(std::uint64_t offset, bool& locked) const {
    locked = false;
    if (m_node) {
        const auto lock = m_node->lockOwners.find(offset);
        locked = lock != m_node->lockOwners.end() && lock->second != m_openId;
        return OsStatus::success();
    }
    if (m_fd < 0) return OsStatus::fromErrno(EBADF);
    if (!queryOthers(m_fd, static_cast<off_t>(offset), locked)) return OsStatus::fromErrno(errno);
    return OsStatus::success();
}

OsStatus FileSystem::openWith(const std::string& path, unsigned mode, int flags, File& out) const {
    // Closing comes first so that a failed open leaves `out` closed, and so that sharing locks it
    // still held on the same file do not refuse the new open.
    out.close();
    if (path.empty()) return OsStatus::failure(kInvalidFilename);
    if (m_faults) {
        const FaultPlan::Verdict v = m_faults->onOpen();
        if (v.action == FaultPlan::Verdict::Action::Fail) return OsStatus::fromErrno(v.errorNumber);
    }
    if (m_disk) {
        // The disk applies the sharing rules itself. The plan is attached only to a File that was
        // really opened.
        OsStatus s = m_disk->open(path, mode, (flags & O_CREAT) != 0, true, out);
        if (s.isOk()) out.m_faults = m_faults;
        return s;
    }
    // Write-only access is opened for reading too: the sharing locks need a
    // readable descriptor. The File itself still refuses nothing it allows.
    flags |= modeWrites(mode) ? O_RDWR : O_RDONLY;
    // O_CLOEXEC also protects the locks: they belong to the open file description, and a program
    // started with an inherited copy would keep them held after close().
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved because the stat() in parentFolderExists() may overwrite errno.
        const int err = errno;
        if (err == ENOENT && !parentFolderExists(path)) return OsStatus::failure(kPathNotFound);
        return OsStatus::fromErrno(err);
    }
    struct stat st {};
    // The system lets a folder be opened for reading, so it is refused here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return OsStatus::failure(kAccessDenied);
    }
    // The File owns the descriptor before any lock is placed. If the claim is refused, its
    // destructor closes the descriptor and with it drops the locks already taken.
    File file(fd, mode, m_faults);
    OsStatus s = claimSharing(fd, mode);
    if (!s.isOk()) return s;
    out = std::move(file);
    return OsStatus::success();
}

OsStatus FileSystem::open(const std::string& path, unsigned mode, File& out) const {
    return openWith(path, mode, 0, out);
}

OsStatus FileSystem::create(const std::string& path, unsigned mode, File& out) const {
    // A mode without write access is raised to read and write, keeping its sharing bits, because
    // setEnd() below refuses a File that may not write.
    if (!modeWrites(mode)) mode = (mode & ~kAccessMask) | kAccessReadWrite;
    // Emptying waits until the sharing rules allow this open: truncating at
    // open time would destroy a file another holder denies us.
    OsStatus s = openWith(path, mode, O_CREAT, out);
    if (!s.isOk()) return s;
    return out.setEnd(0);
}

// Existing contents are kept; unlike create(), nothing is emptied.
OsStatus FileSystem::openOrCreate(const std::string& path, unsigned mode, File& out) const {
    return openWith(path, mode, O_CREAT, out);
}

OsStatus FileSystem::openLockHandle(const std::string& path, File& out) const {
    out.close();
    if (path.empty()) return OsStatus::failure(kInvalidFilename);
    if (m_disk) return m_disk->open(path, kAccessRead | kShareDenyNone, false, false, out);
    // Writing is asked for first because only a writable descriptor can take an exclusive lock.
    // Where permissions or a read-only file system forbid it, tryLockByte() falls back to a shared
    // lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && !parentFolderExists(path)) return OsStatus::failure(kPathNotFound);
        return OsStatus::fromErrno(err);
    }
    // Read access only, so that the handle refuses every write; it takes no
    // part in the sharing rules and consults no fault plan.
    out = File(fd, kAccessRead | kShareDenyNone, nullptr);
    return OsStatus::success();
}

// A pause function, when set, replaces the real wait.
void FileSystem::pause(std::chrono::seconds duration) const {
    if (m_pause) {
        m_pause(duration);
    } else {
        std::this_thread::sleep_for(duration);
    }
}

OsStatus FileSystem::copyFile(const std::string& from, const std::string& to, const CopyProgress& progress) const {
    File source;
    OsStatus s = open(from, kAccessRead | kShareDenyNone, source);
    if (!s.isOk()) return s;
    std::uint64_t total = 0;
    s = source.size(total);
    if (!s.isOk()) return s;
    // The copy is written beside the target and takes its place only when
    // complete, so a failed or interrupted copy leaves the old target whole.
    FileReplacement replacement(*this);
    s = replacement.begin(to);
    if (!s.isOk()) return s;
    // Declared after `replacement`, so on an early return it is destroyed first: the temporary
    // file is closed before the replacement removes it.
    File target;
    s = open(replacement.temporaryPath(), kAccessReadWrite | kShareDenyNone, target);
    if (!s.isOk()) return s;
    std::vector<char> buffer(1 << 16);
    std::uint64_t offset = 0;
    for (;;) {
        std::size_t got = 0;
        s = source.read(offset, buffer.data(), buffer.size(), got);
        if (!s.isOk()) return s;
        // The end is found by an empty read, not by `total`, so a source that grows meanwhile is
        // copied up to its current end.
        if (got == 0) break;
        std::size_t put = 0;
        s = target.write(offset, buffer.data(), got, put);
        if (!s.isOk()) return s;
        if (put != got) return OsStatus::failure(kAccessDenied);
        offset += got;
        // The total reported is not smaller than the offset: if a file measured at 100 bytes has
        // reached 120, the callback gets 120 of 120.
        if (progress) progress(offset, std::max(total, offset));
    }
    s = target.flush();
    if (!s.isOk()) return s;
    target.close();
    return replacement.finish();
}

OsStatus FileSystem::moveFile(const std::string& from, const std::string& to) const {
    if (const OsStatus refused = injectedRenameFault(); !refused.isOk()) return refused;
    if (m_disk) return m_disk->move(from, to, false);
    // An existing target is refused rather than silently replaced.
    if (exists(to)) return OsStatus::failure(kAccessDenied);
    if (::rename(from.c_str(), to.c_str()) == 0) return OsStatus::success();
    const int err = errno;
    if (err == ENOENT && !parentFolderExists(to)) return OsStatus::failure(kPathNotFound);
    // rename() cannot cross file systems, which EXDEV reports; the move then becomes a copy and a
    // removal. The source goes only after the copy is in place, so a failure leaves at least one
    // whole file. The copy ends in renameOver(), which asks the fault plan about a rename once
    // more.
    if (err != EXDEV) return OsStatus::fromErrno(err);
    OsStatus s = copyFile(from, to);
    if (!s.isOk()) return s;
    return removeFile(from);
}

// Asks no fault plan, so abandon() can clear up after an injected failure.
OsStatus FileSystem::removeFile(const std::string& path) const {
    if (path.empty()) return OsStatus::failure(kInvalidFilename);
    if (m_disk) return m_disk->remove(path);
    if (::unlink(path.c_str()) == 0) return OsStatus::success();
    const int err = errno;
    if (err == ENOENT && !parentFolderExists(path)) return OsStatus::failure(kPathNotFound);
    return OsStatus::fromErrno(err);
}

OsStatus FileSystem::injectedRenameFault() const {
    if (m_faults) {
        const FaultPlan::Verdict v = m_faults->onRename();
        if (v.action == FaultPlan::Verdict::Action::Fail) return OsStatus::fromErrno(v.errorNumber);
    }
    return OsStatus::success();
}

// The file is made in the target's own folder, which keeps the later rename within one file
// system. It is left closed, and `created` stays empty on failure.
OsStatus FileSystem::createBeside(const std::string& target, std::string& created) const {
    created.clear();
    if (target.empty()) return OsStatus::failure(kInvalidFilename);
    if (m_faults) {
        const FaultPlan::Verdict v = m_faults->onOpen();
        if (v.action == FaultPlan::Verdict::Action::Fail) return OsStatus::fromErrno(v.errorNumber);
    }
    const std::filesystem::path wanted(target);
    // Hidden, and marked as the program's own, so a folder listing does not
    // offer an unfinished file as a catalogue; the host and the process id
    // tell later runs whether its writer is still there.
    char host[256] = {};
    // The array is zeroed and its last byte kept out of the call, so the name is terminated even
    // if it was cut short.
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::strcpy(host, "host");
    const std::string hostPrefix = "." + wanted.filename().string() + ".gl-" + host + "-";
    // For target /data/a, host box and process 42 the pattern is /data/.a.gl-box-42-XXXXXX.
    std::string pattern = (wanted.parent_path() / (hostPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (m_disk) return m_disk->createUnique(pattern, created);
    removeStaleBeside(wanted, hostPrefix);
    // mkostemp() replaces the X's in `pattern` itself and fails rather than reuse an existing
    // file; afterwards the string is the path of the new file.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && !parentFolderExists(target)) return OsStatus::failure(kPathNotFound);
        return OsStatus::fromErrno(err);
    }
    // A new file gets the permissions an ordinary creation would give it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    created = pattern;
    return OsStatus::success();
}

void FileSystem::removeStaleBeside(const std::filesystem::path& target, const std::string& hostPrefix) const {
    // With an error code the iterator does not throw on an unreadable folder but starts at its
    // end, so nothing is removed and the caller goes on.
    std::error_code unreadable;
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
        const std::string name = entry.path().filename().string();
        // The prefix contains the host name because a process id can be checked only on the
        // machine it belongs to.
        if (name.rfind(hostPrefix, 0) != 0) continue;
        // The rest is PID-XXXXXX.
        const std::string rest = name.substr(hostPrefix.size());
        // The rest must be digits, a dash and six characters: for 42-aB3xYz the dash is at 2 and
        // the length is 9, that is 2 + 7. Names of another shape are not touched.
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7 ||
            rest.find_first_not_of("0123456789") != dash) {
            continue;
        }
        // Signal 0 delivers nothing and only checks the process. ESRCH alone proves it gone;
        // another error, such as EPERM, means it may be running, and the file stays.
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // Kept while its writer (or a process now holding that id) exists.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code unknown;
        const auto written = std::filesystem::last_write_time(entry.path(), unknown);
        // Even with its writer gone, a file is kept while it is younger than the age limit or its
        // time cannot be read.
        if (unknown || now - written < kStaleReplacementAge) continue;
        std::filesystem::remove(entry.path(), unknown);
    }
}

OsStatus FileSystem::renameOver(const std::string& from, const std::string& to) const {
    if (from.empty() || to.empty()) return OsStatus::failure(kInvalidFilename);
    if (const OsStatus refused = injectedRenameFault(); !refused.isOk()) return refused;
    // After a crash the rename is reported as done but nothing is changed, in line with dropped
    // writes.
    if (m_faults && m_faults->crashed()) return OsStatus::success();
    if (m_disk) {
        const OsStatus moved = m_disk->move(from, to, true);
        if (!moved.isOk()) return moved;
        return flushFolderOf(to);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        if (err == ENOENT && !parentFolderExists(to)) return OsStatus::failure(kPathNotFound);
        return OsStatus::fromErrno(err);
    }
    // The rename lasts through a power cut only once the folder holding the name is flushed. An
    // error from here comes after the new name has already taken effect.
    return flushFolderOf(to);
}

OsStatus FileSystem::flushFolderOf(const std::string& path) const {
    if (m_disk) {
        // The disk flushes all its names together, so the path plays no part here.
        m_disk->flushNames();
        return OsStatus::success();
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return OsStatus::fromErrno(errno);
    OsStatus status = OsStatus::success();
    // Some file systems cannot flush a folder; the rename then stands as the
    // system keeps it.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) status = OsStatus::fromErrno(errno);
    ::close(fd);
    return status;
}

// Opens the file anew; fsync() covers the file's data whichever descriptor wrote it, so the writer
// may already have closed its own.
OsStatus FileSystem::flushPath(const std::string& path) const {
    File file;
    OsStatus s = open(path, kAccessReadWrite | kShareDenyNone, file);
    if (!s.isOk()) return s;
    return file.flush();
}

FileReplacement::~FileReplacement() { abandon(); }

// Starting again discards an unfinished earlier temporary file. `m_temporary` is non-empty exactly
// while there is one to finish or remove.
OsStatus FileReplacement::begin(const std::string& target) {
    abandon();
    m_target = target;
    return m_files.createBeside(target, m_temporary);
}

OsStatus FileReplacement::finish() {
    if (m_temporary.empty()) return OsStatus::failure(kInvalidFilename);
    // The data is flushed before the rename. In the other order a power cut could leave the
    // target's name on a file whose contents never arrived.
    OsStatus s = m_files.flushPath(m_temporary);
    if (s.isOk()) s = m_files.renameOver(m_temporary, m_target);
    if (!s.isOk()) {
        abandon();
        return s;
    }
    // The temporary name no longer exists; clearing it keeps the destructor from trying to remove
    // it.
    m_temporary.clear();
    return s;
}

void FileReplacement::abandon() {
    if (m_temporary.empty()) return;
    (void)m_files.removeFile(m_temporary);
    m_temporary.clear();
}

bool FileSystem::exists(const std::string& path) const {
    if (m_disk) return !path.empty() && m_disk->exists(path);
    struct stat st {};
    // stat() follows symbolic links, so a link whose target is missing counts as not existing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileSystem::isDirectory(const std::string& path) const {
    if (m_disk) return !path.empty() && m_disk->isFolder(path);
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileSystem::workingFolder() const {
    if (m_disk) return m_disk->workingFolder();
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    // An empty string stands for failure.
    return ec ? std::string() : p.string();
}

OsStatus FileSystem::setWorkingFolder(const std::string& path) const {
    if (path.empty()) return OsStatus::failure(kInvalidFilename);
    if (m_disk) return m_disk->setWorkingFolder(path);
    if (::chdir(path.c_str()) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? OsStatus::failure(kPathNotFound) : OsStatus::fromErrno(errno);
    }
    return OsStatus::success();
}

// Works on the text alone, without looking at the disk or resolving links: with working folder /w,
// x/../y/ becomes /w/y. The trailing slash is dropped, except from the root itself.
std::string FileSystem::fullPath(const std::string& path) const {
    if (path.empty()) return path;
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(workingFolder()) / p;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace gl::os

/*
 * Keeps a disk in memory: a set of folder names and a map from path to file node, with an OsStatus
 * for each refused operation. Paths are normalised before lookup, so a file has one spelling in
 * the tables. A File is handed the node rather than the name, which separates contents from
 * renaming and removal. After startRecording has taken an image, creations, renames and removals
 * made here are appended as Changes once they have taken effect.
 */
#include "platform/os/memory_disk.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/os/os_file.h"
#include "platform/os/share_modes.h"

namespace gl::os {

namespace {

// The sharing rules of an open against one already there.
bool conflicts(unsigned mode, unsigned other) {
    // Each side's rights are tested against what the other denies, so the order of the two opens
    // does not matter.
    const Rights has = accessRights(mode), denies = deniedRights(mode);
    const Rights otherHas = accessRights(other), otherDenies = deniedRights(other);
    return (has.read && otherDenies.read) || (has.write && otherDenies.write) || (denies.read && otherHas.read) ||
           (denies.write && otherHas.write);
}

std::string parentOf(const std::string& normalised) {
    const std::string parent = std::filesystem::path(normalised).parent_path().string();
    return parent.empty() ? "/" : parent;
}

}  // namespace

// The root must exist from the start: parentExists needs it for top-level files, and the climb in
// addFolder ends there.
MemoryDisk::MemoryDisk() { m_folders.insert("/"); }

MemoryDisk::~MemoryDisk() = default;

std::string MemoryDisk::normalise(const std::string& path) const {
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(m_working) / p;
    // Works on the text alone, so "/data/../x/" becomes "/x" whether or not "/data" exists.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

void MemoryDisk::addFolder(const std::string& path) {
    // Climbs towards the root and stops at the first folder already present, since that one was
    // added together with its own parents.
    for (std::string folder = normalise(path); m_folders.insert(folder).second && folder != "/";) {
        folder = parentOf(folder);
    }
}

// Puts a new node under the name instead of changing the old one's bytes. No Change is recorded,
// so files meant for the image must be put before startRecording.
void MemoryDisk::putFile(const std::string& path, Bytes bytes) {
    const std::string name = normalise(path);
    addFolder(parentOf(name));
    auto node = std::make_shared<MemoryNode>();
    node->id = m_nextNode++;
    node->bytes = std::move(bytes);
    m_files[name] = std::move(node);
}

std::optional<MemoryDisk::Bytes> MemoryDisk::fileBytes(const std::string& path) const {
    const auto it = m_files.find(normalise(path));
    if (it == m_files.end()) return std::nullopt;
    return it->second->bytes;
}

std::vector<std::string> MemoryDisk::filePaths() const {
    std::vector<std::string> out;
    for (const auto& [name, node] : m_files) out.push_back(name);
    return out;
}

// The image holds names and contents apart, joined by node id, so a recorded rename needs just the
// two names. Earlier changes are cleared because they do not build on this image.
void MemoryDisk::startRecording() {
    m_image = {};
    for (const auto& [name, node] : m_files) {
        m_image.names[name] = node->id;
        m_image.contents[node->id] = node->bytes;
    }
    m_changes.clear();
    m_recording = true;
}

// Rebuilds the files from an image; folders already present stay.
void MemoryDisk::restore(const Image& image) {
    m_files.clear();
    std::map<std::uint64_t, std::shared_ptr<MemoryNode>> nodes;
    for (const auto& [name, id] : image.names) {
        // Names with the same id get the same node, created at the first of them. An id without
        // contents yields an empty file.
        std::shared_ptr<MemoryNode>& node = nodes[id];
        if (!node) {
            node = std::make_shared<MemoryNode>();
            node->id = id;
            const auto contents = image.contents.find(id);
            if (contents != image.contents.end()) node->bytes = contents->second;
        }
        m_files[name] = node;
        addFolder(parentOf(name));
    }
    // Keeps new ids clear of restored ones: with 7 as the highest id in the contents, the next is
    // at least 8. The counter is never lowered.
    for (const auto& [id, bytes] : image.contents) m_nextNode = std::max(m_nextNode, id + 1);
}

void MemoryDisk::record(Change change) { m_changes.push_back(std::move(change)); }

bool MemoryDisk::parentExists(const std::string& normalised) const {
    return m_folders.count(parentOf(normalised)) != 0;
}

OsStatus MemoryDisk::open(const std::string& path, unsigned mode, bool create, bool claimsSharing, File& out) {
    const std::string name = normalise(path);
    if (m_folders.count(name) != 0) return OsStatus::failure(kAccessDenied);
    auto it = m_files.find(name);
    if (it == m_files.end()) {
        // Tested before create is considered: unlike putFile, opening does not make missing
        // folders.
        if (!parentExists(name)) return OsStatus::failure(kPathNotFound);
        if (!create) return OsStatus::failure(kFileNotFound);
        auto node = std::make_shared<MemoryNode>();
        node->id = m_nextNode++;
        // The name is entered before the sharing check, which cannot refuse a new node because it
        // has no opens yet.
        it = m_files.emplace(name, std::move(node)).first;
        if (m_recording) {
            Change c;
            c.kind = Change::Kind::Create;
            c.node = it->second->id;
            c.path = name;
            record(std::move(c));
        }
    }
    MemoryNode& node = *it->second;
    // Sharing binds two opens only if both claim it; an open without a claim neither gets refused
    // nor blocks others.
    if (claimsSharing) {
        for (const MemoryNode::Open& other : node.opens) {
            if (other.claimsSharing && conflicts(mode, other.mode)) return OsStatus::failure(kAccessDenied);
        }
    }
    File file;
    file.m_mode = mode;
    file.m_disk = this;
    file.m_node = it->second;
    // File and node entry carry the same id, which ties the handle to its entry. Both are set
    // after the checks, so a refused open leaves no entry and out untouched.
    file.m_openId = m_nextOpen++;
    node.opens.push_back({file.m_openId, mode, claimsSharing});
    out = std::move(file);
    return OsStatus::success();
}

OsStatus MemoryDisk::move(const std::string& from, const std::string& to, bool replace) {
    const std::string source = normalise(from), target = normalise(to);
    // An existing target is refused rather than silently replaced, unless
    // replacing it (in the same one step) is the point.
    if (m_folders.count(target) != 0 || (!replace && exists(target))) return OsStatus::failure(kAccessDenied);
    // Folders are not in m_files, so moving one is answered as a missing file.
    const auto it = m_files.find(source);
    if (it == m_files.end()) return OsStatus::failure(parentExists(source) ? kFileNotFound : kPathNotFound);
    if (!parentExists(target)) return OsStatus::failure(kPathNotFound);
    // The node is taken out before erase invalidates the iterator. This order also lets a file
    // replace itself under the same name.
    auto node = std::move(it->second);
    m_files.erase(it);
    m_files[target] = std::move(node);
    if (m_recording) {
        Change c;
        c.kind = Change::Kind::Rename;
        c.path = source;
        c.to = target;
        record(std::move(c));
    }
    return OsStatus::success();
}

OsStatus MemoryDisk::createUnique(const std::string& pattern, std::string& created) {
    const std::string name = normalise(pattern);
    const std::size_t letters = name.rfind("XXXXXX");
    if (letters == std::string::npos) return OsStatus::failure(kInvalidFilename);
    if (!parentExists(name)) return OsStatus::failure(kPathNotFound);
    // Starts from the next node id, so successive calls tend to begin at a name not yet used.
    for (std::uint64_t n = m_nextNode;; ++n) {
        std::string candidate = name;
        // Adding 1000000 and dropping the first digit keeps leading zeros: 42 gives "1000042",
        // then "000042".
        candidate.replace(letters, 6, std::to_string(1000000 + n % 1000000).substr(1));
        if (exists(candidate) || m_folders.count(candidate) != 0) continue;
        File file;
        const OsStatus s = open(candidate, kAccessReadWrite | kShareDenyNone, true, true, file);
        if (s.isOk()) created = candidate;
        return s;
    }
}

// Name changes here take effect at once, so this just marks in the change list where the flush
// fell.
void MemoryDisk::flushNames() {
    if (!m_recording) return;
    Change c;
    c.kind = Change::Kind::Flush;
    record(std::move(c));
}

OsStatus MemoryDisk::remove(const std::string& path) {
    const std::string name = normalise(path);
    const auto it = m_files.find(name);
    if (it == m_files.end()) {
        // A folder is refused rather than removed.
        if (m_folders.count(name) != 0) return OsStatus::failure(kAccessDenied);
        return OsStatus::failure(parentExists(name) ? kFileNotFound : kPathNotFound);
    }
    // Takes away the name without looking at the node's opens, so an open file does not block
    // removal.
    m_files.erase(it);
    if (m_recording) {
        Change c;
        c.kind = Change::Kind::Remove;
        c.path = name;
        record(std::move(c));
    }
    return OsStatus::success();
}

// True for folders as well, which move and createUnique count on to keep a file from taking a
// folder's name.
bool MemoryDisk::exists(const std::string& path) const {
    const std::string name = normalise(path);
    return m_files.count(name) != 0 || m_folders.count(name) != 0;
}

bool MemoryDisk::isFolder(const std::string& path) const { return m_folders.count(normalise(path)) != 0; }

// A relative path is resolved against the current working folder, which stays in force if the new
// one does not exist.
OsStatus MemoryDisk::setWorkingFolder(const std::string& path) {
    const std::string name = normalise(path);
    if (m_folders.count(name) == 0) return OsStatus::failure(kPathNotFound);
    m_working = name;
    return OsStatus::success();
}

}  // namespace gl::os

// PowerCut: what a power cut could leave of a run recorded on a MemoryDisk.
// A process that dies keeps everything the system already holds; a cut power
// supply does not, and a disk may keep any of the writes it had not been
// told to flush, in any order. So at a cut before change `at` of the
// recording, each file holds:
//  - every write and size change made before its last flush that completed
//    before the cut;
//  - of those made since, a subset drawn from a seeded random generator:
//    each write kept whole, dropped, or torn at a 512-byte boundary (its
//    sectors up to that boundary kept, the rest lost); each size change kept
//    or lost.
// Creations, removals and renames are kept in order: those before the last
// flush of any file (a journalling file system commits them with it), then a
// random run of the later ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/memory_disk.h"

namespace gl::os {

class PowerCut {
public:
    // Reads the recording as it stands; later changes to the disk are not seen.
    explicit PowerCut(const MemoryDisk& recorded);

    std::size_t changeCount() const { return m_changes.size(); }
    // The position of every flush in the recording: a cut just before one of
    // them loses the most.
    std::vector<std::size_t> flushPositions() const;
    // Keep::Chosen: what a power cut may keep of the unflushed changes;
    // Keep::Everything: all of them, as a process that dies leaves its files.
    enum class Keep { Chosen, Everything };
    // The files a cut before change `at` (0 ... changeCount()) could leave,
    // the choices drawn from `seed`.
    MemoryDisk::Image leave(std::size_t at, std::uint64_t seed, Keep keep = Keep::Chosen) const;

private:
    MemoryDisk::Image m_image;
    std::vector<MemoryDisk::Change> m_changes;
};

}  // namespace gl::os

/*
 * Replays recorded disk changes over the image the recording began with, up to a chosen cut, and
 * decides for each change whether it survives. leave first scans for flushes, which settles what
 * must be kept, then replays in recorded order and draws the fate of the rest from one seeded
 * generator. It alters nothing in the object, so one recording can be cut many times.
 */
#include "platform/os/power_cut.h"

#include <algorithm>
#include <map>
#include <random>

namespace gl::os {

namespace {

constexpr std::uint64_t kSector = 512;
using Kind = MemoryDisk::Change::Kind;

void applyWrite(MemoryDisk::Bytes& file, std::uint64_t offset, const char* bytes, std::size_t size) {
    if (file.size() < offset + size) file.resize(static_cast<std::size_t>(offset + size));
    std::copy(bytes, bytes + size, file.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

PowerCut::PowerCut(const MemoryDisk& recorded) : m_image(recorded.recordedImage()), m_changes(recorded.changes()) {}

std::vector<std::size_t> PowerCut::flushPositions() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        if (m_changes[i].kind == Kind::Flush) out.push_back(i);
    }
    return out;
}

MemoryDisk::Image PowerCut::leave(std::size_t at, std::uint64_t seed, Keep keep) const {
    at = std::min(at, m_changes.size());
    std::mt19937_64 random(seed);
    // Where each file was last flushed before the cut, and any file at all.
    std::map<std::uint64_t, std::size_t> lastFlush;
    std::size_t anyFlush = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (m_changes[i].kind == Kind::Flush) {
            // Stored as one past the flush, so that i < flushed->second holds for what came before
            // it and 0 in anyFlush can mean no flush at all.
            lastFlush[m_changes[i].node] = i + 1;
            anyFlush = i + 1;
        }
    }
    std::size_t namesAfterFlush = 0;
    for (std::size_t i = anyFlush; i < at; ++i) {
        const Kind k = m_changes[i].kind;
        if (k == Kind::Create || k == Kind::Remove || k == Kind::Rename) ++namesAfterFlush;
    }
    // With three name changes after the last flush the draw is 0 to 3, and the replay uses it up
    // from the front, so no name change survives the loss of an earlier one.
    std::size_t namesKept = keep == Keep::Everything
                                ? namesAfterFlush
                                : std::uniform_int_distribution<std::size_t>(0, namesAfterFlush)(random);

    MemoryDisk::Image out = m_image;
    for (std::size_t i = 0; i < at; ++i) {
        const MemoryDisk::Change& c = m_changes[i];
        switch (c.kind) {
        case Kind::Flush: break;
        case Kind::Create:
        case Kind::Remove:
        case Kind::Rename: {
            if (c.kind == Kind::Create) out.contents.try_emplace(c.node);
            if (i >= anyFlush) {
                if (namesKept == 0) break;
                --namesKept;
            }
            if (c.kind == Kind::Create) {
                out.names[c.path] = c.node;
            } else if (c.kind == Kind::Remove) {
                out.names.erase(c.path);
            } else if (const auto it = out.names.find(c.path); it != out.names.end()) {
                const std::uint64_t node = it->second;
                out.names.erase(it);
                out.names[c.to] = node;
            }
            break;
        }
        case Kind::SetEnd:
        case Kind::Write: {
            MemoryDisk::Bytes& file = out.contents[c.node];
            const auto flushed = lastFlush.find(c.node);
            // A flush settles writes of its own file only: with node 1 flushed at 5 and node 2 at
            // 9, a write to node 1 at 7 may still be lost.
            const bool durable = keep == Keep::Everything || (flushed != lastFlush.end() && i < flushed->second);
            if (c.kind == Kind::SetEnd) {
                if (durable || random() % 2 == 0) file.resize(static_cast<std::size_t>(c.offset));
                break;
            }
            std::size_t kept = c.bytes.size();
            if (!durable) {
                switch (random() % 3) {
                case 0: kept = 0; break;
                case 1: break;
                default: {
                    // A sector boundary strictly inside the write, if there is one.
                    const std::uint64_t first = (c.offset / kSector + 1) * kSector;
                    const std::uint64_t end = c.offset + c.bytes.size();
                    if (first < end) {
                        // A write of 1000 bytes at offset 1000 has first 1024 and end 2000, so 975
                        // / 512 + 1 gives two boundaries, 1024 and 1536, and 24 or 536 bytes are
                        // kept. Taking 1 from end leaves out a boundary at the very end, where
                        // nothing would be torn.
                        const std::uint64_t boundaries = (end - 1 - first) / kSector + 1;
                        kept = static_cast<std::size_t>(first + kSector * (random() % boundaries) - c.offset);
                    } else if (random() % 2 == 0) {
                        kept = 0;
                    }
                }
                }
            }
            // A dropped write must not reach applyWrite, which would still grow the file to the
            // write's offset.
            if (kept > 0) applyWrite(file, c.offset, c.bytes.data(), kept);
            break;
        }
        }
    }
    return out;
}

}  // namespace gl::os

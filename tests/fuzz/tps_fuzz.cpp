// libFuzzer target: arbitrary bytes opened as a TPS file, first for reading
// (every page walked by the integrity check, every record read in both
// directions), then for writing (recovery of a pending log, a few changes,
// a commit, the check again). Whatever the bytes, nothing may crash, hang or
// trip a sanitizer, and every failure must be error 36, error 90 or a full
// disk. A file that passes the check must also read the same forwards and
// backwards, read the same to the writer as to the reader, and after the
// commit hold exactly its records with the changes made.
//
// The file lives on a memory disk (no disk I/O, no fsync) that holds files of
// up to 64 MiB, so a region table pointing far away meets a full disk rather
// than filling memory.
//
// ./test.sh runs it for a bounded time from the seed corpus; scripts/fuzz.sh
// runs every target for longer and keeps what it finds in tests/fuzz/corpus.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/os/memory_disk.h"
#include "platform/os/os_file.h"
#include "storage/tps/tps_check.h"
#include "storage/tps/tps_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using gl::fuzzing::require;

using gl::tps::Bytes;
using gl::tps::TpsRecord;
using gl::tps::TpsStatus;

constexpr int kReadLimit = 20000;

void require(const TpsStatus& s) {
    const int diskFull = gl::os::OsStatus::fromErrno(ENOSPC).code();
    if (!s.isOk() && s.errorCode() != gl::tps::kErrorInvalidDataFile && s.errorCode() != gl::tps::kErrorFileSystem &&
        s.errorCode() != diskFull) {
        std::fprintf(stderr, "unexpected error %d\n", s.errorCode());
        std::abort();
    }
}

// Every record in key order after the empty one (each as its key length,
// two bytes, then its bytes), forwards and backwards; sound when the file
// passed the check and both reads ran to the end.
struct Reading {
    bool sound = false;
    std::vector<Bytes> forwards, backwards;
};

Bytes stored(const TpsRecord& r) {
    Bytes out{static_cast<std::uint8_t>(r.keyLength() >> 8), static_cast<std::uint8_t>(r.keyLength())};
    out.insert(out.end(), r.bytes().begin(), r.bytes().end());
    return out;
}

std::vector<Bytes> readDirection(gl::tps::TpsFile& file, bool forwards, bool& whole) {
    std::vector<Bytes> out;
    std::optional<TpsRecord> r;
    Bytes key = forwards ? Bytes{} : Bytes(8, 0xFF);
    for (int i = 0; i < kReadLimit; ++i) {
        TpsStatus s = forwards ? file.findNext(key, r) : file.findPrevious(key, r);
        require(s);
        if (!s.isOk()) {
            whole = false;
            return out;
        }
        if (!r || r->keyLength() == 0) return out;
        key.assign(r->key().begin(), r->key().end());
        out.push_back(stored(*r));
    }
    whole = false;
    return out;
}

// The backward read is compared with the forward one once per input, by
// the reader; the writer's reads compare their forward reads with it.
enum class Directions { Both, Forwards };

Reading readEverything(gl::tps::TpsFile& file, Directions directions) {
    Reading reading;
    gl::tps::TpsCheckReport report;
    const TpsStatus checked = checkFile(file, report);
    require(checked);
    bool whole = true;
    reading.forwards = readDirection(file, true, whole);
    if (directions == Directions::Both) reading.backwards = readDirection(file, false, whole);
    reading.sound = checked.isOk() && report.ok && whole;
    if (reading.sound && directions == Directions::Both) {
        std::reverse(reading.backwards.begin(), reading.backwards.end());
        require(reading.backwards == reading.forwards, "a sound file reads the same backwards");
    }
    return reading;
}

// Makes the changes and returns the records a sound file must then hold.
std::optional<std::vector<Bytes>> change(gl::tps::TpsFile& file, const std::vector<Bytes>& before) {
    const TpsRecord big(Bytes(300, 'x'), 4);
    const TpsRecord small(Bytes{0x01, 0x02, 0x03}, 2);
    bool erased = false;
    TpsStatus s = file.insert(big);
    require(s);
    if (s.isOk()) require(s = file.erase(Bytes{'x', 'x', 'x', 'x'}, erased));
    if (s.isOk()) require(s = file.insert(small));
    if (s.isOk()) require(s = file.commit());
    if (!s.isOk()) return std::nullopt;
    // By key part: the big record came and went (taking any record of that
    // key with it), the small one replaced any record of its key.
    std::map<Bytes, Bytes> model;
    for (const Bytes& record : before) {
        const std::size_t keyLength = (std::size_t{record[0]} << 8) | record[1];
        model[Bytes(record.begin() + 2, record.begin() + 2 + std::min(keyLength, record.size() - 2))] = record;
    }
    model.erase(Bytes{'x', 'x', 'x', 'x'});
    model[Bytes{0x01, 0x02}] = stored(small);
    std::vector<Bytes> after;
    for (const auto& [key, record] : model) after.push_back(record);
    return after;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = "/fuzz/file.tps";
    gl::os::MemoryDisk disk;
    disk.setFileLimit(64 << 20);
    disk.putFile(path, gl::os::MemoryDisk::Bytes(data, data + size));
    gl::os::FileSystem fs(disk);
    gl::tps::TpsEngine engine(fs);
    gl::tps::TpsFile* file = nullptr;
    Reading first;
    TpsStatus s = engine.open(path, gl::os::kAccessRead | gl::os::kShareDenyNone, file);
    require(s);
    if (s.isOk()) {
        first = readEverything(*file, Directions::Both);
        engine.release(file);
    }
    s = engine.open(path, gl::os::kAccessReadWrite | gl::os::kShareDenyWrite, file);
    require(s);
    if (!s.isOk()) return 0;
    // A reader serves a pending log through its page images, a writer
    // replays it: both see the same records.
    // (A file the reader did not find sound is read both ways here.)
    const Reading writer = readEverything(*file, first.sound ? Directions::Forwards : Directions::Both);
    if (first.sound && writer.sound)
        require(writer.forwards == first.forwards, "the writer reads what the reader read");
    // Changes are tried only where the page area ends near the data: a
    // region table pointing far away would only meet the full disk.
    std::uint32_t end = 0;
    if (file->endOfPageArea(end).isOk() && end <= size + 65536) {
        const std::optional<std::vector<Bytes>> expected = change(*file, writer.forwards);
        if (expected) {
            const Reading after = readEverything(*file, Directions::Forwards);
            if (writer.sound) {
                require(after.sound, "a sound file stays sound through a commit");
                require(after.forwards == *expected, "the commit keeps every record and makes the changes");
            }
        }
    }
    engine.release(file);
    return 0;
}

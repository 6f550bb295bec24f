// libFuzzer target: arbitrary bytes opened as a TPS file, first for reading
// (every page walked by the integrity check, every record read in both
// directions), then for writing (recovery of a pending log, a few changes,
// a commit, the check again). Whatever the bytes, nothing may crash, hang or
// trip a sanitizer, and every failure must be error 36 or error 90.
//
// The file lives on a memory disk: no disk I/O, no fsync.
//
// ./test.sh runs it for a bounded time from the seed corpus; scripts/fuzz.sh
// runs every target for longer and keeps what it finds in tests/fuzz/corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/memory_disk.h"
#include "platform/os/os_file.h"
#include "storage/tps/tps_check.h"
#include "storage/tps/tps_file.h"

namespace {

using gl::tps::Bytes;
using gl::tps::TpsStatus;

void require(const TpsStatus& s) {
    if (!s.isOk() && s.errorCode() != gl::tps::kErrorInvalidDataFile && s.errorCode() != gl::tps::kErrorFileSystem) {
        std::fprintf(stderr, "unexpected error %d\n", s.errorCode());
        std::abort();
    }
}

// Reads every record forwards and backwards; stops at the first fault.
void readEverything(gl::tps::TpsFile& file) {
    gl::tps::TpsCheckReport report;
    require(checkFile(file, report));
    std::optional<gl::tps::TpsRecord> r;
    Bytes key;
    for (int i = 0; i < 20000; ++i) {
        TpsStatus s = file.findNext(key, r);
        require(s);
        if (!s.isOk() || !r) break;
        key.assign(r->key().begin(), r->key().end());
    }
    key.assign(8, 0xFF);
    for (int i = 0; i < 20000; ++i) {
        TpsStatus s = file.findPrevious(key, r);
        require(s);
        if (!s.isOk() || !r || r->keyLength() == 0) break;
        key.assign(r->key().begin(), r->key().end());
    }
}

void change(gl::tps::TpsFile& file) {
    bool erased = false;
    TpsStatus s = file.insert(gl::tps::TpsRecord(Bytes(300, 'x'), 4));
    require(s);
    if (s.isOk()) require(s = file.erase(Bytes{'x', 'x', 'x', 'x'}, erased));
    if (s.isOk()) require(s = file.insert(gl::tps::TpsRecord(Bytes{0x01, 0x02, 0x03}, 2)));
    if (s.isOk()) require(s = file.commit());
    if (s.isOk()) readEverything(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = "/fuzz/file.tps";
    gl::os::MemoryDisk disk;
    disk.putFile(path, gl::os::MemoryDisk::Bytes(data, data + size));
    gl::os::FileSystem fs(disk);
    gl::tps::TpsEngine engine(fs);
    gl::tps::TpsFile* file = nullptr;
    TpsStatus s = engine.open(path, gl::os::kAccessRead | gl::os::kShareDenyNone, file);
    require(s);
    if (s.isOk()) {
        readEverything(*file);
        engine.release(file);
    }
    s = engine.open(path, gl::os::kAccessReadWrite | gl::os::kShareDenyWrite, file);
    require(s);
    if (s.isOk()) {
        // Changes are tried only where the page area ends near the data:
        // a region table pointing gigabytes away would only make the
        // commit fill memory with a huge file.
        std::uint32_t end = 0;
        if (file->endOfPageArea(end).isOk() && end <= size + 65536) {
            readEverything(*file);
            change(*file);
        }
        engine.release(file);
    }
    return 0;
}

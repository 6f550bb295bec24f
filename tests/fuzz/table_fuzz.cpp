// libFuzzer target: arbitrary bytes opened as a catalogue, through the TPS
// file kind and the operation frame with the catalogue's own declaration, and
// read the ways the program reads one: every record in record order, every
// record in title and in artist order, the artist order backwards, and a few
// records fetched by pointer. Whatever the bytes, nothing may crash, hang or
// trip a sanitizer; a broken file only ends a loop with an error.
//
// The file lives on a memory disk: no disk I/O, no fsync.
//
// ./test.sh runs it for a bounded time from the seed corpus (small real
// catalogues); scripts/fuzz.sh runs every target for longer and keeps what
// it finds in tests/fuzz/table_corpus.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "platform/os/memory_disk.h"
#include "platform/os/os_file.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"

namespace {

using namespace gl;

// No loop reads more than this many records, whatever the file claims.
constexpr int kReadLimit = 10000;
// Pointers kept from the record-order pass for the reads by pointer.
constexpr std::size_t kPointersKept = 8;

// Reads with `step` until it fails (the end of the file or an error);
// returns the pointers of the first records read.
template <typename Step>
std::vector<std::int32_t> readUntilError(storage::FileOps& ops, storage::FileDeclaration& file, Step step) {
    std::vector<std::int32_t> pointers;
    for (int i = 0; i < kReadLimit; ++i) {
        step();
        if (ops.ERRORCODE() != 0) break;
        if (pointers.size() < kPointersKept) pointers.push_back(ops.POINTER(file));
    }
    return pointers;
}

void readCatalogue(storage::FileOps& ops, storage::FileDeclaration& file, const std::uint8_t* data, std::size_t size) {
    ops.SET(file);
    std::vector<std::int32_t> pointers;
    if (ops.ERRORCODE() == 0) pointers = readUntilError(ops, file, [&] { ops.NEXT(file); });
    for (const int key : {catalog::TITLEKEYKEY, catalog::ARTISTKEYKEY}) {
        ops.SETKEY(file, key);
        if (ops.ERRORCODE() == 0) readUntilError(ops, file, [&] { ops.NEXT(file); });
    }
    ops.SETKEY(file, catalog::ARTISTKEYKEY);
    if (ops.ERRORCODE() == 0) readUntilError(ops, file, [&] { ops.PREVIOUS(file); });

    // Pointers seen above, the first few numbers, and numbers taken from the
    // input itself (which a damaged file may well use as record numbers).
    for (std::int32_t p = -1; p <= 3; ++p) pointers.push_back(p);
    pointers.push_back(0x7FFFFFFF);
    for (std::size_t at = 0; at + 4 <= size && at < 64; at += 16) {
        std::uint32_t n = 0;
        for (std::size_t b = 0; b < 4; ++b) n = (n << 8) | data[at + b];
        pointers.push_back(static_cast<std::int32_t>(n));
    }
    for (const std::int32_t pointer : pointers) ops.GET(file, pointer);
    ops.RECORDS(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = "/fuzz/catalogue.grv";
    os::MemoryDisk disk;
    disk.putFile(path, os::MemoryDisk::Bytes(data, data + size));
    os::FileSystem fs(disk);
    storage::TpsFileKind kind(fs);
    storage::FileOps ops;
    std::array<char, 256> name{};
    name.fill(' ');
    std::memcpy(name.data(), path.data(), path.size());
    catalog::AlbumRecord MOV{};
    storage::FileDeclaration file =
        catalog::makeAlbumDeclaration({"SHELFWRIGHT", "MOV", std::span<const char>(name), &MOV, &kind, true, true});
    // Read-only and shared: nothing is written back, so a header whose
    // page area ends gigabytes away costs nothing at CLOSE.
    ops.OPEN(file, static_cast<int>(os::kAccessRead | os::kShareDenyNone));
    if (ops.ERRORCODE() == 0) {
        readCatalogue(ops, file, data, size);
        ops.CLOSE(file);
    }
    return 0;
}

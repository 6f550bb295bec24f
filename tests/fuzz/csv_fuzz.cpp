// libFuzzer target: arbitrary bytes read as a comma-delimited file, first
// straight through the record reader (with a window size taken from the first
// byte, so that values cross window boundaries), then through the whole import
// into a new catalogue. Whatever the bytes, nothing may crash, hang or trip a
// sanitizer; every read ends in a record or the end of the file, and the
// import finishes with one record per line read (or, for a file with a zero
// byte in its first 4 KB, is refused with 94 and leaves nothing behind).
//
// Both files live on a memory disk: no disk I/O, no fsync.
//
// ./test.sh runs it for a bounded time from the seed corpus; scripts/fuzz.sh
// runs every target for longer and keeps what it finds in tests/fuzz/csv_corpus.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "interchange/conversion.h"
#include "interchange/csv_file_kind.h"
#include "interchange/csv_format.h"
#include "platform/os/memory_disk.h"
#include "storage/tps_kind.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using gl::fuzzing::require;

using namespace gl;

std::size_t readAll(const std::uint8_t* data, std::size_t size) {
    const char name[] = "fuzz.csv";
    catalog::AlbumRecord CSV;
    const storage::FileDeclaration file =
        catalog::makeAlbumDeclaration({"FILMCSV", "CSV", std::span<const char>(name), &CSV, nullptr, false, false});
    std::vector<interchange::CsvColumn> columns;
    require(interchange::csvColumns(file, columns) == 0, "album columns");
    fuzzing::TextSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    interchange::CsvReader reader(size > 0 ? 16 + data[0] * 64 : 16);
    std::size_t records = 0;
    for (;;) {
        const std::uint64_t before = reader.position();
        const int code = reader.next(source, columns, CSV.bytes());
        if (code == 33) return records;
        require(code == 0, "a read ends in a record or the end");
        require(reader.position() > before && reader.position() <= size, "every record consumes bytes");
        ++records;
    }
}

class Quiet : public interchange::ConversionDialogs,
              public interchange::ProgressWindow,
              public interchange::WarningSound {
public:
    std::optional<std::string> chooseFile(std::string_view, std::string_view) override { return std::nullopt; }
    void reportError(std::string_view message, int code, std::string_view) override {
        std::fprintf(stderr, "import reported %d %.*s\n", code, static_cast<int>(message.size()), message.data());
        reported.push_back(code);
    }
    std::vector<int> reported;
    bool confirmReplace(std::string_view) override { return true; }
    void prepare(std::string_view) override {}
    void show() override {}
    void setCount(std::int32_t) override {}
    void close() override {}
    void beep() override {}
};

void importAll(const std::uint8_t* data, std::size_t size, std::size_t lines) {
    const std::string csv = "/fuzz/albums.csv";
    const std::string grv = "/fuzz/albums.grv";
    os::MemoryDisk disk;
    disk.putFile(csv, os::MemoryDisk::Bytes(data, data + size));
    os::FileSystem files(disk);
    storage::TpsFileKind catalogueKind(files);
    interchange::CsvFileKind csvKind(files);
    storage::FileOps ops;
    Quiet quiet;
    interchange::ConversionServices services{ops, catalogueKind, csvKind, files, {quiet, quiet, quiet}};
    const interchange::ConversionOutcome outcome = interchange::FROMCSV(services, {csv, grv});
    // A zero byte in the first 4 KB marks a file that is not text: refused
    // with 94, and nothing is left behind.
    const std::uint8_t* probeEnd = data + std::min<std::size_t>(size, 4096);
    if (std::find(data, probeEnd, 0) != probeEnd) {
        require(outcome.result == interchange::ConversionResult::Failed && outcome.errorCode == 94,
                "a file that is not text is refused with 94");
        require(quiet.reported == std::vector<int>{94}, "the refusal is reported once");
        require(!files.exists(grv), "a refused import leaves no catalogue");
        return;
    }
    require(outcome.result == interchange::ConversionResult::Done && quiet.reported.empty(), "the import finishes");
    require(static_cast<std::size_t>(outcome.COUNT) == lines, "one record per line read");
    require(files.exists(grv), "the import leaves its catalogue");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t lines = readAll(data, size);
    if (size <= 64 * 1024) importAll(data, size, lines);
    return 0;
}

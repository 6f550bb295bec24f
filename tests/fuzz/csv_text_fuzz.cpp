// libFuzzer target: arbitrary bytes as the text of a comma-delimited file,
// read through the comma-delimited file kind as an import reads it. The
// first byte sets how many bytes the reading checks and converts at a time
// (4 to 259 instead of 64 KB), so chunk ends fall inside small files and cut
// multi-byte sequences; the rest is the file. Whatever the bytes:
//  - the file is read as UTF-8 exactly when the whole of it is valid UTF-8
//    and starts with a byte-order mark or holds a multi-byte sequence;
//  - the records read are those of the whole file converted at once (or of
//    its bytes as they are), and the characters the code page lacks are
//    counted alike (up to a Ctrl-Z, where the reading ends);
//  - UTF-8 without such characters converts to code-page text that turns
//    back into the same UTF-8, and any code-page text survives the way to
//    UTF-8 and back.
// The file lives on a memory disk: no disk I/O.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "interchange/csv_file_kind.h"
#include "interchange/csv_format.h"
#include "platform/code_page.h"
#include "platform/os/memory_disk.h"
#include "storage/file_ops.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using gl::fuzzing::require;

using namespace gl;

using Records = std::vector<std::vector<std::uint8_t>>;

Records readText(std::string_view text, const storage::FileDeclaration& file, catalog::AlbumRecord& buffer) {
    std::vector<interchange::CsvColumn> columns;
    require(interchange::csvColumns(file, columns) == 0, "album columns");
    fuzzing::TextSource source(text);
    interchange::CsvReader reader;
    Records records;
    while (reader.next(source, columns, buffer.bytes()) == 0) {
        records.emplace_back(buffer.bytes().begin(), buffer.bytes().end());
    }
    return records;
}

bool hasZeroByte(std::string_view bytes) { return bytes.substr(0, 4096).find('\0') != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 16384) return 0;
    const std::size_t chunk = 4 + data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // The way back and forth on its own.
    const std::string_view input(bytes);
    const platform::Utf8Conversion codePage = platform::utf8ToCodePage(platform::codePageToUtf8(input));
    require(codePage.text == input && codePage.unmapped.empty(), "code-page text survives UTF-8");
    if (platform::utf8ShapeOf(input) != platform::Utf8Shape::NotUtf8) {
        const platform::Utf8Conversion converted = platform::utf8ToCodePage(input);
        const std::string_view withoutMark = platform::startsWithUtf8ByteOrderMark(input) ? input.substr(3) : input;
        if (converted.unmapped.empty()) {
            require(platform::codePageToUtf8(converted.text) == withoutMark, "UTF-8 survives the code page");
        }
    }

    const std::string path = "/fuzz/albums.csv";
    os::MemoryDisk disk;
    disk.putFile(path, os::MemoryDisk::Bytes(bytes.begin(), bytes.end()));
    os::FileSystem files(disk);
    interchange::CsvFileKind kind(files, chunk);
    storage::FileOps ops;
    std::array<char, 256> name{};
    name.fill(' ');
    std::memcpy(name.data(), path.data(), path.size());
    catalog::AlbumRecord CSV;
    storage::FileDeclaration file =
        catalog::makeAlbumDeclaration({"FILMCSV", "CSV", std::span<const char>(name), &CSV, &kind, false, false});
    ops.OPEN(file, static_cast<int>(storage::kAccessRead | storage::kDenyNone));
    if (hasZeroByte(bytes)) {
        require(ops.ERRORCODE() == 94, "a file with a zero byte at its start is no text");
        return 0;
    }
    require(ops.ERRORCODE() == 0, "the file opens");
    ops.SET(file);
    Records read;
    for (;;) {
        ops.NEXT(file);
        if (ops.ERRORCODE() == 33) break;
        require(ops.ERRORCODE() == 0, "a read ends in a record or the end");
        read.emplace_back(CSV.bytes().begin(), CSV.bytes().end());
    }
    const interchange::CsvTextConversion* conversion = kind.textConversion(file);
    require(conversion != nullptr, "the file's reading is described");

    const platform::Utf8Shape shape = platform::utf8ShapeOf(bytes);
    const bool utf8 = shape != platform::Utf8Shape::NotUtf8 &&
                      (platform::startsWithUtf8ByteOrderMark(bytes) || shape == platform::Utf8Shape::MultiByte);
    require(conversion->fromUtf8 == utf8, "UTF-8 exactly when the whole file is");
    const platform::Utf8Conversion whole = utf8 ? platform::utf8ToCodePage(bytes) : platform::Utf8Conversion{};
    // A Ctrl-Z ends the reading: what lies beyond it may not have been
    // converted, nor its characters counted.
    const bool endsEarly = bytes.find('\x1A') != std::string::npos;
    require(endsEarly ? conversion->unmappedCount <= whole.unmapped.size()
                      : conversion->unmappedCount == whole.unmapped.size(),
            "the characters the code page lacks are counted");
    require(read == readText(utf8 ? std::string_view(whole.text) : std::string_view(bytes), file, CSV),
            "the records are those of the whole file converted at once");
    ops.CLOSE(file);
    return 0;
}

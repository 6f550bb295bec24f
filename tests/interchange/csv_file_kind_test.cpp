// The comma-delimited file kind through the operation frame: what it
// supports, how its failures are posted, and that its buffers keep lines
// until they fill, a flush or the close.
#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "interchange/csv_file_kind.h"
#include "storage/file_ops.h"
#include "tests/support/temp_dir.h"

namespace gl::interchange {
namespace {

using catalog::AlbumRecord;
using storage::Op;

// Reads through a stream of its own, so it sees what has reached the file and not the lines still
// held in the file kind's buffer.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CsvFileKindTest : public ::testing::Test {
protected:
    explicit CsvFileKindTest(bool create = true) { declare(create); }

    // Replaces the declaration without touching the disk, so a test can call it again with other
    // attributes. `path` is what the checks use, while `name` is the variable the declaration
    // looks at; a test may change the second and keep the first.
    void declare(bool create, bool withKeys = false) {
        path = dir.file("albums.csv");
        name = path;
        file = catalog::makeAlbumDeclaration(
            {"FILMCSV", "CSV", std::span<const char>(name.data(), name.size()), &CSV, &kind, withKeys, create});
    }

    gl::testing::TempDir dir;
    // The order of these members matters: the file system takes the address of the fault plan and
    // the file kind is built from the file system.
    os::FaultPlan faults;
    os::FileSystem files{&faults};
    CsvFileKind kind{files};
    storage::FileOps ops;
    AlbumRecord CSV{};
    std::string path;
    std::string name;
    storage::FileDeclaration file;
};

TEST_F(CsvFileKindTest, WritesLinesAndReadsThemBack) {
    ops.CREATE(file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    ops.OPEN(file);
    ASSERT_EQ(ops.ERRORCODE(), 0);
    for (const char* title : {"First", "Second, with a comma"}) {
        CSV.clear();
        CSV.TITLE.set(title);
        ops.APPEND(file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
    }
    EXPECT_EQ(contentsOf(path), "") << "lines wait in the buffer until a flush";
    // The file on disk was empty a moment ago, so reading both titles back shows that going from
    // appending to reading does not skip buffered lines.
    ops.SET(file);
    std::vector<std::string> titles;
    for (ops.NEXT(file); ops.ERRORCODE() == 0; ops.NEXT(file)) titles.push_back(CSV.TITLE.str());
    EXPECT_EQ(ops.ERRORCODE(), 33);
    EXPECT_EQ(titles, (std::vector<std::string>{"First", "Second, with a comma"}));
    ops.CLOSE(file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    // The ten characters are the quoted title (7), a comma and the empty second column (2).
    EXPECT_EQ(contentsOf(path).substr(0, 10), "\"First\",\"\"");
}

TEST_F(CsvFileKindTest, FullBufferReachesTheDiskBeforeAFlush) {
    ops.CREATE(file);
    ops.OPEN(file);
    CSV.clear();
    CSV.SONGS.set(std::string(5000, 's'));
    std::size_t appended = 0;
    // The first line alone must not reach the disk, hence more than one APPEND. The limit of 100
    // ends the loop if nothing is ever written.
    while (std::filesystem::file_size(path) == 0 && appended < 100) {
        ops.APPEND(file);
        ++appended;
    }
    EXPECT_GT(appended, 1u);
    EXPECT_GE(std::filesystem::file_size(path), CsvFileKind::kWriteBuffer);
    ops.FLUSH(file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    ops.CLOSE(file);
}

TEST_F(CsvFileKindTest, FailuresArePostedAsTheirCodes) {
    // Unsupported operations are refused after the frame's check and change nothing.
    ops.CREATE(file);
    ops.OPEN(file);
    for (Op op : {Op::BUILDfile, Op::STREAM, Op::RECORDSfile, Op::GETfileptr, Op::EMPTY}) {
        ops.call(op, file);
        EXPECT_EQ(ops.ERRORCODE(), 80) << storage::operationName(static_cast<int>(op));
    }
    ops.CLOSE(file);

    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // Root may open a file whatever its permission bits say, so the check would fail there for no
    // reason.
    if (::geteuid() != 0) {
        ops.OPEN(file);
        EXPECT_EQ(ops.ERRORCODE(), 5) << "a read-only file opened for writing";
    }
    // Removing works on a read-only file because POSIX asks for write permission on the directory,
    // not on the file.
    std::filesystem::remove(path);
    ops.OPEN(file);
    EXPECT_EQ(ops.ERRORCODE(), 2);
    EXPECT_EQ(ops.ERROR(), "File Not Found");
    // A missing directory gives 3 where a missing file gave 2. The view has to be renewed after
    // the assignment, since the string may have moved its characters and has another length.
    name = dir.file("missing/albums.csv");
    file.nameVariable = std::span<const char>(name.data(), name.size());
    ops.OPEN(file);
    EXPECT_EQ(ops.ERRORCODE(), 3);
}

TEST_F(CsvFileKindTest, AFileWithZeroBytesInItsFirst4KBIsNoTextFile) {
    // The zero bytes need explicit lengths, as a plain literal would be cut at the first one. The
    // limit is exact: a zero at offset 4095 is the last byte looked at and gives 94, one at offset
    // 4096 is past it and the file opens. An empty file counts as text.
    const struct {
        std::string bytes;
        int code;
    } cases[] = {{std::string("\"a\"\r\n\0\"b\"\r\n", 12), 94},
                 {std::string(4095, 'x') + std::string(1, '\0'), 94},
                 {std::string(4096, 'x') + std::string(1, '\0'), 0},
                 {"\"no zero byte\"\r\n", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        ops.OPEN(file, storage::kAccessRead | storage::kDenyWrite);
        EXPECT_EQ(ops.ERRORCODE(), c.code) << c.bytes.size();
        if (c.code != 0) {
            EXPECT_EQ(ops.ERROR(), "Not A Text File");
        } else {
            // Only a successful OPEN needs closing; after a refused one the next case can open
            // right away.
            ops.CLOSE(file);
        }
    }
}

TEST_F(CsvFileKindTest, DeclarationRulesOfCreate) {
    declare(false);
    ops.CREATE(file);
    EXPECT_EQ(ops.ERRORCODE(), 54);
    // The refusal comes before anything is made on disk.
    EXPECT_FALSE(std::filesystem::exists(path));
    declare(true, true);
    ops.CREATE(file);
    EXPECT_EQ(ops.ERRORCODE(), 47);
}

TEST_F(CsvFileKindTest, CreateReplacesAnExistingFile) {
    std::ofstream(path) << "old contents\r\n";
    ops.CREATE(file);
    EXPECT_EQ(ops.ERRORCODE(), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(CsvFileKindTest, AFailedWriteKeepsEarlierLinesAndSaysWhatTheDiskSaid) {
    // A short write is error 5; a refusal keeps its own meaning.
    const struct {
        os::FaultPlan::Effect effect;
        int err;
        int code;
    } cases[] = {{os::FaultPlan::Effect::Short, 0, 5},
                 {os::FaultPlan::Effect::Fail, EACCES, 5},
                 {os::FaultPlan::Effect::Fail, ENOSPC, os::kDiskFull},
                 {os::FaultPlan::Effect::Fail, EIO, os::kDiskError}};
    for (const auto& c : cases) {
        // CREATE empties the file left by the previous case, so each case starts with no lines.
        ops.CREATE(file);
        ops.OPEN(file);
        CSV.clear();
        CSV.TITLE.set("kept");
        ops.APPEND(file);
        ops.FLUSH(file);
        ASSERT_EQ(ops.ERRORCODE(), 0);
        // The plan's count runs on through all cases, so the fault is set relative to it: the next
        // write is the one that fails. The line "kept" was flushed before and is already on disk.
        faults.failWrite(faults.writes() + 1, c.effect, c.err);
        CSV.TITLE.set("lost");
        ops.APPEND(file);
        ops.FLUSH(file);
        EXPECT_EQ(ops.ERRORCODE(), c.code) << c.err;
        ops.CLOSE(file);
        // Read after CLOSE, so the checks also cover closing: it must not bring the refused line
        // back.
        const std::string kept = contentsOf(path);
        EXPECT_EQ(kept.substr(0, 8), "\"kept\",\"");
        // A short write may leave the beginning of the lost line in the file, so this holds for
        // refused writes only.
        if (c.effect == os::FaultPlan::Effect::Fail) {
            EXPECT_EQ(kept.find("lost"), std::string::npos);
        }
        // The first CR LF is also the last line end, so the file has exactly one complete line.
        EXPECT_EQ(kept.find("\r\n"), kept.find_last_of('\n') - 1);
    }
}

}  // namespace
}  // namespace gl::interchange

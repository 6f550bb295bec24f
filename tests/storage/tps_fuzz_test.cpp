// Arbitrary bytes opened as a table: OPEN, a full NEXT loop in record order
// and in every key order, and GET by pointer must end with success or an
// error code, never a crash, a hang or a sanitizer report. The inputs are
// deterministic: random files, and a valid table file with bytes changed,
// cut short or overwritten page-wide.
#include <fstream>
#include <iterator>
#include <random>

#include "tests/storage/tps_fixture.h"

namespace gl::storage::testing {
namespace {

// More reads than any input here has records: a loop this long is a hang.
constexpr int kReadGuard = 20000;

void writeBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TpsFuzzTest : public ::testing::Test {
protected:
    gl::testing::TempDir dir;
    std::mt19937 random{20261220};

    // Runs the operations over the bytes; fails the test on a hang.
    void exercise(const std::vector<char>& bytes, const std::string& what) {
        const std::string path = dir.file("fuzz.tps");
        writeBytes(path, bytes);
        os::FileSystem fs;
        TpsFileKind kind(fs);
        FileOps ops;
        SmallTable t(kind, path);
        ops.OPEN(t.file, kAccessRead | kDenyWrite);
        if (ops.ERRORCODE() != 0) return;
        for (const int key : {-1, 0, 1, 2, 4}) {
            key < 0 ? ops.SET(t.file) : ops.SETKEY(t.file, key);
            int reads = 0;
            for (ops.NEXT(t.file); ops.ERRORCODE() == 0 && reads < kReadGuard; ops.NEXT(t.file)) ++reads;
            EXPECT_LT(reads, kReadGuard) << what << " key " << key;
        }
        for (const std::int32_t pointer : {0, 1, 2, 3, 7, 100, 0x7FFFFFFF}) ops.GET(t.file, pointer);
        ops.CLOSE(t.file);
    }

    std::vector<char> validFile() {
        const std::string path = dir.file("valid.tps");
        os::FileSystem fs;
        TpsFileKind kind(fs);
        FileOps ops;
        SmallTable t(kind, path);
        ops.CREATE(t.file);
        ops.OPEN(t.file);
        for (int i = 0; i < 120; ++i) {
            t.set("title" + std::to_string(i * 37 % 120), i, static_cast<std::uint8_t>(i % 4),
                  "c" + std::to_string(i % 7));
            ops.ADD(t.file);
        }
        ops.CLOSE(t.file);
        return fileBytes(path);
    }

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }
    char anyByte() { return static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)); }
};

TEST_F(TpsFuzzTest, RandomBytes) {
    for (int run = 0; run < 60; ++run) {
        std::vector<char> bytes(below(4096) + 1);
        for (char& b : bytes) b = anyByte();
        if (run % 2 == 0 && bytes.size() >= 18) std::copy_n("\0\0\0\0\0\2\0\0\0\0\0\0\0\0tOpS", 18, bytes.begin());
        exercise(bytes, "random " + std::to_string(run));
    }
}

TEST_F(TpsFuzzTest, ChangedBytesOfAValidTable) {
    const std::vector<char> valid = validFile();
    ASSERT_GT(valid.size(), 1024u);
    for (int run = 0; run < 300; ++run) {
        std::vector<char> bytes = valid;
        const int changes = 1 + static_cast<int>(below(8));
        for (int i = 0; i < changes; ++i) bytes[512 + below(bytes.size() - 512)] = anyByte();
        exercise(bytes, "changed " + std::to_string(run));
    }
}

TEST_F(TpsFuzzTest, CutShortAndOverwrittenPages) {
    const std::vector<char> valid = validFile();
    for (int run = 0; run < 60; ++run) {
        std::vector<char> bytes = valid;
        if (run % 2 == 0) {
            bytes.resize(512 + below(bytes.size() - 512));
        } else {
            const std::size_t page = 512 + 256 * below((bytes.size() - 512) / 256);
            for (std::size_t i = page; i < std::min(bytes.size(), page + 256); ++i) bytes[i] = anyByte();
        }
        exercise(bytes, "page " + std::to_string(run));
    }
}

}  // namespace
}  // namespace gl::storage::testing

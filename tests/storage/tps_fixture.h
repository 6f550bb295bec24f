// A small table declaration served by a fresh TPS file kind in a temporary
// folder, for the tests of the keyed operations: five fields, a DUP NOCASE
// OPT text key, a unique number key, an OPT byte key, a dynamic INDEX and a
// two-component key.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "storage/tps_table.h"
#include "tests/support/temp_dir.h"

namespace gl::storage::testing {

// Declares a small table over a file kind the caller supplies and runs it through FileOps. A test
// puts values into the record buffer with set(), the operations on table.file share that buffer,
// and title() and number() decode what a read left there. The fixture creates and opens the table
// before each test. fileBytes() stands apart: it returns a file's raw bytes, or none when the file
// cannot be opened.
inline std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Field offsets of the small record.
inline constexpr std::uint16_t kNameAt = 0, kNameSize = 10;
inline constexpr std::uint16_t kCategoryAt = 10, kCategorySize = 6;
inline constexpr std::uint16_t kNumberAt = 16;
inline constexpr std::uint16_t kFlagAt = 20;
inline constexpr std::uint16_t kPriceAt = 21;
// Fields lie back to back without padding, 10 + 6 + 4 + 1 + 4 = 25, so resizing one moves the
// offsets after it and this total.
inline constexpr std::uint16_t kRecordSize = 25;

// The values are positions in file.keys, so both lists must keep the same order.
enum SmallKey : int { NAMEKEY = 0, NUMBERKEY, FLAGKEY, DYNKEY, CATEGORYKEY };

struct SmallTable {
    std::array<char, 200> name{};
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kRecordSize, 0);
    FileDeclaration file;

    SmallTable(FileKind& kind, const std::string& path, const std::string& label = "SMALL") {
        setName(path);
        file.label = label;
        // This span and recordBuffer point into this object's own members, so a copied SmallTable
        // would still refer to the original's name and buffer.
        file.nameVariable = std::span<const char>(name);
        file.attributes = kFileCreate;
        file.recordLength = kRecordSize;
        file.recordBuffer = std::span<std::uint8_t>(buffer);
        file.kind = &kind;
        file.fields = {
            {FieldType::STRING, kNameAt, kNameSize, "SM:NAME", 1, 0, "", 0},
            {FieldType::STRING, kCategoryAt, kCategorySize, "SM:CATEGORY", 1, 0, "", 0},
            {FieldType::LONG, kNumberAt, 4, "SM:NUMBER", 1, 0, "", 0},
            {FieldType::BYTE, kFlagAt, 1, "SM:FLAG", 1, 0, "", 0},
            {FieldType::DECIMAL, kPriceAt, 4, "SM:PRICE", 1, 2, "", 0},
        };
        const std::uint8_t list = kKeyDup | kKeyNocase | kKeyOpt;
        // The number in each component is a position in file.fields: 2 is SM:NUMBER, and the last
        // key takes 1, SM:CATEGORY, before 0, SM:NAME. Only SM:NUMBERKEY and its missing kKeyDup
        // force records to differ.
        file.keys = {
            {"SM:NAMEKEY", std::nullopt, list, {{0, false}}},
            {"SM:NUMBERKEY", std::nullopt, 0, {{2, false}}},
            {"SM:FLAGKEY", std::nullopt, kKeyDup | kKeyOpt, {{3, false}}},
            {"SM:DYNKEY", std::nullopt, static_cast<std::uint8_t>(kKeyIndex | list), {}},
            {"SM:CATEGORYKEY", std::nullopt, kKeyDup | kKeyNocase, {{1, false}, {0, true}}},
        };
    }

    void setName(const std::string& path) {
        // The name is blank-filled, not null-terminated, and a path over 200 characters is cut.
        name.fill(' ');
        std::memcpy(name.data(), path.data(), std::min(path.size(), name.size()));
    }
    void clear() {
        std::fill(buffer.begin(), buffer.end(), 0);
        // One fill of 16 blanks covers both text fields because category follows name directly.
        std::fill_n(buffer.begin() + kNameAt, kNameSize + kCategorySize, ' ');
    }
    // Starts from a cleared record, so the price is zero and short texts stay blank-padded: "only"
    // becomes four letters and six blanks. Longer texts are cut to the field.
    void set(const std::string& title, std::int32_t number, std::uint8_t flag = 0, const std::string& category = "") {
        clear();
        std::memcpy(buffer.data() + kNameAt, title.data(), std::min<std::size_t>(title.size(), kNameSize));
        std::memcpy(buffer.data() + kCategoryAt, category.data(),
                    std::min<std::size_t>(category.size(), kCategorySize));
        std::memcpy(buffer.data() + kNumberAt, &number, 4);
        buffer[kFlagAt] = flag;
    }
    std::string title() const {
        std::string t(buffer.begin() + kNameAt, buffer.begin() + kNameAt + kNameSize);
        // For an all-blank field the search gives npos, and npos + 1 wraps to 0, so the title is
        // empty.
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    std::int32_t number() const {
        std::int32_t n = 0;
        std::memcpy(&n, buffer.data() + kNumberAt, 4);
        return n;
    }
};

class TpsTableTest : public ::testing::Test {
protected:
    // Order matters: kind uses fs, and table uses kind and a path in dir, so each must be
    // constructed before its user.
    gl::testing::TempDir dir;
    os::FileSystem fs;
    TpsFileKind kind{fs};
    FileOps ops;
    SmallTable table{kind, dir.file("small.tps")};

    void SetUp() override {
        ops.CREATE(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        ops.OPEN(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }

    void add(const std::string& title, std::int32_t number, std::uint8_t flag = 0, const std::string& category = "") {
        table.set(title, number, flag, category);
        ops.ADD(table.file);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
    }

    // Titles read with NEXT (or PREVIOUS) until the sequence ends.
    std::vector<std::string> readAll(bool forward = true) {
        std::vector<std::string> titles;
        for (int guard = 0; guard < 10000; ++guard) {
            forward ? ops.NEXT(table.file) : ops.PREVIOUS(table.file);
            // Any error ends the list, not just the end of the sequence; without a prior SET or
            // SETKEY the first read fails and the list is empty.
            if (ops.ERRORCODE() != 0) break;
            titles.push_back(table.title());
        }
        return titles;
    }

    // The table check passes: structure and every key.
    void expectConsistent() {
        TableCheckReport report;
        const tps::TpsStatus status = kind.checkTable(table.file, report);
        EXPECT_TRUE(status.isOk()) << status.errorCode();
        EXPECT_TRUE(report.ok) << report.violation;
    }
};

}  // namespace gl::storage::testing

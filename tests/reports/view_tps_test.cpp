// Report views over a real catalogue file: key order without regard to case,
// equal keys in record-number order, OPT keys leaving out all-blank records,
// and the range filters, as the catalogue's own keys deliver them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalogue_declaration.h"
#include "platform/os/os_file.h"
#include "reports/view_catalogue.h"
#include "storage/tps_kind.h"
#include "tests/support/temp_dir.h"

namespace gl::reports {
namespace {

struct Album {
    const char* title;
    const char* artist;
    const char* category;
    int deleted;
};

class ViewTpsTest : public ::testing::Test {
protected:
    // The declaration of files above kind matters: members are constructed in that order, so kind
    // receives a file system that already exists.
    ViewTpsTest() : kind(files) {
        path.set(dir.file("view.grv"));
        // The declaration refers to path and buffer in the fixture, so every operation on file
        // reads and fills this one record.
        file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(path.bytes), &buffer, &kind, true, true});
        names.addRecord("MOV", buffer);
        // The tests assign low and high after this registration, so a filter has to see their
        // values at the time it is used.
        names.addText("RangeLow", low);
        names.addText("RangeHigh", high);
    }
    // Meant to be called once per test, because numbers is never cleared and its indexes are the
    // places that read() reports.
    void write(const std::vector<Album>& albums) {
        ops.CREATE(file);
        ops.OPEN(file, storage::kAccessReadWrite | storage::kDenyNone);
        ASSERT_EQ(ops.ERRORCODE(), 0) << ops.ERROR();
        buffer.clear();
        ops.ADD(file);  // the catalogue header record, place 0
        numbers.push_back(ops.POINTER(file));
        for (const Album& album : albums) {
            buffer.clear();
            buffer.TITLE.set(album.title);
            buffer.ARTIST.set(album.artist);
            buffer.CATEGORY.set(album.category);
            buffer.DELETED = static_cast<std::uint8_t>(album.deleted);
            buffer.BUILDKEYS();
            ops.ADD(file);
            numbers.push_back(ops.POINTER(file));
        }
    }
    // Titles delivered, each with its place in writing order (the header 0, albums from 1).
    std::vector<std::string> read(std::optional<int> key, const std::string& filter) {
        CatalogueView view(ops, file, buffer);
        EXPECT_EQ(view.setOrder(key), 0);
        EXPECT_EQ(view.setFilter(filter, names), "");
        std::vector<std::string> out;
        // The view answers nonzero when no further record matches, which ends the loop.
        while (view.next() == 0) {
            // Turns the current record number into its index in numbers, so the second album
            // written gives "Abbey Road/2" whatever number the file assigned.
            const auto at = std::find(numbers.begin(), numbers.end(), ops.POINTER(file));
            out.push_back(buffer.TITLE.str() + "/" + std::to_string(at - numbers.begin()));
        }
        return out;
    }

    gl::testing::TempDir dir;
    catalog::Text<100> path{};
    catalog::AlbumRecord buffer{};
    os::FileSystem files;
    storage::TpsFileKind kind;
    storage::FileDeclaration file;
    storage::FileOps ops;
    FilterNames names;
    std::string low;
    std::string high;
    std::vector<std::int32_t> numbers;
};

// Places 2, 4 and 5 are equal without regard to case and stay in writing order. Place 3 and the
// header are blank and so not in the key, while "Gone" is in the key but fails the filter.
TEST_F(ViewTpsTest, TitleKeyIgnoresCaseKeepsRecordOrderForEqualKeysAndSkipsAllBlank) {
    write({{"doors", "The Doors", "", 0},
           {"Abbey Road", "Beatles", "", 0},
           {"", "", "", 0},
           {"abbey road", "beatles", "", 0},
           {"Abbey Road", "Beatles", "", 0},
           {"Gone", "X", "", 1}});
    EXPECT_EQ(read(catalog::TITLEKEYKEY, "MOV:Deleted = 0"),
              (std::vector<std::string>{"Abbey Road/2", "abbey road/4", "Abbey Road/5", "doors/1"}));
}

// "Alone" and the header record both have a blank category, so only place 2 remains.
TEST_F(ViewTpsTest, CategoryViewLeavesOutBlankCategories) {
    write({{"Alone", "Someone", "", 0}, {"Kept", "A", "Jazz", 0}});
    EXPECT_EQ(read(catalog::CATEGORYKEY, "MOV:Deleted = 0 AND MOV:CATEGORY <> ''"),
              (std::vector<std::string>{"Kept/2"}));
}

// "DOORS" sorts after the bare bound "D" because it is longer, so Doors falls outside the range
// although it starts with the same letter.
TEST_F(ViewTpsTest, UpperRangeBToDOnTitles) {
    write({{"Eagles", "", "", 0}, {"Doors", "", "", 0}, {"Cream", "", "", 0}, {"Beatles", "", "", 0}});
    low = "b";
    high = "d";
    EXPECT_EQ(
        read(catalog::TITLEKEYKEY, "UPPER(MOV:Title) >= UPPER(RangeLow) AND UPPER(MOV:Title) <= UPPER(RangeHigh)"),
        (std::vector<std::string>{"Beatles/4", "Cream/3"}));
}

// Without a key the blank header is not skipped. Its cleared DELETED is 0, so it also passes the
// filter and appears with an empty title as "/0".
TEST_F(ViewTpsTest, RecordOrderDeliversTheHeaderRecordFirst) {
    write({{"B", "", "", 0}, {"A", "", "", 0}});
    EXPECT_EQ(read(std::nullopt, "MOV:Deleted = 0"), (std::vector<std::string>{"/0", "B/1", "A/2"}));
}

}  // namespace
}  // namespace gl::reports

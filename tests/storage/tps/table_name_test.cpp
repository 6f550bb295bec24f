/*
 * Checks how a path with an optional table suffix is split into file and table, how a missing
 * extension is filled in, and how the two parts are joined again for display. The directory test
 * is passed in as a callback, so no case touches the disk.
 */
#include "storage/tps/table_name.h"

#include <gtest/gtest.h>

#include <set>

namespace gl::tps {
namespace {

TEST(TableName, SplitsAtTheFirstSeparatorAfterAFile) {
    const std::set<std::string> directories{"/data/a"};
    auto isDirectory = [&directories](const std::string& p) { return directories.count(p) != 0; };
    struct Case {
        const char* input;
        const char* file;
        const char* table;
        bool explicitTable;
    };
    // In the third case the text before the first separator, /data/a, is a directory, so that
    // separator belongs to the path and the next one splits. A separator with nothing behind it
    // still counts as explicit.
    const Case cases[] = {
        {"/data/movies.grv", "/data/movies.grv", "UNNAMED", false},
        {"/data/movies.grv\\!albums", "/data/movies.grv", "ALBUMS", true},
        {"/data/a\\!b/file\\!t", "/data/a\\!b/file", "T", true},
        {"/data/x\\!", "/data/x", "", true},
    };
    for (const Case& c : cases) {
        const TableName name = splitTableName(c.input, isDirectory);
        EXPECT_EQ(name.filePart, c.file) << c.input;
        EXPECT_EQ(name.tableName, c.table) << c.input;
        EXPECT_EQ(name.explicitTable, c.explicitTable) << c.input;
    }
}

TEST(TableName, DefaultExtensionOnlyWithoutOne) {
    EXPECT_EQ(withDefaultExtension("/data/movies"), "/data/movies.TPS");
    EXPECT_EQ(withDefaultExtension("/data/movies.grv"), "/data/movies.grv");
    // A dot in a directory name is not an extension.
    EXPECT_EQ(withDefaultExtension("/da.ta/movies"), "/da.ta/movies.TPS");
}

TEST(TableName, FullNameShowsOnlyNamedTables) {
    EXPECT_EQ(fullTableName("/data/m.grv", "UNNAMED"), "/data/m.grv");
    EXPECT_EQ(fullTableName("/data/m.grv", "ALBUMS"), "/data/m.grv\\!ALBUMS");
}

}  // namespace
}  // namespace gl::tps
